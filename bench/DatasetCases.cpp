// Order lines added to a dataset that a shown grid displays, as the order windows add them.
#include "BenchCase.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"

#include <QApplication>
#include <QTableView>
#include <memory>

namespace bench {
namespace {

struct Grid {
    std::unique_ptr<db::Dataset> shown;
    std::unique_ptr<db::DatasetModel> model;
    std::unique_ptr<QTableView> view;
    std::unique_ptr<db::Dataset> bare;
};

Grid& grid() {
    static Grid g;
    return g;
}

const QString kLines = QStringLiteral("select store_no, id, name, ibdiscount from wq_client where id < 0");

void addLines(db::Dataset& lines, const QString& storeNo) {
    for (int i = 1; i <= 500; ++i) {
        lines.append();
        lines.setValue(QStringLiteral("store_no"), storeNo);
        lines.setValue(QStringLiteral("id"), i);
        lines.setValue(QStringLiteral("name"), QStringLiteral("书名%1").arg(i));
        lines.setValue(QStringLiteral("ibdiscount"), 0.8);
        lines.post();
    }
    QApplication::processEvents(); // what the view put off until the event loop runs
    lines.cancelUpdates();
    QApplication::processEvents();
}

// There is no database work here: the plain path is the same dataset without a grid.
Registration addToShownGrid{{
    QStringLiteral("Add 500 lines to a shown grid"),
    [](BenchData&) {
        Grid& g = grid();
        g.shown = std::make_unique<db::Dataset>();
        g.shown->setSql(kLines);
        g.shown->open();
        g.model = std::make_unique<db::DatasetModel>(g.shown.get());
        g.view = std::make_unique<QTableView>();
        g.view->resize(800, 600);
        g.model->bindView(g.view.get());
        g.view->show();
        QApplication::processEvents();
        g.bare = std::make_unique<db::Dataset>();
        g.bare->setSql(kLines);
        g.bare->open();
    },
    [](BenchData& d) { addLines(*grid().shown, d.storeNo); },
    [](BenchData& d) { addLines(*grid().bare, d.storeNo); },
    [] {
        Grid& g = grid();
        g.view.reset();
        g.model.reset();
        g.shown.reset();
        g.bare.reset();
    },
}};

} // namespace
} // namespace bench
