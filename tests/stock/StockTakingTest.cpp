#include "stock/StockTaking.h"

#include "db/DbError.h"
#include "stock/StockFixture.h"

using namespace stock;

namespace {

class StockTakingTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        // The warehouses the cases book into are the store's.
        for (int id = 2; id <= 5; ++id)
            WQdb().execSql(
                "insert into wq_lib_info(id,lib_name,store_no,remark) values(:id,:n,:s,'')",
                {{"id", id}, {"n", QStringLiteral("%1号仓").arg(id)}, {"s", core::G().Gs_StoreNo}});
        seed();
    }
    // Books 1-2 class 文学 (publisher 人民), 3 class 科技 (business 音像), 4 publisher 商务.
    void seed(bool books = true) {
        if (books) {
            addBook(1, "一", 10, "文学");
            addBook(2, "二", 10, "文学");
            addBook(3, "三", 10, "科技", "音像");
            addBook(4, "四", 10, "科技", "图书", "商务");
            addBook(5, "五", 10, "科技");
        }
        addStock(1, 1, 4);
        addStock(2, 1, 7);
        addStock(2, 2, 6);
        addStock(3, 1, -2);
        addStock(4, 2, 9);
        addStock(5, 1, 3);
    }
    void save(std::vector<CountLine> lines, db::Connection* on = nullptr) {
        SaveCounts(on ? *on : WQdb(), store_, "管理员", lines);
    }
    void end(ZeroScope scope, const QString& value = {}, int lib = 0, std::function<void()> onChecked = {}) {
        EndRequest r;
        r.StoreNo = store_;
        r.Operator = "管理员";
        r.Scope = scope;
        r.ClassValue = value;
        r.LibNo = lib;
        r.ConfirmedLines = OpenLineIds(WQdb(), store_);
        r.OnChecked = std::move(onChecked);
        EndStockTaking(WQdb(), r);
    }
    QString stockRows() {
        QStringList rows;
        db::Query q = WQdb().exec(
            "select book_id, lib_no, lib from wq_libup where store_no=:s order by book_id, lib_no",
            {{"s", store_}});
        while (q.next())
            rows << QStringLiteral("%1/%2:%3")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt());
        return rows.join(' ');
    }
    QString lines(const QString& sts) {
        QStringList rows;
        db::Query q =
            WQdb().exec("select book_id, lib_no, lib, lib_low from wq_libup_history where store_no=:s"
                        " and sts=:sts order by book_id, lib_no, row_id",
                        {{"s", store_}, {"sts", sts}});
        while (q.next())
            rows << QStringLiteral("%1/%2:%3:%4")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toInt());
        return rows.join(' ');
    }
    int logs() { return scalarInt("select count(*) from wq_log where op_type='库存盘点'"); }
    QString logOrderNo() {
        return WQdb().scalar("select max(order_no) from wq_log where op_type='库存盘点'").toString();
    }
};

TEST_F(StockTakingTest, SavedCountsCarryTheirSurplus) {
    // Counted 0 on stock 4: a shortage of 4. The same book and warehouse twice: the second line
    // carries its count, the first already took the stock into account.
    save({{1, 1, 4, 0, "A-2"}});
    EXPECT_EQ(lines("9"), "1/1:0:-4");
    end(ZeroScope::Partial);
    EXPECT_EQ(stock(1).toInt(), 0);

    save({{2, 1, 7, 3, {}}, {2, 1, 7, 2, {}}});
    EXPECT_EQ(lines("9"), "2/1:3:-4 2/1:2:2");
    end(ZeroScope::Partial);
    EXPECT_EQ(stock(2).toInt(), 5);
    EXPECT_EQ(lines("9"), "");
    EXPECT_EQ(logs(), 0); // a partial stock-taking writes no log
}

