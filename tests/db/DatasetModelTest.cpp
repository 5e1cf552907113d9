#include "db/DatasetModel.h"

#include "db/DatasetEvents.h"
#include "db/DbError.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <functional>

using db::Dataset;
using db::DatasetModel;

namespace {

class DatasetModelTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        WQdb().exec("create table t_line (code char(5) not null primary key, name varchar(40), num integer,"
                    " price double precision)");
        WQdb().exec("insert into t_line values ('A', 'one', 1, 1.5)");
        WQdb().exec("insert into t_line values ('B', 'two', 2, 2.5)");
        WQdb().exec("insert into t_line values ('C', 'three', 3, 3.5)");
        ds.setSql("select * from t_line order by code");
        ds.setUpdateTable("t_line", {"code"});
    }

    QString cell(const DatasetModel& model, int row, const QString& field) {
        return model.data(model.index(row, model.columnOfField(field))).toString();
    }

    Dataset ds;
};

TEST_F(DatasetModelTest, ShowsRowsAndChosenFields) {
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0) << "a closed dataset shows nothing";
    ds.open();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(cell(model, 0, "code"), "A");
    EXPECT_EQ(cell(model, 2, "NAME"), "three");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::EditRole), QVariant(2));
    EXPECT_TRUE(model.data(model.index(1, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    model.setVisibleFields({"price", "nothing", "Name"});
    model.setCaption("name", "书名");
    ASSERT_EQ(model.columnCount(), 2) << "a field the query lacks is left out";
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "PRICE");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "书名");
    EXPECT_EQ(model.columnOfField("code"), -1);

    ds.setDisplayFormatter("price", [](const QVariant& v) { return QString::number(v.toDouble(), 'f', 2); });
    EXPECT_EQ(cell(model, 0, "price"), "1.50");

    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DatasetModelTest, EditedCellsReachTheDataset) {
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.open();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model.setData(model.index(1, model.columnOfField("num")), "20"));
    EXPECT_EQ(ds.recNo(), 2) << "the edited row becomes current";
    EXPECT_EQ(ds.state(), Dataset::State::Browse) << "the edit is posted";
    EXPECT_EQ(ds.asInteger("num"), 20);
    EXPECT_EQ(ds.rowStatus(1), db::RowStatus::Modified);
    EXPECT_FALSE(changed.isEmpty());

    ds.BeforePost = [](Dataset& d) {
        if (d.asString("name").isEmpty())
            throw db::Abort();
    };
    EXPECT_FALSE(model.setData(model.index(0, model.columnOfField("name")), ""));
    EXPECT_EQ(ds.state(), Dataset::State::Edit) << "a refused post keeps the edit for the user to fix";
    EXPECT_THROW(model.setData(model.index(0, model.columnOfField("num")), "many"), db::DbError);
    ds.cancel();

    ds.applyUpdates();
    EXPECT_EQ(WQdb().scalar("select num from t_line where code = 'B'").toInt(), 20);

    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), "x"));
}

TEST_F(DatasetModelTest, FollowsAppendsDeletesAndReloads) {
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.open();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    ds.append();
    ds.setValue("code", "D");
    ds.setValue("name", "four");
    ds.post();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(cell(model, 3, "name"), "four");

    ds.first();
    ds.insert();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(cell(model, 1, "name"), "one") << "the old first row moved down";
    ds.cancel();
    ds.remove();
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(model, 0, "name"), "two");

    ds.cancelUpdates();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(model, 0, "name"), "one");
    ds.refresh();
    EXPECT_EQ(resets.size(), 2);
}

