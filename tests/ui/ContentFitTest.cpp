#include "ui/ContentFit.h"

#include "db/Dataset.h"
#include "ui/FormWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlField>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const QString kPublisher = QStringLiteral("外语教学与研究出版社");
const QString kLongRemark = QStringLiteral("这是一条很长的备注，说明这批书的来历和去向");

// A grid as a window sets it up: narrow widths of its own for every column, then shown.
struct Grid {
    Grid(int width, int rows) : model(rows, 4) {
        model.setHorizontalHeaderLabels({"出版社", "ISBN", "码洋", "备注"});
        for (int r = 0; r < rows; ++r) {
            model.setItem(r, 0, new QStandardItem(kPublisher));
            model.setItem(r, 1, new QStandardItem("9787020002207"));
            model.setItem(r, 2, new QStandardItem("99,999.99"));
            model.setItem(r, 3, new QStandardItem(kLongRemark));
        }
        view.setModel(&model);
        for (int c = 0; c < 4; ++c)
            view.horizontalHeader()->resizeSection(c, 30);
        view.resize(width, 300);
    }
    void showAndSettle() {
        view.show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    int width(int column) const { return view.horizontalHeader()->sectionSize(column); }
    int textWidth(const QString& text) const { return view.fontMetrics().horizontalAdvance(text); }

    QStandardItemModel model;
    QTableView view;
};

TEST(ContentFitTest, ColumnsOfATypicalKindShowTheirTextAndRowsTakeTheRoomToSpare) {
    // An empty grid: the typical texts decide, the remark keeps what its title needs.
    Grid empty(900, 0);
    empty.showAndSettle();
    EXPECT_GE(empty.width(0), empty.textWidth(kPublisher));
    EXPECT_GE(empty.width(1), empty.textWidth("9787020002207"));
    EXPECT_GE(empty.width(2), empty.textWidth("99,999.99"));
    EXPECT_LT(empty.width(3), empty.textWidth(kLongRemark)) << "no rows, nothing to make room for";

    // Rows arrive: the remark takes what the grid has to spare, and no more.
    empty.model.appendRow({new QStandardItem(kPublisher), new QStandardItem("9787020002207"),
                           new QStandardItem("1.00"), new QStandardItem(kLongRemark)});
    QCoreApplication::processEvents();
    EXPECT_GE(empty.width(3), empty.textWidth(kLongRemark));
    EXPECT_LE(empty.view.horizontalHeader()->length(), empty.view.viewport()->width());

    // A narrow grid: the typical texts still show whole; the remark gets no room it lacks.
    Grid narrow(300, 2);
    narrow.showAndSettle();
    EXPECT_GE(narrow.width(0), narrow.textWidth(kPublisher));
    EXPECT_LT(narrow.width(3), narrow.textWidth(kLongRemark));
}

TEST(ContentFitTest, ABoxShowsTheTextTheProgramSetFromItsStart) {
    QWidget window;
    QLineEdit other(&window);
    QLineEdit box(&window);
    box.setGeometry(0, 0, 60, 24);
    other.setGeometry(0, 30, 60, 24);
    window.show();
    QApplication::setActiveWindow(&window);
    other.setFocus();
    QCoreApplication::processEvents();

    box.setText(QStringLiteral("马克思主义、列宁主义、毛泽东思想、邓小平理论"));
    EXPECT_EQ(box.cursorPosition(), 0) << "the start shows, not the tail";

    // The clerk types in it: the cursor stays where he types.
    box.setFocus();
    box.clear();
    QTest::keyClicks(&box, "9787020002207");
    EXPECT_EQ(box.cursorPosition(), 13);
}

TEST(ContentFitTest, ADateColumnIsAsWideAsItsOwnFormatShowsADate) {
    // A time column the window shows in Chinese, longer than the plain form of a time.
    QSqlRecord shape;
    shape.append(QSqlField(QStringLiteral("OP_DATE"), QMetaType(QMetaType::QDateTime)));
    shape.append(QSqlField(QStringLiteral("OP_NAME"), QMetaType(QMetaType::QString)));
    db::Dataset log;
    log.openRows(shape, {});
    const QString format = QStringLiteral("yyyy年MM月dd日 hh:mm:ss");
    log.setDisplayFormatter(QStringLiteral("OP_DATE"),
                            [format](const QVariant& v) { return v.toDateTime().toString(format); });
    QTableView view;
    view.resize(260, 200);
    const ui::GridColumn columns[] = {{"OP_DATE", "操作时间"}, {"OP_NAME", "操作员"}};
    ui::BindRowListGrid(&view, &log, columns);
    view.horizontalHeader()->setStretchLastSection(true);
    view.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QString shown = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)).toString(format);
    EXPECT_GE(view.horizontalHeader()->sectionSize(0), view.fontMetrics().horizontalAdvance(shown));
}

} // namespace

// Columns a child window's grid cannot show widen that window; a list opened over it (a dialog
// of its own, as the pick list over the till) leaves the window below as it was.
TEST(ContentFitTest, OnlyTheGridsOwnChildWindowWidensForItsColumns) {
    for (const bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "a dialog over the window" : "the window's own grid");
        QMdiArea area;
        area.resize(1400, 700);
        area.show();
        auto* form = new QWidget;
        auto* formLayout = new QVBoxLayout(form);
        QDialog dialog(form);
        auto* dialogLayout = new QVBoxLayout(&dialog);
        Grid grid(300, 0);
        (inDialog ? dialogLayout : formLayout)->addWidget(&grid.view);
        QMdiSubWindow* sub = area.addSubWindow(form);
        sub->resize(400, 300);
        sub->show();
        if (inDialog)
            dialog.show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // As the work area opens a window: the size it opened at is the one it may widen from.
        sub->setProperty(ui::kOpenedSize, sub->size());
        const QSize before = sub->size();
        // A search brings rows whose columns the grid cannot show.
        for (int r = 0; r < 3; ++r)
            grid.model.appendRow({new QStandardItem(kPublisher), new QStandardItem("9787020002207"),
                                  new QStandardItem("99,999.99"), new QStandardItem(kLongRemark)});
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        if (inDialog)
            EXPECT_EQ(sub->size(), before);
        else
            EXPECT_GT(sub->width(), before.width());
        grid.view.setParent(nullptr);
    }
}