TEST_F(StockTakingTest, EndingUnderEachScope) {
    struct Case {
        ZeroScope scope;
        QString value;
        int lib;
        QString stock;  // every stock row afterwards
        QString closed; // every closed line afterwards
        QString log;
    };
    // Counted: book 1 in warehouse 1 as 6, book 5 in warehouse 3 (no stock row yet) as 2.
    const QString kCounts = "1/1:6:2 5/3:2:2";
    const std::vector<Case> cases{
        {ZeroScope::Partial, {}, 0, "1/1:6 2/1:7 2/2:6 3/1:-2 4/2:9 5/1:3 5/3:2", kCounts, ""},
        {ZeroScope::All,
         {},
         0,
         "1/1:6 2/1:0 2/2:0 3/1:0 4/2:0 5/1:0 5/3:2",
         "1/1:6:2 2/1:0:-7 2/2:0:-6 3/1:0:2 4/2:0:-9 5/1:0:-3 5/3:2:2",
         "库存全部清零"},
        {ZeroScope::BySelfClass, "文学", 0, "1/1:6 2/1:0 2/2:0 3/1:-2 4/2:9 5/1:3 5/3:2", kCounts,
         "按图书自定类别库存清零"},
        {ZeroScope::ByBusiClass, "音像", 0, "1/1:6 2/1:7 2/2:6 3/1:0 4/2:9 5/1:3 5/3:2", kCounts,
         "按图书营业类别库存清零"},
        {ZeroScope::ByPublish, "商务", 0, "1/1:6 2/1:7 2/2:6 3/1:-2 4/2:0 5/1:3 5/3:2", kCounts,
         "按图书出版社库存清零"},
        {ZeroScope::BySelfClassAndLib, "文学", 2, "1/1:6 2/1:7 2/2:0 3/1:-2 4/2:9 5/1:3 5/3:2", kCounts,
         "按自定类别和仓号库存清零"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZeroScopeText(c.scope).toStdString());
        WQdb().execSql("delete from wq_libup_history");
        WQdb().execSql("delete from wq_log");
        WQdb().execSql("delete from wq_libup where book_id=5 and lib_no=3");
        const int restore[][3] = {{1, 1, 4}, {2, 1, 7}, {2, 2, 6}, {3, 1, -2}, {4, 2, 9}, {5, 1, 3}};
        for (const auto& r : restore)
            WQdb().execSql("update wq_libup set lib=:q where book_id=:b and lib_no=:l",
                           {{"q", r[2]}, {"b", r[0]}, {"l", r[1]}});
        save({{1, 1, 4, 6, {}}, {5, 3, 0, 2, "C-1"}});
        end(c.scope, c.value, c.lib);
        EXPECT_EQ(stockRows(), c.stock);
        EXPECT_EQ(lines("9"), "");
        EXPECT_EQ(lines("0"), c.closed);
        EXPECT_EQ(logs(), c.log.isEmpty() ? 0 : 1);
        EXPECT_EQ(logOrderNo(), c.log);
    }
    EXPECT_EQ(WQdb().scalar("select lib_position from wq_libup where book_id=5 and lib_no=3").toString(),
              "C-1");
}

// Warehouse 2 holds the head store's copy (the target of a stock-download mark): an ending that
// names no warehouse leaves its figures, times and lines alone; one that names it zeroes it.
TEST_F(StockTakingTest, OnlyAnEndingNamingItTouchesTheHeadsCopy) {
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00009-1',2)");
    struct Case {
        ZeroScope scope;
        QString value;
        int lib;
        QString stock; // every stock row afterwards
    };
    const std::vector<Case> cases{
        {ZeroScope::All, {}, 0, "1/1:6 2/1:0 2/2:6 3/1:0 4/2:9 5/1:0"},
        {ZeroScope::BySelfClass, "文学", 0, "1/1:6 2/1:0 2/2:6 3/1:-2 4/2:9 5/1:3"},
        {ZeroScope::ByBusiClass, "图书", 0, "1/1:6 2/1:0 2/2:6 3/1:-2 4/2:9 5/1:0"},
        {ZeroScope::ByLib, {}, 2, "1/1:4 2/1:7 2/2:5 3/1:-2 4/2:0 5/1:3"},
        {ZeroScope::BySelfClassAndLib, "文学", 2, "1/1:4 2/1:7 2/2:5 3/1:-2 4/2:9 5/1:3"},
    };
    const auto copyTimes = [this] {
        return WQdb()
            .scalar("select list(cast(sts_time as varchar(24))) from wq_libup where store_no=:s and lib_no=2",
                    {{"s", store_}})
            .toString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZeroScopeText(c.scope).toStdString());
        for (const char* t : {"wq_libup_history", "wq_libup"})
            WQdb().execSql(QStringLiteral("delete from ") + t);
        seed(false);
        WQdb().execSql("update wq_libup set sts_time=timestamp '2026-12-01 10:00:00.1234' where lib_no=2");
        const QString times = copyTimes();
        // Counted: book 1 in warehouse 1 as 6, or book 2 in the named warehouse as 5.
        save({c.lib == 2 ? CountLine{2, 2, 6, 5, {}} : CountLine{1, 1, 4, 6, {}}});
        end(c.scope, c.value, c.lib);
        EXPECT_EQ(stockRows(), c.stock);
        if (c.lib == 2)
            continue;
        EXPECT_EQ(copyTimes(), times);
        EXPECT_EQ(scalarInt("select count(*) from wq_libup_history where lib_no=2"), 0);
    }
}