TEST_F(DatasetModelTest, ViewAndDatasetShareTheCurrentRow) {
    QTableView view;
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    DatasetModel model(&ds);
    int scrolls = 0;
    ds.AfterScroll = [&](Dataset&) { ++scrolls; };
    model.bindView(&view);
    ds.open();
    QItemSelectionModel* selection = view.selectionModel();
    EXPECT_EQ(selection->currentIndex().row(), 0);

    scrolls = 0;
    selection->setCurrentIndex(model.index(2, 1), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(scrolls, 1);

    ds.prior();
    EXPECT_EQ(selection->currentIndex().row(), 1);
    EXPECT_EQ(selection->currentIndex().column(), 1) << "the column stays";

    ds.remove();
    EXPECT_EQ(ds.asString("name"), "three");
    EXPECT_EQ(selection->currentIndex().row(), ds.currentRow());
    ds.append();
    EXPECT_EQ(selection->currentIndex().row(), 2);
    ds.cancel();
    EXPECT_EQ(selection->currentIndex().row(), ds.currentRow());

    // A pending edit that its BeforePost refuses keeps the user on that row.
    ds.BeforePost = [](Dataset&) { throw db::Abort(); };
    ds.first();
    ds.setValue("name", "changed");
    selection->setCurrentIndex(model.index(1, 1), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(selection->currentIndex().row(), 0);
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
}

} // namespace

TEST_F(DatasetModelTest, GridLayoutSurvivesAClosedAndReopenedQuery) {
    ds.open();
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView view;
    model.bindView(&view);
    QHeaderView* header = view.horizontalHeader();
    header->resizeSection(1, 177);
    header->hideSection(2);
    header->moveSection(3, 0);

    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME") << "titles stay while closed";
    ds.setSql("select * from t_line where code <> 'A' order by code");
    ds.open();

    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(header->sectionSize(1), 177);
    EXPECT_TRUE(header->isSectionHidden(2));
    EXPECT_EQ(header->logicalIndex(0), 3);
    EXPECT_EQ(cell(model, 0, "name"), "two");

    // A query with other columns starts from a fresh header.
    ds.close();
    ds.setSql("select code, name from t_line");
    ds.open();
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME");
}

// A shown grid follows the current record once the event loop runs, however many records the
// code moved through before, and then stands on the record the dataset stands on.
TEST_F(DatasetModelTest, AShownViewFollowsTheCurrentRowOnceTheEventLoopRuns) {
    QTableView view;
    DatasetModel model(&ds);
    model.bindView(&view);
    ds.open();
    view.show();
    QApplication::processEvents();
    for (int i = 0; i < 20; ++i) {
        ds.append();
        ds.setValue(0, ds.valueAt(0, 0));
        ds.post();
    }
    ds.setCurrentRow(5);
    QApplication::processEvents();
    EXPECT_EQ(view.selectionModel()->currentIndex().row(), 5);
    ds.last();
    QApplication::processEvents();
    EXPECT_EQ(view.selectionModel()->currentIndex().row(), ds.currentRow());
}

// A save stamping every row holds the dataset's signals back: the grid hears of it once, for all
// rows, shows the new values, and keeps its moved columns and the current row.
TEST_F(DatasetModelTest, RowsChangedInABatchReachTheGridOnce) {
    ds.setCachedUpdates(true);
    ds.open();
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView view;
    model.bindView(&view);
    view.horizontalHeader()->moveSection(0, 2);
    ds.setCurrentRow(1);
    QSignalSpy perRow(&ds, &Dataset::rowChanged);
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy current(&ds, &Dataset::currentChanged);
    {
        db::DatasetRowsBatched batched(ds);
        for (int r = 0; r < ds.recordCount(); ++r) {
            ds.setCurrentRow(r);
            ds.setValue("num", 10 + r);
            ds.post();
        }
        ds.setCurrentRow(1);
        EXPECT_EQ(perRow.count(), 0);
        EXPECT_EQ(cells.count(), 0) << "nothing is told while the batch lasts";
    }
    EXPECT_EQ(perRow.count(), 0);
    ASSERT_EQ(cells.count(), 1);
    const auto topLeft = cells.at(0).at(0).value<QModelIndex>();
    const auto bottomRight = cells.at(0).at(1).value<QModelIndex>();
    EXPECT_EQ(topLeft.row(), 0);
    EXPECT_EQ(bottomRight.row(), 2);
    EXPECT_EQ(bottomRight.column(), model.columnCount() - 1);
    EXPECT_EQ(resets.count(), 0) << "a reset would lose the clerk's column order";
    EXPECT_EQ(view.horizontalHeader()->visualIndex(0), 2);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).toInt(), 1);
    EXPECT_EQ(cell(model, 2, "num"), "12");
    EXPECT_EQ(ds.rowStatus(2), db::RowStatus::Modified);
    EXPECT_FALSE(ds.signalsBlocked());

    // Nested inside another holder, the outer one does the telling.
    {
        const QSignalBlocker outer(&ds);
        { db::DatasetRowsBatched inner(ds); }
        EXPECT_TRUE(ds.signalsBlocked());
    }
    EXPECT_EQ(cells.count(), 1);
}

namespace {

// One key as the keyboard sends it: to the window that has the focus.
void press(Qt::Key key) {
    if (QWindow* w = QGuiApplication::focusWindow())
        QTest::keyClick(w, key);
}

} // namespace

// A value the dataset refuses, typed into a grid that has Qt's plain delegate: the refusal is told
// each time, whether the editor was left with Enter or by moving to another cell, and the grid
// takes the next edit.
TEST_F(DatasetModelTest, ARefusedEditIsToldEachTimeAndTheGridTakesTheNextOne) {
    ds.BeforePost = [](Dataset& d) {
        if (d.asInteger("num") < 0)
            throw db::DbError(QStringLiteral("数量不能为负"));
    };
    ds.open();
    DatasetModel model(&ds);
    QTableView view;
    model.bindView(&view);
    test::ShowActive(&view);
    ASSERT_TRUE(test::HasKeyboardSoon(&view));
    const QModelIndex num = model.index(0, model.columnOfField("num"));
    auto type = [&](const char* text) {
        view.setCurrentIndex(num);
        for (const char* c = text; *c; ++c)
            press(*c == '-' ? Qt::Key_Minus : Qt::Key(QTest::asciiToKey(*c)));
    };
    auto told = [&](int times) {
        return QTest::qWaitFor(
            [&] { return prompts->texts().count(QStringLiteral("数量不能为负")) == times; });
    };

    type("-4");
    press(Qt::Key_Return);
    EXPECT_TRUE(told(1)) << prompts->texts().join(u'|').toStdString();

    type("-6");
    view.setCurrentIndex(model.index(0, model.columnOfField("name"))); // the view commits the editor
    EXPECT_TRUE(told(2)) << prompts->texts().join(u'|').toStdString();

    type("7");
    press(Qt::Key_Return);
    EXPECT_EQ(num.data(Qt::EditRole).toInt(), 7);
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(prompts->texts().size(), 2);
}

