/*
 * Runs the stock batch writes against a test database and reads the tables back with plain SQL, so
 * each check sees stored rows and not only return values. Every test starts from the same four
 * books, whose sent flags differ. The tests cover the values written, refusals, queueing per
 * store, rollback, and which rows a call must leave alone.
 */
#include "stock/StockWork.h"

#include "db/DbError.h"
#include "stock/StockFixture.h"

#include <stdexcept>

using namespace stock;

namespace {

class StockWorkTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the books would be added to a half-built fixture.
        if (HasFatalFailure())
            return;
        for (int i = 1; i <= 4; ++i)
            addBook(i, QStringLiteral("书%1").arg(i));
        WQdb().execSql("update wq_bookinfo set trans_flag=cast(id-1 as varchar(1))"); // flags 0,1,2,3
    }
    BatchEdit edit(bool queue = false) { return {store_, true, queue, {1, 2, 3, 4}}; }
    // Takes any SQL expression over wq_bookinfo, not just a column name. Values come in id order
    // and trimmed, so outer blanks never show in a comparison.
    QString column(const QString& col) {
        QStringList values;
        db::Query q = WQdb().exec("select " + col + " from wq_bookinfo order by id");
        while (q.next())
            values << q.value(0).toString().trimmed();
        return values.join(',');
    }
    int queued() { return scalarInt("select count(*) from jx_uptbooklist"); }
};

TEST_F(StockWorkTest, BatchEditWritesTheValueAsTypedAndMovesTheSentFlag) {
    BatchUpdateBooks(WQdb(), edit(), "备注", " it's \"新\" ");
    EXPECT_EQ(column("remark"), "it's \"新\",it's \"新\",it's \"新\",it's \"新\"");
    // Only book 2, whose flag was 1, moves to 2; flags 0, 2 and 3 stay.
    EXPECT_EQ(column("trans_flag"), "0,2,2,3");
    BatchUpdateBooks(WQdb(), edit(), "期号", "2023-05");
    EXPECT_EQ(column("issue_no"), "2023-05,2023-05,2023-05,2023-05");
    BatchUpdateBooks(WQdb(), edit(), "批销折扣", "1");
    EXPECT_EQ(column("discount"), "1,1,1,1");
    EXPECT_EQ(queued(), 0);
}

TEST_F(StockWorkTest, RefusedValuesWriteNothing) {
    struct Case {
        QString item, value, message;
    };
    // 1.01 lies just above the limit, while a discount of exactly 1 is accepted in the test above.
    // An empty value counts as not a number.
    const std::vector<Case> cases{
        {"批销折扣", "1.01", "折扣不能大于1"},
        {"单价", "12元", "单价必须是数字"},
        {"进货折扣", "", "进货折扣必须是数字"},
        {"作者", "x", "所选修改项目不对!"},
    };
    const QString before = column("price||'/'||discount||'/'||in_discount||'/'||trans_flag");
    for (const Case& c : cases) {
        try {
            BatchUpdateBooks(WQdb(), edit(), c.item, c.value);
            // Reached only when the call did not throw; the item's name tells which case it was.
            ADD_FAILURE() << c.item.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message);
        }
    }
    EXPECT_EQ(column("price||'/'||discount||'/'||in_discount||'/'||trans_flag"), before);
}

TEST_F(StockWorkTest, ChangesAreQueuedPerStoreAndAFailureLeavesNoTitleChanged) {
    const int stores = scalarInt("select count(*) from wq_store");
    BatchUpdateBooks(WQdb(), edit(true), "出版社", "商务");
    // One queue row per book and store.
    EXPECT_EQ(queued(), 4 * stores);
    WQdb().execSql("delete from jx_uptbooklist");
    WQdb().execSql(
        "insert into wq_store(id,store_no,store_name) select max(id)+1,'80002','分店' from wq_store");
    BatchUpdateBooks(WQdb(), edit(true), "出版社", "中华");
    EXPECT_EQ(queued(), 4 * (stores + 1));
    WQdb().execSql("delete from jx_uptbooklist");

    WQdb().execSql("create exception e_refuse 'refused'");
    // Refusing only book 2 makes the update fail partway through a batch of four.
    WQdb().execSql("create trigger t_refuse for wq_bookinfo before update as begin"
                   " if (new.id = 2) then exception e_refuse; end");
    EXPECT_THROW(BatchUpdateBooks(WQdb(), edit(true), "出版社", "三联"), db::DbError);
    // Book 1 also keeps 中华, so the failed batch is undone as a whole, queue rows included.
    EXPECT_EQ(column("publish"), "中华,中华,中华,中华");
    EXPECT_EQ(queued(), 0);
}

TEST_F(StockWorkTest, StatusReachesBooksAndOpenCustomerOrderLines) {
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,ctype,book_num,sts)"
                   " values(:s,'Y1',1,2,'Y',3,'0')",
                   {{"s", store_}});
    // Same book and status as the line before, but with quantity 0: it must keep its '0' while the
    // line of 3 takes status 4.
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,ctype,book_num,sts)"
                   " values(:s,'Y1',2,2,'Y',0,'0')",
                   {{"s", store_}});
    SetBooksStatus(WQdb(), store_, {2, 3}, 4);
    EXPECT_EQ(column("sts"), "0,4,4,0");
    EXPECT_EQ(WQdb().scalar("select list(sts) from (select sts from wq_sellmemo order by seq_no)").toString(),
              "4,0");
}

TEST_F(StockWorkTest, PositionsAndLowLimitsTouchOnlyExistingStockRows) {
    addStock(1, 1, 5);
    // Book 2 has no stock row, and the quote in the first position must be stored literally.
    SetStockPositions(WQdb(), store_, {{1, 1, "B-'2"}, {2, 1, "X"}});
    EXPECT_EQ(WQdb().scalar("select lib_position from wq_libup where book_id=1").toString(), "B-'2");
    // Book 1's row is listed twice: the later 7 replaces the 3. Book 2's entry must not insert a
    // row.
    SetLowLimits(WQdb(), {{store_, 1, 1, 3}, {store_, 2, 1, 9}, {store_, 1, 1, 7}});
    EXPECT_EQ(scalarInt("select lib_low from wq_libup where book_id=1"), 7);
    EXPECT_EQ(scalarInt("select count(*) from wq_libup"), 1);
}

TEST_F(StockWorkTest, DeletingCountLinesTakesOnlyTheChosenOnes) {
    for (int sts : {9, 9, 0})
        WQdb().execSql("insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time)"
                       " values(:s,1,1,2,0,:sts,current_timestamp)",
                       {{"s", store_}, {"sts", QString::number(sts)}});
    // Row ids are read back in ascending order, which the checks below take as insertion order: 9,
    // 9, 0.
    const std::vector<int> ids = [&] {
        std::vector<int> v;
        db::Query q = WQdb().exec("select row_id from wq_libup_history order by row_id");
        while (q.next())
            v.push_back(q.value(0).toInt());
        return v;
    }();
    EXPECT_EQ(DeleteCountLines(WQdb(), store_, {ids[0]}, "9"), 1);
    EXPECT_EQ(scalarInt("select count(*) from wq_libup_history"), 2); // its sibling stays
    EXPECT_EQ(DeleteCountLines(WQdb(), store_, {ids[2]}, "9"), 0);    // not of that record type
    // With no record type given, lines of types 9 and 0 both go.
    EXPECT_EQ(DeleteCountLines(WQdb(), store_, {ids[1], ids[2]}, {}), 2);
}

} // namespace