TEST_F(StockTakingTest, WarehouseScopeLogsItsWarehouseAndRefusesCountsOfAnother) {
    save({{4, 2, 9, 8, {}}});
    end(ZeroScope::ByLib, {}, 2);
    EXPECT_EQ(stockRows(), "1/1:4 2/1:7 2/2:0 3/1:-2 4/2:8 5/1:3");
    EXPECT_EQ(logOrderNo(), "按仓号库存清零:2");

    save({{4, 2, 8, 1, {}}, {1, 1, 4, 1, {}}});
    const QString before = stockRows();
    try {
        end(ZeroScope::ByLib, {}, 2);
        FAIL() << "ended with a count of another warehouse";
    } catch (const StockTakingRefused& e) {
        EXPECT_EQ(e.message(), "注意!有非此仓号的盘点记录，请查询改正后再结束盘点!");
    }
    EXPECT_EQ(stockRows(), before);
    EXPECT_EQ(lines("9"), "1/1:1:-3 4/2:1:-7");
}

TEST_F(StockTakingTest, AFailureAfterTheZeroingLeavesEverythingAsBefore) {
    WQdb().execSql("create exception e_no_row 'no stock row for this book'");
    WQdb().execSql("create trigger t_refuse for wq_libup before insert as begin"
                   " if (new.book_id = 5) then exception e_no_row; end");
    save({{1, 1, 4, 6, {}}, {5, 3, 0, 2, {}}});
    const QString stockBefore = stockRows();
    const QString linesBefore = lines("9");
    EXPECT_THROW(end(ZeroScope::All), db::DbError);
    EXPECT_EQ(stockRows(), stockBefore);
    EXPECT_EQ(lines("9"), linesBefore);
    EXPECT_EQ(lines("0"), "");
    EXPECT_EQ(logs(), 0);
}

TEST_F(StockTakingTest, LinesOfAnotherWorkstation) {
    auto other = secondConnection("other");
    // Saved while the ending runs: not in its snapshot, so it stays open for the next ending.
    save({{1, 1, 4, 6, {}}});
    end(ZeroScope::Partial, {}, 0, [&] { save({{2, 1, 7, 1, {}}}, other.get()); });
    EXPECT_EQ(stock(1).toInt(), 6);
    EXPECT_EQ(stock(2).toInt(), 7);
    EXPECT_EQ(lines("9"), "2/1:1:-6");

    // Saved between the confirmation and the ending: the ending stops with nothing written.
    EndRequest r;
    r.StoreNo = store_;
    r.Scope = ZeroScope::All;
    r.ConfirmedLines = OpenLineIds(WQdb(), store_);
    save({{3, 1, -2, 0, {}}}, other.get());
    const QString before = stockRows();
    EXPECT_THROW(EndStockTaking(WQdb(), r), StockTakingRefused);
    EXPECT_EQ(stockRows(), before);
    EXPECT_EQ(lines("9"), "2/1:1:-6 3/1:0:2");

    // Two endings of the same confirmed lines: the second finds them closed and stops, so the
    // counted stock is never zeroed twice.
    r.ConfirmedLines = OpenLineIds(WQdb(), store_);
    EndStockTaking(WQdb(), r);
    const QString ended = stockRows();
    EXPECT_EQ(ended, "1/1:0 2/1:1 2/2:0 3/1:0 4/2:0 5/1:0");
    EXPECT_THROW(EndStockTaking(WQdb(), r), StockTakingRefused);
    EXPECT_EQ(stockRows(), ended);
}

