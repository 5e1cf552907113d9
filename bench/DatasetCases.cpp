// Order lines added to a dataset that a shown grid displays, as the order windows add them.
#include "BenchCase.h"

#include "db/Dataset.h"
#include "db/DatasetModel.h"

#include <QApplication>
#include <QSqlQuery>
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

struct Deletion {
    std::unique_ptr<db::Dataset> titles;
    std::unique_ptr<QSqlQuery> plain;
};

Deletion& deletion() {
    static Deletion d;
    return d;
}

constexpr int kLoaded = 20000;
constexpr int kDeleted = 5000;

void openTitles(BenchData& d) {
    Deletion& x = deletion();
    x.titles = std::make_unique<db::Dataset>();
    x.titles->setSql(QStringLiteral("select store_no, id, name, price from wq_bookinfo where store_no = "
                                    ":store_no and id <= :n order by id"));
    x.titles->setParam(QStringLiteral("store_no"), d.storeNo);
    x.titles->setParam(QStringLiteral("n"), kLoaded);
    x.titles->setUpdateTable(QStringLiteral("wq_bookinfo"),
                             {QStringLiteral("store_no"), QStringLiteral("id")});
    x.titles->open();
    x.plain = std::make_unique<QSqlQuery>(d.connection->database());
}

// Deletes kDeleted rows from row First on and saves, in a transaction that is then rolled back so
// that every iteration finds the same rows.
void deleteAndSave(BenchData& d, int first) {
    db::Dataset& titles = *deletion().titles;
    titles.setCurrentRow(first);
    for (int i = 0; i < kDeleted; ++i)
        titles.remove();
    d.connection->startTransaction();
    db::ApplyUpdatesInTransaction({&titles});
    d.connection->rollback();
    titles.cancelUpdates();
}

// The same deletes in plain SQL: ids First + 1 on (ids count from 1, rows from 0).
void deletePlain(BenchData& d, int first) {
    DriverTransaction tx(*d.connection); // rolled back as it goes
    QSqlQuery& q = *deletion().plain;
    if (!q.prepare(QStringLiteral("delete from wq_bookinfo where store_no = ? and id = ?")))
        Fail("prepare failed");
    for (int id = first + 1; id <= first + kDeleted; ++id) {
        q.bindValue(0, d.storeNo);
        q.bindValue(1, id);
        if (!q.exec() || q.numRowsAffected() != 1)
            Fail("plain delete failed");
    }
}

// The first quarter of a long list.
Registration deleteMany{{
    QStringLiteral("Delete 5000 of 20000 rows and save"),
    [](BenchData& d) { openTitles(d); },
    [](BenchData& d) { deleteAndSave(d, 0); },
    [](BenchData& d) { deletePlain(d, 0); },
    [] { deletion() = {}; },
}};

// A quarter from the middle of the list, where every delete used to move the rows below it.
Registration deleteMiddle{{
    QStringLiteral("Delete 5000 of 20000 rows mid-list and save"),
    [](BenchData& d) { openTitles(d); },
    [](BenchData& d) { deleteAndSave(d, kLoaded / 2 - kDeleted / 2); },
    [](BenchData& d) { deletePlain(d, kLoaded / 2 - kDeleted / 2); },
    [] { deletion() = {}; },
}};

} // namespace
} // namespace bench