namespace {

// A grid's own cell editors: no meta-object of their own, as most delegates.
class OwnKeysDelegate : public db::DatasetDelegate {
public:
    using db::DatasetDelegate::DatasetDelegate;
};
class PaintingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
};

} // namespace

// Binding a grid gives Qt's plain delegate the refusal handling, and leaves a delegate the grid was
// given on purpose in place, whatever meta-object it reports.
TEST_F(DatasetModelTest, BindingKeepsTheGridsOwnDelegate) {
    ds.open();
    struct Case {
        const char* name;
        std::function<QAbstractItemDelegate*(QObject*)> make; // null: the view's own default
        bool kept;
    } cases[] = {{"the view's default", nullptr, false},
                 {"a plain delegate set on it", [](QObject* p) { return new QStyledItemDelegate(p); }, false},
                 {"its own dataset delegate", [](QObject* p) { return new OwnKeysDelegate(p); }, true},
                 {"a painting delegate", [](QObject* p) { return new PaintingDelegate(p); }, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTableView view;
        if (c.make)
            view.setItemDelegate(c.make(&view));
        QAbstractItemDelegate* before = view.itemDelegate();
        DatasetModel model(&ds);
        model.bindView(&view);
        EXPECT_EQ(view.itemDelegate() == before, c.kept);
        if (!c.kept) {
            EXPECT_NE(dynamic_cast<db::DatasetDelegate*>(view.itemDelegate()), nullptr);
        }
    }
}

// A refused value left with Tab is told once, and the grid takes the next edit.
TEST_F(DatasetModelTest, ARefusedEditLeftWithTabIsToldOnce) {
    ds.BeforePost = [](Dataset& d) {
        if (d.asInteger("num") < 0)
            throw db::DbError(QStringLiteral("数量不能为负"));
    };
    ds.open();
    DatasetModel model(&ds);
    QTableView view;
    model.bindView(&view);
    test::ShowActive(&view);
    ASSERT_TRUE(test::HasKeyboardSoon(&view));
    const QModelIndex num = model.index(0, model.columnOfField("num"));
    view.setCurrentIndex(num);
    press(Qt::Key_Minus);
    press(Qt::Key_4);
    press(Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts->texts().isEmpty(); }));
    QCoreApplication::processEvents(); // what the event loop still holds is told by now too
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数量不能为负")});

    press(Qt::Key_Escape); // Tab went on to the next cell's editor: left unchanged
    view.setCurrentIndex(num);
    press(Qt::Key_8);
    press(Qt::Key_Return);
    EXPECT_EQ(num.data(Qt::EditRole).toInt(), 8);
    EXPECT_EQ(prompts->texts().size(), 1) << prompts->texts().join(u'|').toStdString();
}

// A figure refused quietly (the line's check throws Abort, having told why itself) on a line whose
// edit began elsewhere: the edit buffer holds the line's figure again, not the refused one, the rest
// of the edit stays, and the cursor stays on the cell whether the editor was left with Enter or Tab.
// The correction is then taken with the rest of the edit.
TEST_F(DatasetModelTest, AQuietlyRefusedFigureLeavesTheEditBuffer) {
    ds.BeforePost = [](Dataset& d) {
        if (d.asInteger("num") < 0)
            throw db::Abort();
    };
    ds.open();
    DatasetModel model(&ds);
    QTableView view;
    model.bindView(&view);
    test::ShowActive(&view);
    ASSERT_TRUE(test::HasKeyboardSoon(&view));
    const QModelIndex num = model.index(0, model.columnOfField("num"));
    for (const Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(leave == Qt::Key_Tab ? "Tab" : "Enter");
        ds.setCurrentRow(0);
        ds.edit();
        ds.setValue("name", "edited");
        view.setCurrentIndex(num);
        press(Qt::Key_Minus);
        press(Qt::Key_4);
        press(leave);
        QCoreApplication::processEvents();
        EXPECT_EQ(ds.state(), Dataset::State::Edit);
        EXPECT_EQ(ds.asInteger("num"), 1) << "the refused figure waits in the edit buffer";
        EXPECT_EQ(ds.asString("name"), "edited");
        EXPECT_EQ(view.currentIndex(), num) << "the cursor left the refused cell";
        EXPECT_EQ(QApplication::focusWidget(), &view) << "an editor is still open";
        ds.cancel();
    }
    ds.edit();
    ds.setValue("name", "edited");
    view.setCurrentIndex(num);
    press(Qt::Key_7);
    press(Qt::Key_Return);
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.asInteger("num"), 7);
    EXPECT_EQ(ds.asString("name"), "edited");
}