// Another store's cards and open count lines of the same books and warehouses, written first,
// are not the own store's: its counts neither close the own store's stock-taking nor make the
// own store's first count of a book a repeat, its open line in another warehouse does not refuse
// a warehouse ending, the books it files under a class are not the own store's of that class,
// and every ending leaves its rows as they were.
TEST_F(StockTakingTest, AnotherStoresOpenCountsAndCardsAreNotTheOwn) {
    const QString other = QStringLiteral("00002");
    struct Case {
        ZeroScope scope;
        QString value;
        int lib;
        QString stock;  // the own store's stock rows afterwards
        QString closed; // the own store's closed lines afterwards
    };
    const std::vector<Case> cases{
        {ZeroScope::Partial, {}, 0, "1/1:6 2/1:7 2/2:6 3/1:-2 4/2:9 5/1:3", "1/1:6:2"},
        {ZeroScope::All,
         {},
         0,
         "1/1:6 2/1:0 2/2:0 3/1:0 4/2:0 5/1:0",
         "1/1:6:2 2/1:0:-7 2/2:0:-6 3/1:0:2 4/2:0:-9 5/1:0:-3"},
        {ZeroScope::ByLib, {}, 1, "1/1:6 2/1:0 2/2:6 3/1:0 4/2:9 5/1:0", "1/1:6:2 2/1:0:-7 3/1:0:2 5/1:0:-3"},
        {ZeroScope::BySelfClass, "文学", 0, "1/1:6 2/1:0 2/2:0 3/1:-2 4/2:9 5/1:3", "1/1:6:2"},
    };
    const auto otherRows = [&] {
        return WQdb()
            .scalar(
                "select list(r) from (select 'S' || book_id || '/' || lib_no || ':' || lib as r from wq_libup"
                " where store_no=:s union all select 'H' || book_id || '/' || lib_no || ':' || lib || ':' ||"
                " lib_low || ':' || sts from wq_libup_history where store_no=:s order by 1)",
                {{"s", other}})
            .toString()
            .toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZeroScopeText(c.scope).toStdString());
        for (const char* t : {"wq_libup_history", "wq_libup", "wq_bookinfo", "wq_log"})
            WQdb().execSql(QStringLiteral("delete from ") + t);
        // The other store files book 3 under 文学 and has counted 1 and 2 in warehouse 1 and 4 in
        // warehouse 2.
        for (int id = 1; id <= 5; ++id)
            addBook(id, "他", 10, id <= 3 ? "文学" : "科技", "图书", "人民", other);
        for (const auto& [book, lib] : {std::pair{1, 1}, {2, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}}) {
            addStock(book, lib, 50, 0, other);
            if ((book <= 2 && lib == 1) || book == 4)
                WQdb().execSql(
                    "insert into wq_libup_history(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,"
                    "lib_position,operator,trans_flag) values(:s,:b,:l,40,-10,'9',current_timestamp,"
                    "'','他','0')",
                    {{"s", other}, {"b", book}, {"l", lib}});
        }
        seed();
        const std::string otherBefore = otherRows();
        EXPECT_FALSE(HasOpenStockTaking(WQdb(), store_));
        EXPECT_TRUE(OpenLineIds(WQdb(), store_).empty());

        save({{1, 1, 4, 6, {}}});
        EXPECT_EQ(lines("9"), "1/1:6:2") << "the own store's first count of the book";
        end(c.scope, c.value, c.lib);
        EXPECT_EQ(stockRows(), c.stock);
        EXPECT_EQ(lines("9"), "");
        EXPECT_EQ(lines("0"), c.closed);
        EXPECT_EQ(otherRows(), otherBefore);
    }
}

} // namespace

// A count typed for warehouse 3, deleted since on another workstation (with its stock rows, as the
// warehouses window deletes one): the ending is refused with a word, and no stock row of 3 comes back.
TEST_F(StockTakingTest, ACountOfAWarehouseDeletedSinceStopsTheEnding) {
    save({{1, 3, 0, 6, {}}, {2, 1, 4, 5, {}}});
    WQdb().execSql("delete from wq_lib_info where store_no=:s and id=3", {{"s", store_}});
    WQdb().execSql("delete from wq_libup where store_no=:s and lib_no=3", {{"s", store_}});
    const QString before = stockRows();
    try {
        end(ZeroScope::Partial);
        FAIL() << "ended with a count of a deleted warehouse";
    } catch (const StockTakingRefused& e) {
        EXPECT_EQ(e.message(), "注意!有仓号不存在的盘点记录（仓号不存在：3），请查询改正后再结束盘点!");
    }
    EXPECT_EQ(stockRows(), before);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_libup where lib_no=3").toInt(), 0);
}
