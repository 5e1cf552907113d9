#include "db/ResultList.h"

#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "support/DbFixture.h"

#include <QSignalSpy>
#include <QTableView>

namespace {

class ResultListTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        WQdb().exec("create table t_row (id integer not null primary key, code char(6), qty integer)");
        db::Transaction t(WQdb());
        for (int i = 1; i <= 25; ++i)
            WQdb().execSql("insert into t_row values (:id, :code, :qty)",
                           {{"id", i}, {"code", QStringLiteral("c%1").arg(i)}, {"qty", i * 10}});
        t.commit();
    }
    static constexpr const char* kAll = "select id, code, qty from t_row where id >= :from order by id";
};

TEST_F(ResultListTest, LoadsPageByPageAndOnlyWhatWasAskedFor) {
    db::ResultList list;
    list.setPageSize(10);
    list.open(WQdb(), kAll, {{"from", 3}});
    EXPECT_EQ(list.rowCount(), 10);
    EXPECT_TRUE(list.canFetchMore({}));
    EXPECT_EQ(list.value(0, "ID").toInt(), 3);
    EXPECT_EQ(list.asString(0, "code"), "c3"); // CHAR padding trimmed
    list.fetchMore({});
    EXPECT_EQ(list.rowCount(), 20);
    list.fetchMore({});
    EXPECT_EQ(list.rowCount(), 23);
    EXPECT_TRUE(list.atEnd());
    EXPECT_FALSE(list.canFetchMore({}));
    EXPECT_FALSE(list.loadNextPage());

    // A result that fits one page is complete at once, its cursor given back.
    list.open(WQdb(), kAll, {{"from", 20}});
    EXPECT_EQ(list.rowCount(), 6);
    EXPECT_TRUE(list.atEnd());
}

// A grid shows what it needs: a view of a few rows scrolled to the end loads the rest page by
// page; loadAll reads everything for work over the whole list.
TEST_F(ResultListTest, GridScrollingAndLoadAllReadTheRest) {
    db::ResultList list;
    list.setPageSize(5);
    list.open(WQdb(), kAll, {{"from", 1}});
    QTableView view;
    view.setModel(&list);
    view.resize(300, 120);
    view.show();
    EXPECT_LT(list.rowCount(), 25);
    list.loadAll();
    EXPECT_EQ(list.rowCount(), 25);
    EXPECT_EQ(list.value(24, "id").toInt(), 25);
    EXPECT_TRUE(list.atEnd());
}

// Other statements run while a page cursor is open, and a write by another workstation after
// the open is seen by the pages read later (read committed), never blocking.
TEST_F(ResultListTest, OpenCursorLetsOtherWorkRunAndSeesLaterCommits) {
    db::ResultList list;
    list.setPageSize(10);
    list.open(WQdb(), kAll, {{"from", 1}});
    EXPECT_EQ(WQdb().scalar("select count(*) from t_row").toInt(), 25);
    {
        db::Transaction t(WQdb());
        WQdb().execSql("update t_row set qty = -1 where id = 24");
        t.commit();
    }
    list.loadAll();
    EXPECT_EQ(list.asInteger(23, "qty"), -1);
    // The same text again while the first cursor is still open.
    db::ResultList second;
    second.setPageSize(3);
    second.open(WQdb(), kAll, {{"from", 1}});
    list.open(WQdb(), kAll, {{"from", 1}});
    second.loadAll();
    EXPECT_EQ(second.rowCount(), 25);
    EXPECT_EQ(list.rowCount(), 10);
}

TEST_F(ResultListTest, InsideATransactionReadsEverythingAtOnce) {
    db::Transaction t(WQdb());
    WQdb().execSql("insert into t_row values (100, 'x', 1)");
    db::ResultList list;
    list.setPageSize(4);
    list.open(WQdb(), kAll, {{"from", 1}});
    t.commit();
    EXPECT_EQ(list.rowCount(), 26);
    EXPECT_TRUE(list.atEnd());
}

TEST_F(ResultListTest, MarksAndLocalValuesStayLocalAndReachCopies) {
    db::ResultList list;
    list.setPageSize(10);
    list.open(WQdb(), kAll, {{"from", 1}});
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    list.setMark(2, 1);
    list.setValue(2, "qty", 7);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(list.mark(2), 1);
    EXPECT_EQ(list.data(list.index(2, 0), db::ResultList::MarkRole).toInt(), 1);
    EXPECT_EQ(list.asInteger(2, "qty"), 7);
    EXPECT_EQ(WQdb().scalar("select qty from t_row where id = 3").toInt(), 30);

    db::Dataset copy;
    list.copyRows(copy, {2, 0});
    ASSERT_EQ(copy.recordCount(), 2);
    EXPECT_EQ(copy.asInteger("qty"), 7);
    EXPECT_EQ(copy.asString("code"), "c3");
    copy.next();
    EXPECT_EQ(copy.asInteger("id"), 1);
}

TEST_F(ResultListTest, FailingStatementKeepsTheFormerListAndTotalsComeFromTheirOwnStatement) {
    db::ResultList list;
    list.setPageSize(10);
    list.open(WQdb(), kAll, {{"from", 1}});
    EXPECT_THROW(list.open(WQdb(), "select nosuch from t_row"), db::DbError);
    EXPECT_EQ(list.rowCount(), 10);
    EXPECT_EQ(list.fieldIndex("qty"), 2);

    const QVariantMap totals = db::ReadTotals(
        WQdb(), "select count(*) kinds, sum(qty) qty_sum from t_row where id >= :from", {{"from", 1}});
    EXPECT_EQ(totals.value("KINDS").toInt(), 25);
    EXPECT_EQ(totals.value("QTY_SUM").toInt(), 3250);
}

} // namespace
