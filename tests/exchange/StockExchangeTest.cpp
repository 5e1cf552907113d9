#include "exchange/StockExchange.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include "db/TimeBound.h"
#include "stock/StockTaking.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"
#include "support/TestIsbn.h"

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>

using exchange::TransContext;

namespace {

const QString kOwn = QStringLiteral("00001");
const QString kPeerStore = QStringLiteral("00002");

class StockExchangeTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_StoreNo = kOwn;
        peer_ = test::PeerSite::Firebird(tempPath("peer.fdb"), kPeerStore);
    }
    void TearDown() override {
        peer_.reset();
        test::DbTest::TearDown();
    }
    TransContext upload() {
        TransContext ctx;
        ctx.sides = {&WQdb(), &peer_->db(), &WQdb(), &peer_->db()};
        ctx.ownStore = kOwn;
        ctx.report = [this](const QString& line) { report_ << line; };
        return ctx;
    }
    TransContext download() {
        TransContext ctx = upload();
        ctx.sides.source = &peer_->db();
        ctx.sides.desc = &WQdb();
        return ctx;
    }
    static void addStock(db::Connection& c, const QString& store, int book, int lib, int qty,
                         const QString& time, const QString& flag = QStringLiteral("0"),
                         const QString& position = QStringLiteral("A1")) {
        c.execSql(
            QStringLiteral(
                "insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,lib_position,sts,sts_time,"
                "trans_flag) values(:s,:b,:l,:q,0,:p,'0',cast(cast(:t as varchar(24)) as timestamp),:f)"),
            {{"s", store}, {"b", book}, {"l", lib}, {"q", qty}, {"p", position}, {"t", time}, {"f", flag}});
    }
    static QString flagOf(db::Connection& c, int book, int lib = 1) {
        return c
            .scalar(QStringLiteral("select trans_flag from wq_libup where book_id=:b and lib_no=:l"),
                    {{"b", book}, {"l", lib}})
            .toString();
    }
    static int count(db::Connection& c, const QString& sql) { return c.scalar(sql).toInt(); }
    // This store's titles of those numbers came down as the head's: recorded as its copies, as the
    // download that brings a title records it.
    void recordCopies(std::initializer_list<int> books) {
        for (int book : books)
            WQdb().execSql("insert into wq_maxid(ctype,max_id) values(:c,:b)",
                           {{"c", QStringLiteral("COPYBOOK%1-%2").arg(kPeerStore).arg(book)}, {"b", book}});
    }

    std::unique_ptr<test::PeerSite> peer_;
    QStringList report_;
};

} // namespace

TEST_F(StockExchangeTest, RowsWithinOneSecondAreSentWithTheirFractionAndFlagged) {
    addStock(WQdb(), kOwn, 1, 1, 5, "2026-12-01 10:00:00.1200");
    addStock(WQdb(), kOwn, 2, 1, 7, "2026-12-01 10:00:00.1234", "0", "B'2 \"东\"");
    addStock(WQdb(), kOwn, 3, 1, 9, "2026-12-01 10:00:00.1234", "2"); // other mode: not this step
    exchange::TransStock(upload(), kOwn, "0");

    EXPECT_EQ(report_, QStringList{"库存表新增记录： 2 条"});
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_libup"), 2);
    EXPECT_EQ(
        peer_->db().scalar("select cast(sts_time as varchar(24)) from wq_libup where book_id=2").toString(),
        "2026-12-01 10:00:00.1234")
        << "the copied time keeps its fourth decimal";
    EXPECT_EQ(peer_->db().scalar("select lib_position from wq_libup where book_id=2").toString(),
              "B'2 \"东\"");
    EXPECT_EQ(peer_->db().scalar("select trans_flag from wq_libup where book_id=1").toString(), "0");
    EXPECT_EQ(flagOf(WQdb(), 1), "1");
    EXPECT_EQ(flagOf(WQdb(), 2), "1") << "the newest row is within its own bound";
    EXPECT_EQ(flagOf(WQdb(), 3), "2");

    report_.clear();
    exchange::TransStock(upload(), kOwn, "0");
    EXPECT_TRUE(report_.isEmpty()) << "nothing left: no line";
}

TEST_F(StockExchangeTest, RowsChangingUnderTheCopyGoNextRun) {
    addStock(WQdb(), kOwn, 1, 1, 5, "2026-12-01 10:00:00.0000");
    addStock(WQdb(), kOwn, 2, 1, 6, "2026-12-01 10:00:02.0000");
    addStock(WQdb(), kOwn, 3, 1, 7, "2026-12-01 10:00:03.0000");
    TransContext ctx = upload();
    int written = 0;
    auto second = secondConnection("Clerk");
    ctx.rowWritten = [&] {
        // Another workstation: book 1 changes after it was read and sent; book 9 is committed
        // late, with a time below the bound that the read has passed already.
        if (++written == 1)
            second->execSql(
                "update wq_libup set lib=60,sts_time=cast('2026-12-01 10:00:05.0000' as timestamp) "
                "where book_id=1");
        else if (written == 2)
            addStock(*second, kOwn, 9, 1, 1, "2026-12-01 10:00:01.0000");
    };
    exchange::TransStock(ctx, kOwn, "0");
    EXPECT_EQ(flagOf(WQdb(), 1), "2") << "changed since it was read: goes again as a change";
    EXPECT_EQ(flagOf(WQdb(), 2), "1");
    EXPECT_EQ(flagOf(WQdb(), 9), "0") << "never read: keeps its flag";
    EXPECT_EQ(peer_->db().scalar("select lib from wq_libup where book_id=1").toInt(), 5);

    exchange::TransStock(upload(), kOwn, "0");
    exchange::TransStock(upload(), kOwn, "2");
    EXPECT_EQ(peer_->db().scalar("select lib from wq_libup where book_id=1").toInt(), 60);
    EXPECT_EQ(peer_->db().scalar("select trans_flag from wq_libup where book_id=1").toString(), "2");
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_libup where book_id=9"), 1);
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup where trans_flag<>'1'"), 0);
}

// A waiting row that a statement without a time of its own changes between the upload's read
// and its flag (here halted at the first row written) takes the time of the change from the
// database, so the flag leaves it for the next run, which sends the new figure.
TEST_F(StockExchangeTest, WaitingRowsChangedWithoutATimeUnderTheCopyGoNextRun) {
    WQdb().execSql("update wq_configure set myvalue=:s where name='STORE_NO'", {{"s", kOwn}});
    for (const char* mode : {"0", "2"}) {
        SCOPED_TRACE(mode);
        WQdb().execSql("delete from wq_libup");
        peer_->db().execSql("delete from wq_libup");
        addStock(WQdb(), kOwn, 1, 1, 5, "2026-12-01 10:00:00.0000", mode);
        addStock(WQdb(), kOwn, 2, 1, 6, "2026-12-01 10:00:01.0000", mode);
        TransContext ctx = upload();
        auto second = secondConnection("Clerk");
        bool changed = false;
        ctx.rowWritten = [&] {
            if (!std::exchange(changed, true))
                second->execSql("update wq_libup set lib=lib+50 where book_id=1");
        };
        exchange::TransStock(ctx, kOwn, mode);
        ASSERT_TRUE(changed);
        EXPECT_EQ(flagOf(WQdb(), 1), "2") << "changed since it was read: goes again as a change";
        EXPECT_EQ(flagOf(WQdb(), 2), "1");
        exchange::TransStock(upload(), kOwn, "2");
        EXPECT_EQ(peer_->db().scalar("select lib from wq_libup where book_id=1").toInt(), 55);
        EXPECT_EQ(peer_->db().scalar("select lib from wq_libup where book_id=2").toInt(), 6);
        EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup where trans_flag<>'1'"), 0);
    }
}

TEST_F(StockExchangeTest, AStoppedUploadIsCompletedByTheNextRunOnce) {
    for (int book = 1; book <= 7; ++book)
        addStock(WQdb(), kOwn, book, 1, book, QStringLiteral("2026-12-01 10:00:0%1.0000").arg(book));
    TransContext ctx = upload();
    ctx.rowsPerCommit = 2;
    int written = 0;
    ctx.rowWritten = [&] {
        if (++written == 5)
            throw std::runtime_error("line down");
    };
    EXPECT_THROW(exchange::TransStock(ctx, kOwn, "0"), std::runtime_error);
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_libup"), 4) << "two batches arrived";
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup where trans_flag='1'"), 4);

    // The fifth row had been written but its batch was lost; a stop between a batch's commit
    // and its flags is the worse case: the rows are there and go again.
    peer_->db().execSql(
        "insert into wq_libup(store_no,book_id,lib_no,lib,sts,trans_flag) values('00001',5,1,0,'0','0')");
    ctx.rowWritten = nullptr;
    exchange::TransStock(ctx, kOwn, "0");
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_libup"), 7);
    EXPECT_EQ(peer_->db().scalar("select lib from wq_libup where book_id=5").toInt(), 5);
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup where trans_flag<>'1'"), 0);
}

TEST_F(StockExchangeTest, ChangedRowsUpdateOrInsertWithFlagTwo) {
    addStock(peer_->db(), kOwn, 1, 1, 1, "2026-11-01 09:00:00.0000", "1");
    addStock(WQdb(), kOwn, 1, 1, 11, "2026-12-01 10:00:00.0000", "2", "X'9");
    addStock(WQdb(), kOwn, 2, 1, 12, "2026-12-01 10:00:01.0000", "2");
    exchange::TransStock(upload(), kOwn, "2");
    EXPECT_EQ(report_, QStringList{"库存表修改记录： 2 条"});
    EXPECT_EQ(peer_->db()
                  .scalar("select lib||'/'||lib_position||'/'||trans_flag from wq_libup where book_id=1")
                  .toString(),
              "11/X'9/2");
    EXPECT_EQ(peer_->db().scalar("select lib||'/'||trans_flag from wq_libup where book_id=2").toString(),
              "12/2")
        << "a changed row the other site lacks is inserted";
}

TEST_F(StockExchangeTest, PublisherModeSendsItsTitlesAndFlagsTheRest) {
    peer_->createPublisherTables();
    WQdb().execSql(
        "insert into wq_bookinfo(store_no,id,name,publish) values('00001',1,'甲','O''Reilly 出版社')");
    WQdb().execSql("insert into wq_bookinfo(store_no,id,name,publish) values('00001',2,'乙','别家')");
    addStock(WQdb(), kOwn, 1, 1, 3, "2026-12-01 10:00:00.5000");
    addStock(WQdb(), kOwn, 2, 1, 4, "2026-12-01 10:00:00.4000");
    addStock(WQdb(), kOwn, 3, 1, 4, "2026-12-01 10:00:00.6000"); // beyond the publisher's bound
    addStock(WQdb(), kOwn, 4, 1, 4, "2026-12-01 10:00:00.5000"); // at the bound, a title of none
    TransContext ctx = upload();
    ctx.publisher = QStringLiteral("O'Reilly 出版社");
    exchange::TransStock(ctx, kOwn, "0");
    EXPECT_EQ(count(peer_->db(), "select count(*) from jx_libup where book_id=1"), 1);
    EXPECT_EQ(count(peer_->db(), "select count(*) from jx_libup"), 1);
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_libup"), 0);
    EXPECT_EQ(flagOf(WQdb(), 1), "1");
    EXPECT_EQ(flagOf(WQdb(), 2), "1") << "other publishers' rows count as sent";
    EXPECT_EQ(flagOf(WQdb(), 3), "0");
    EXPECT_EQ(flagOf(WQdb(), 4), "1") << "the bound's own instant counts as sent";
}

TEST_F(StockExchangeTest, DownloadTakesOneWarehouseOnceAndSkipsUnknownBooks) {
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',2)");
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002',2)");
    WQdb().execSql("insert into wq_bookinfo(store_no,id,name) values('00001',1,'甲')");
    recordCopies({1});
    addStock(peer_->db(), kPeerStore, 1, 3, 8, "2026-12-01 10:00:00.1200");
    addStock(peer_->db(), kPeerStore, 2, 3, 9, "2026-12-01 10:00:00.1234", "0", "P'1");
    addStock(peer_->db(), kPeerStore, 3, 4, 9, "2026-12-01 10:00:00.1234"); // another warehouse

    TransContext ctx = download();
    exchange::TransStock(ctx, "00002-3", "3");
    EXPECT_EQ(report_, QStringList{"库存表下取记录： 2 条"});
    EXPECT_EQ(
        WQdb()
            .scalar(
                "select lib||'/'||lib_position||'/'||trans_flag from wq_libup where book_id=2 and lib_no=2")
            .toString(),
        "9/P'1/3");
    EXPECT_EQ(WQdb().scalar("select cast(sts_time as varchar(24)) from wq_libup where book_id=2").toString(),
              "2026-12-01 10:00:00.1234");

    report_.clear();
    exchange::TransStock(ctx, "00002-3", "3");
    EXPECT_TRUE(report_.isEmpty()) << "a repeated download counts nothing";

    // Rows stamped before the mark but committed after the last read still come: one within the
    // five minutes the download looks back, one at the very instant it looks back to.
    addStock(peer_->db(), kPeerStore, 4, 3, 2, "2026-12-01 09:58:00.0000");
    addStock(peer_->db(), kPeerStore, 6, 3, 2, "2026-12-01 09:55:00.1234");
    addStock(peer_->db(), kPeerStore, 7, 3, 2, "2026-12-01 09:55:00.1233");
    exchange::TransStock(ctx, "00002-3", "3");
    EXPECT_EQ(report_, QStringList{"库存表下取记录： 2 条"});

    exchange::TransStock(ctx, "00002", "3"); // a counter without "-": nothing
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup"), 4);

    report_.clear();
    addStock(peer_->db(), kPeerStore, 5, 3, 2, "2026-12-01 10:01:00.0000");
    peer_->db().execSql("insert into wq_bookinfo(store_no,id,name) values('00002',1,'甲')");
    ctx.downOrderBook = QStringLiteral("1");
    peer_->db().execSql(
        "update wq_libup set lib=99,sts_time=cast('2026-12-01 10:02:00.0000' as timestamp) where book_id=1");
    exchange::TransStock(ctx, "00002-3", "3");
    EXPECT_EQ(report_, QStringList{"库存表下取记录： 1 条"}) << "book 5 is not a book of this store";
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup where book_id=5"), 0);
    EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=1").toInt(), 99);
}

// The source site may hold the stock of several stores: the download takes the named store's
// warehouse only, not the same warehouse of another store.
TEST_F(StockExchangeTest, DownloadTakesTheNamedStoresWarehouseOnly) {
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',2)");
    addStock(peer_->db(), QStringLiteral("00003"), 7, 3, 5, "2026-12-01 10:00:00.0000");
    addStock(peer_->db(), kPeerStore, 1, 3, 8, "2026-12-01 10:00:00.1200");
    exchange::TransStock(download(), "00002-3", "3");
    EXPECT_EQ(report_, QStringList{"库存表下取记录： 1 条"});
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup where book_id=7"), 0);
    EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=1 and lib_no=2").toInt(), 8);
}

TEST_F(StockExchangeTest, MovementsHereReachTheOtherSiteInOneRunAndCopiesOfItsStockStay) {
    // Book 1 went up before; book 2 sits in the warehouse that mirrors the other site's warehouse 3.
    addStock(WQdb(), kOwn, 1, 1, 10, "2026-12-01 10:00:00.0000", "1");
    addStock(peer_->db(), kOwn, 1, 1, 10, "2026-12-01 10:00:00.0000", "0");
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',2)");
    addStock(WQdb(), kOwn, 2, 2, 4, "2026-12-01 09:00:00.0000", "2");
    addStock(peer_->db(), kPeerStore, 2, 3, 7, "2026-12-01 10:00:00.0000", "1");
    exchange::TransStock(download(), "00002-3", "3");
    EXPECT_EQ(flagOf(WQdb(), 2, 2), "3") << "the row now holds the other site's figure";

    core::UpdateLibOn(WQdb(), kOwn, 1, 1, 2, "-", "");
    core::UpdateLibOn(WQdb(), kOwn, 3, 1, 5, "+", "");
    core::UpdateLibOn(WQdb(), kOwn, 2, 2, 1, "-", "");
    exchange::TransStock(upload(), kOwn, "0");
    exchange::TransStock(upload(), kOwn, "2");

    EXPECT_EQ(
        peer_->db().scalar("select lib from wq_libup where store_no=:s and book_id=1", {{"s", kOwn}}).toInt(),
        8);
    EXPECT_EQ(
        peer_->db().scalar("select lib from wq_libup where store_no=:s and book_id=3", {{"s", kOwn}}).toInt(),
        5);
    EXPECT_EQ(count(peer_->db(), "select count(*) from wq_libup where store_no='00001' and book_id=2"), 0)
        << "a copy of the other site's stock is not sent back";
    EXPECT_EQ(flagOf(WQdb(), 1), "1");
    EXPECT_EQ(flagOf(WQdb(), 3), "1");
    EXPECT_EQ(flagOf(WQdb(), 2, 2), "3");
}

TEST_F(StockExchangeTest, SaleTotalsStoppedHalfWayAreEachSentOnce) {
    peer_->createPublisherTables();
    for (int seq = 1; seq <= 5; ++seq)
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,publish,ctype,trans_flag,"
            "sts_time) values('00001','S1',:q,:q,2,'O''Reilly','S','0',"
            "cast('2026-12-01 10:00:00.1234' as timestamp))",
            {{"q", seq}});
    WQdb().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,publish,ctype,trans_flag,"
        "sts_time) values('00001','S2',1,1,2,'别家','S','0',current_timestamp)");
    TransContext ctx = upload();
    ctx.publisher = QStringLiteral("O'Reilly");
    ctx.rowsPerCommit = 2;
    int written = 0;
    ctx.rowWritten = [&] {
        if (++written == 3) {
            // The batch reaches the other site, the stop comes before its flags.
            ctx.sides.desc->commit();
            throw std::runtime_error("stopped");
        }
    };
    EXPECT_THROW(exchange::TransSaleTotals(ctx, kOwn, "0"), std::runtime_error);
    ctx.rowWritten = nullptr;
    report_.clear();
    exchange::TransSaleTotals(ctx, kOwn, "0");
    EXPECT_EQ(count(peer_->db(), "select count(*) from jx_totdata"), 5);
    EXPECT_EQ(report_, QStringList{"销售明细新增记录： 2 条"}) << "three lines had arrived before the stop";
    EXPECT_EQ(peer_->db()
                  .scalar("select cast(order_date as varchar(24)) from jx_totdata where seq_no=5")
                  .toString(),
              "2026-12-01 10:00:00.1234");
    EXPECT_EQ(count(WQdb(), "select count(*) from wq_sellmemo where trans_flag='1'"), 5);
}

TEST_F(StockExchangeTest, ChangeListGoesWithTheBookCounterNeverBackwards) {
    WQdb().execSql("insert into jx_uptbooklist(store_no,book_id,ctype,trans_flag,sts_time) "
                   "values('00002',7,'0','0',cast('2026-12-01 10:00:00.1234' as timestamp))");
    WQdb().execSql("insert into jx_uptbooklist(store_no,book_id,ctype,trans_flag,sts_time) "
                   "values('00003',7,'0','0',cast('2026-12-01 10:00:00.1200' as timestamp))");
    WQdb().execSql("update wq_maxid set max_id=500 where ctype='BOOKINFO'");
    peer_->db().execSql("update wq_maxid set max_id=800 where ctype='BOOKINFO'");
    TransContext ctx = upload();
    auto second = secondConnection("Clerk");
    ctx.rowWritten = [&] {
        // Another workstation queues the same change for another branch, at the very time of a
        // row read, committed once the read is done.
        if (count(*second, "select count(*) from jx_uptbooklist where store_no='00004'") == 0)
            second->execSql("insert into jx_uptbooklist(store_no,book_id,ctype,trans_flag,sts_time) "
                            "values('00004',7,'0','0',cast('2026-12-01 10:00:00.1234' as timestamp))");
    };
    exchange::TransBookChangeList(ctx);
    EXPECT_EQ(report_, QStringList{"书目修改标志表新增记录： 2 条"});
    EXPECT_EQ(count(peer_->db(), "select count(*) from jx_uptbooklist where book_id=7 and trans_flag='0'"),
              2);
    EXPECT_EQ(count(WQdb(), "select count(*) from jx_uptbooklist where trans_flag='1'"), 2);
    EXPECT_EQ(count(peer_->db(), "select max_id from wq_maxid where ctype='BOOKINFO'"), 800);
    EXPECT_EQ(count(WQdb(), "select count(*) from jx_uptbooklist where store_no='00004' and trans_flag='0'"),
              1)
        << "another branch's row of that title and time, committed after the read, was not sent";
    WQdb().execSql("update wq_maxid set max_id=900 where ctype='BOOKINFO'");
    WQdb().execSql("insert into jx_uptbooklist(store_no,book_id,ctype) values('00002',8,'0')");
    exchange::TransBookChangeList(upload());
    EXPECT_EQ(count(peer_->db(), "select max_id from wq_maxid where ctype='BOOKINFO'"), 900);
}

TEST(TimeText, ShiftKeepsTheFraction) {
    EXPECT_EQ(exchange::ShiftTimeText("2026-12-01 00:03:00.1234", -300), "2026-11-30 23:58:00.1234");
    EXPECT_EQ(exchange::ShiftTimeText("2026/12/01 10:00:00", 60), "2026-12-01 10:01:00");
}

// A stock-taking of the whole branch, or of a class, ends on the branch's own warehouses: the one
// that holds the head store's copy keeps the head's figures and times, so the next download still
// brings what changes at the head. A stock-taking of that very warehouse is the operator's choice.
TEST_F(StockExchangeTest, AWholeStoreOrClassStockTakingLeavesTheHeadsCopyAlone) {
    // Another store's rows in both warehouses first: no ending of this store's touches them.
    for (int lib : {1, 9})
        addStock(WQdb(), kPeerStore, 1, lib, 7, "2026-12-01 08:00:00.0000", "1");
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',9)");
    for (int book : {1, 2})
        WQdb().execSql("insert into wq_bookinfo(store_no,id,name,publish) values(:s,:b,'书','社甲')",
                       {{"s", kOwn}, {"b", book}});
    recordCopies({1, 2});
    addStock(peer_->db(), kPeerStore, 1, 3, 8, "2026-12-01 10:00:00.1000");
    addStock(peer_->db(), kPeerStore, 2, 3, 6, "2026-12-01 10:00:00.2000");
    exchange::TransStock(download(), "00002-3", "3");
    const auto copy = [this] {
        return WQdb()
            .scalar("select list(book_id||'='||lib||'@'||cast(sts_time as varchar(24)),' ') from (select "
                    "book_id,lib,sts_time from wq_libup where store_no=:s and lib_no=9 order by book_id)",
                    {{"s", kOwn}})
            .toString()
            .toStdString();
    };
    const auto end = [this](stock::ZeroScope scope, const QString& value, int lib) {
        stock::EndRequest r;
        r.StoreNo = kOwn;
        r.Operator = QStringLiteral("01");
        r.Scope = scope;
        r.ClassValue = value;
        r.LibNo = lib;
        stock::EndStockTaking(WQdb(), r);
    };
    const std::string copied = "1=8@2026-12-01 10:00:00.1000 2=6@2026-12-01 10:00:00.2000";
    ASSERT_EQ(copy(), copied);

    struct Case {
        const char* name;
        stock::ZeroScope scope;
        const char* value;
    };
    for (const Case& c : {Case{"whole store", stock::ZeroScope::All, ""},
                          Case{"publisher", stock::ZeroScope::ByPublish, "社甲"},
                          Case{"business class", stock::ZeroScope::ByBusiClass, "图书"}}) {
        SCOPED_TRACE(c.name);
        WQdb().execSql("delete from wq_libup where store_no=:s and lib_no=1", {{"s", kOwn}});
        WQdb().execSql("update wq_bookinfo set busi_class='图书'");
        addStock(WQdb(), kOwn, 1, 1, 5, "2026-12-01 09:00:00.0000", "1");
        end(c.scope, QString::fromUtf8(c.value), 0);
        EXPECT_EQ(WQdb()
                      .scalar("select lib from wq_libup where store_no=:s and lib_no=1 and book_id=1",
                              {{"s", kOwn}})
                      .toInt(),
                  0)
            << "the branch's own stock is zeroed";
        EXPECT_EQ(copy(), copied);
        EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup_history where lib_no=9"), 0);
    }

    peer_->db().execSql("update wq_libup set lib=3,sts_time=cast('2026-12-01 11:00:00.0000' as timestamp) "
                        "where book_id=1");
    exchange::TransStock(download(), "00002-3", "3");
    EXPECT_EQ(copy(), "1=3@2026-12-01 11:00:00.0000 2=6@2026-12-01 10:00:00.2000");

    end(stock::ZeroScope::ByLib, {}, 9);
    EXPECT_EQ(count(WQdb(), "select sum(lib) from wq_libup where store_no='00001' and lib_no=9"), 0);
    EXPECT_EQ(WQdb().scalar("select list(lib) from wq_libup where store_no='00002'").toString(), "7,7");
}

// Whatever this store writes into the warehouse that holds the head's copy (a stock-taking that
// names it, a sale from it) is undone by the next download: the head's figures come back, even
// those the head has not changed since, and a download stopped half-way brings the rest at the
// next call. Once they are back a download takes nothing.
TEST_F(StockExchangeTest, WhatThisStoreWritesOverTheHeadsCopyIsUndoneByTheNextDownload) {
    // Another store's copies in the same warehouse first, later than any time of the head's.
    for (int book = 1; book <= 5; ++book)
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,trans_time,"
                       "trans_flag) values(:s,:b,9,50,0,'0',timestamp '2026-12-09 10:00:00',"
                       "timestamp '2026-12-09 10:00:00','3')",
                       {{"s", kPeerStore}, {"b", book}});
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',9)");
    // The warehouse that receives the head's copy is one of this store's: a stock-taking names it.
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(9,'总店仓',:s,'')",
                   {{"s", kOwn}});
    // The head's figures, more than the five minutes the download looks back apart.
    const char* const times[] = {"2026-12-01 09:00:00.1000", "2026-12-01 09:30:00.2000",
                                 "2026-12-01 10:00:00.3000", "2026-12-01 10:00:00.4000",
                                 "2026-12-01 10:00:00.5000"};
    for (int book = 1; book <= 5; ++book) {
        WQdb().execSql("insert into wq_bookinfo(store_no,id,name) values(:s,:b,'书')",
                       {{"s", kOwn}, {"b", book}});
        addStock(peer_->db(), kPeerStore, book, 3, 10 + book, times[book - 1]);
    }
    recordCopies({1, 2, 3, 4, 5});
    const auto rows = [this](const QString& store) {
        return WQdb()
            .scalar("select list(book_id||'='||lib||'@'||cast(sts_time as varchar(24)),' ') from (select "
                    "book_id,lib,sts_time from wq_libup where store_no=:s and lib_no=9 order by book_id)",
                    {{"s", store}})
            .toString()
            .toStdString();
    };
    const std::string heads = "1=11@2026-12-01 09:00:00.1000 2=12@2026-12-01 09:30:00.2000 "
                              "3=13@2026-12-01 10:00:00.3000 4=14@2026-12-01 10:00:00.4000 "
                              "5=15@2026-12-01 10:00:00.5000";
    const std::string others = rows(kPeerStore);
    exchange::TransStock(download(), "00002-3", "3");
    ASSERT_EQ(rows(kOwn), heads);

    struct Case {
        const char* name;
        std::function<void()> write;
        int stopAt; // the row the first download stops on; 0: it runs through
    };
    const std::vector<Case> cases{
        {"a stock-taking naming the warehouse",
         [this] {
             stock::SaveCounts(WQdb(), kOwn, QStringLiteral("01"), {{2, 9, 12, 1, QString()}});
             stock::EndRequest r;
             r.StoreNo = kOwn;
             r.Operator = QStringLiteral("01");
             r.Scope = stock::ZeroScope::ByLib;
             r.LibNo = 9;
             r.ConfirmedLines = stock::OpenLineIds(WQdb(), kOwn);
             stock::EndStockTaking(WQdb(), r);
         },
         3},
        {"a sale of one title from the copy", [this] { core::UpdateLibOn(WQdb(), kOwn, 2, 9, 1, "-", ""); },
         0},
        // Copies written before they kept the head's time: one changed since, one as it came.
        {"copies that came before they kept the head's time",
         [this] {
             WQdb().execSql(
                 "update wq_libup set trans_time=null where store_no=:s and lib_no=9 and book_id in (1,3)",
                 {{"s", kOwn}});
             core::UpdateLibOn(WQdb(), kOwn, 1, 9, 1, "-", "");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        ASSERT_NE(rows(kOwn), heads);
        TransContext ctx = download();
        if (c.stopAt > 0) {
            ctx.rowsPerCommit = 1;
            int written = 0;
            ctx.rowWritten = [&] {
                if (++written == c.stopAt)
                    throw std::runtime_error("line down");
            };
            EXPECT_THROW(exchange::TransStock(ctx, "00002-3", "3"), std::runtime_error);
            EXPECT_NE(rows(kOwn), heads);
            ctx.rowWritten = nullptr;
        }
        exchange::TransStock(ctx, "00002-3", "3");
        EXPECT_EQ(rows(kOwn), heads);
        EXPECT_EQ(count(WQdb(), "select count(*) from wq_libup where store_no='00001' and lib_no=9 and "
                                "(trans_flag<>'3' or trans_time is distinct from sts_time)"),
                  0)
            << "every copy is marked as one and keeps the time it came with";
        report_.clear();
        exchange::TransStock(ctx, "00002-3", "3");
        EXPECT_TRUE(report_.isEmpty()) << "a download after the figures are back takes nothing";
        EXPECT_EQ(rows(kPeerStore), others);
    }
}

// A copy changed here holds the download's start back to the time it came with, so the head's
// figure comes over it again; one whose row the head no longer holds (its title deleted or merged
// there) holds nothing back: nothing ever comes over it, and every later download would read from
// it for good.
TEST_F(StockExchangeTest, ACopyWhoseRowTheHeadNoLongerHoldsHoldsNoStartBack) {
    // Another store's changed copy in the warehouse first, older than all.
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,trans_time,"
                   "trans_flag) values('00003',1,9,5,0,'0',timestamp '2026-12-09 10:00:00',"
                   "timestamp '2026-11-01 10:00:00','3')");
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',9)");
    const char* const times[] = {"2026-12-01 09:00:00.1000", "2026-12-01 10:00:00.2000",
                                 "2026-12-01 11:00:00.3000"};
    for (int book = 1; book <= 3; ++book) {
        WQdb().execSql("insert into wq_bookinfo(store_no,id,name) values(:s,:b,'书')",
                       {{"s", kOwn}, {"b", book}});
        addStock(peer_->db(), kPeerStore, book, 3, 10, times[book - 1]);
        // Another store's rows of the numbers there, which the head's going leaves.
        addStock(peer_->db(), QStringLiteral("00003"), book, 3, 10, times[book - 1]);
    }
    recordCopies({1, 2, 3});
    EXPECT_EQ(exchange::StockDownloadStart(download(), "00002-3"), QString()) << "nothing came yet";
    exchange::TransStock(download(), "00002-3", "3");

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* start;
    };
    const Step steps[] = {
        {"as they came", [] {}, times[2]},
        {"a sale from the copy of 2", [this] { core::UpdateLibOn(WQdb(), kOwn, 2, 9, 1, "-", ""); },
         times[1]},
        {"a sale from the copy of 1", [this] { core::UpdateLibOn(WQdb(), kOwn, 1, 9, 1, "-", ""); },
         times[0]},
        {"the head's row of 1 gone",
         [this] { peer_->db().execSql("delete from wq_libup where store_no='00002' and book_id=1"); },
         times[1]},
        {"the head's row of 2 gone",
         [this] { peer_->db().execSql("delete from wq_libup where store_no='00002' and book_id=2"); },
         times[2]},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(exchange::StockDownloadStart(download(), "00002-3"), QString::fromLatin1(s.start));
    }
}

// The head's stock of a number this store holds a title of, no pass having decided whose: it comes
// into the copy warehouse only when the head's title is the same book (its ISBN), at or below the
// counter of its titles come down as well as above, with all titles or only those on orders coming
// down. Another book here is this store's own: named once with what differs, its stock untouched;
// each decision is recorded. A title recorded as this store's own whose ISBN is the head's again
// is the head's copy again: it takes the head's stock and its record says so. A third store's
// titles and stock of the numbers, written first, stay as they are.
TEST_F(StockExchangeTest, TheHeadsStockComesOnlyOntoTheSameBookOfItsNumber) {
    for (const char* orderBooks : {"0", "1"}) {
        SCOPED_TRACE(orderBooks);
        for (db::Connection* site : {&WQdb(), &peer_->db()}) {
            site->execSql("delete from wq_libup");
            site->execSql("delete from wq_bookinfo");
            for (int id : {5, 6})
                site->execSql(
                    "insert into wq_bookinfo(store_no,id,isbn,name) values('00005',:id,:i,'三店书')",
                    {{"id", id}, {"i", test::Ean13("9780", 5)}});
            addStock(*site, QStringLiteral("00005"), 5, 3, 1, "2026-12-01 09:00:00.0000");
        }
        WQdb().execSql("delete from wq_maxid where ctype like '%BOOK00002-%'");
        WQdb().execSql(
            "update or insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',9) matching (ctype)");
        WQdb().execSql(
            "update or insert into wq_maxid(ctype,max_id) values('BOOKINFO00002',10) matching (ctype)");
        peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00002',5,:i,'总店书5')",
                            {{"i", test::Ean13("9780", 5)}});
        peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00002',6,:i,'总店书6')",
                            {{"i", u' ' + test::Ean13("9780", 6)}});
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00001',5,:i,'本店书5')",
                       {{"i", test::Ean13("9770", 5)}});
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00001',6,:i,'总店书6')",
                       {{"i", test::Ean13("9780", 6)}});
        for (db::Connection* site : {&WQdb(), &peer_->db()})
            site->execSql("insert into wq_bookinfo(store_no,id,isbn,name) values(:s,7,:i,'书7')",
                          {{"s", site == &WQdb() ? kOwn : kPeerStore}, {"i", test::Ean13("9780", 7)}});
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values('KEPTBOOK00002-7',7)");
        addStock(WQdb(), kOwn, 5, 1, 7, "2026-12-01 09:00:00.0000");
        for (int id : {5, 6, 7})
            addStock(peer_->db(), kPeerStore, id, 3, 40, "2026-12-01 10:00:00.0000");
        const QString others = WQdb()
                                   .scalar("select list(store_no||book_id||'='||lib) from wq_libup where "
                                           "store_no='00005'")
                                   .toString();

        TransContext ctx = download();
        ctx.downOrderBook = QString::fromLatin1(orderBooks);
        for (int round = 1; round <= 2; ++round) {
            report_.clear();
            exchange::TransStock(ctx, "00002-3", "3");
            EXPECT_EQ(
                report_.count(
                    QStringLiteral("注意: 书目编号5本店是另一书目，对方的库存未下取（ISBN：本店“%1”，"
                                   "总店“%2”；书名：本店“本店书5”，总店“总店书5”；两边一致后按总店的为准）")
                        .arg(test::Ean13("9770", 5), test::Ean13("9780", 5))),
                1)
                << round << ' ' << report_.join('\n').toStdString();
        }
        EXPECT_EQ(
            WQdb()
                .scalar("select list(book_id||'/'||lib_no||'='||lib) from (select book_id,lib_no,lib from "
                        "wq_libup where store_no=:s order by 1,2)",
                        {{"s", kOwn}})
                .toString(),
            "5/1=7,6/9=40,7/9=40");
        EXPECT_EQ(WQdb()
                      .scalar("select list(ctype) from (select ctype from wq_maxid where ctype like "
                              "'%BOOK00002-%' order by ctype)")
                      .toString(),
                  "COPYBOOK00002-6,COPYBOOK00002-7,KEPTBOOK00002-5");
        EXPECT_EQ(WQdb()
                      .scalar("select list(store_no||book_id||'='||lib) from wq_libup where store_no='00005'")
                      .toString(),
                  others);
    }
}

// The head's stock comes down in batches that commit with the records of whose each title here is:
// a batch that fails leaves neither its stock nor a record of its decisions, and the next run
// decides and records them with its rows.
TEST_F(StockExchangeTest, AFailingStockBatchLeavesNoRecordOfWhoseItsTitlesAre) {
    WQdb().execSql("update or insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',9) matching (ctype)");
    WQdb().execSql(
        "update or insert into wq_maxid(ctype,max_id) values('BOOKINFO00002',10) matching (ctype)");
    peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00002',5,:i,'总店书5')",
                        {{"i", test::Ean13("9780", 5)}});
    peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00002',6,:i,'总店书6')",
                        {{"i", test::Ean13("9780", 6)}});
    WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00001',5,:i,'本店书5')",
                   {{"i", test::Ean13("9770", 5)}});
    WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00001',6,:i,'总店书6')",
                   {{"i", test::Ean13("9780", 6)}});
    addStock(peer_->db(), kPeerStore, 5, 3, 40, "2026-12-01 10:00:00.0000");
    addStock(peer_->db(), kPeerStore, 6, 3, 40, "2026-12-01 10:00:01.0000");
    addStock(peer_->db(), kPeerStore, 8, 3, 40, "2026-12-01 10:00:02.0000");
    // The batch's last row cannot be written here.
    WQdb().execSql("alter table wq_libup add constraint ck_no_eight check (book_id<>8)");
    const QString records = QStringLiteral("select list(ctype) from (select ctype from wq_maxid where ctype "
                                           "like '%BOOK00002-%' order by ctype)");
    const QString copies =
        QStringLiteral("select list(book_id||'='||lib) from (select book_id,lib from wq_libup where "
                       "store_no='00001' and lib_no=9 order by book_id)");

    EXPECT_ANY_THROW(exchange::TransStock(download(), "00002-3", "3"));
    EXPECT_EQ(WQdb().scalar(records).toString().toStdString(), "");
    EXPECT_EQ(WQdb().scalar(copies).toString().toStdString(), "");

    WQdb().execSql("alter table wq_libup drop constraint ck_no_eight");
    report_.clear();
    exchange::TransStock(download(), "00002-3", "3");
    EXPECT_EQ(report_.count(
                  QStringLiteral("注意: 书目编号5本店是另一书目，对方的库存未下取（ISBN：本店“%1”，总店“%2”；"
                                 "书名：本店“本店书5”，总店“总店书5”；两边一致后按总店的为准）")
                      .arg(test::Ean13("9770", 5), test::Ean13("9780", 5))),
              1)
        << report_.join('\n').toStdString();
    EXPECT_EQ(WQdb().scalar(records).toString().toStdString(), "COPYBOOK00002-6,KEPTBOOK00002-5");
    EXPECT_EQ(WQdb().scalar(copies).toString().toStdString(), "6=40,8=40");
}

// The head's title 7 here, no pass having decided whose, and the head's rename of it (its ISBN
// stays) still waiting for this store: the head's row as renamed is still the same book, so the
// number is decided as the change pass decides it, in both download modes and whatever the counter
// of the head's titles come down: the head's copy, recorded so, and its stock comes.
TEST_F(StockExchangeTest, TheHeadsStockOfATitleCorrectedSinceComesAsTheChangeIsDecided) {
    peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00002',7,:i,'总店书7改')",
                        {{"i", test::Ean13("9780", 7)}});
    peer_->db().execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag) "
                        "values(:s,7,0,'0','0')",
                        {{"s", kOwn}});
    addStock(peer_->db(), kPeerStore, 7, 3, 40, "2026-12-01 10:00:00.0000");
    WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00001',7,:i,'总店书7')",
                   {{"i", test::Ean13("9780", 7)}});
    WQdb().execSql("update or insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',9) matching (ctype)");
    WQdb().execSql(
        "update or insert into wq_maxid(ctype,max_id) values('BOOKINFO00002',10) matching (ctype)");
    for (const auto& [orderBooks, stock, named, records] :
         {std::tuple{"0", "7/9=40", "", "COPYBOOK00002-7"},
          std::tuple{"1", "7/9=40", "", "COPYBOOK00002-7"}}) {
        SCOPED_TRACE(orderBooks);
        WQdb().execSql("delete from wq_libup");
        WQdb().execSql("delete from wq_maxid where ctype like '%BOOK00002-%'");
        TransContext ctx = download();
        ctx.downOrderBook = QString::fromLatin1(orderBooks);
        report_.clear();
        exchange::TransStock(ctx, "00002-3", "3");
        EXPECT_EQ(report_.filter("注意").join('\n').toStdString(), named);
        EXPECT_EQ(WQdb()
                      .scalar("select coalesce(list(book_id||'/'||lib_no||'='||lib),'') from wq_libup where "
                              "store_no=:s",
                              {{"s", kOwn}})
                      .toString()
                      .toStdString(),
                  stock);
        EXPECT_EQ(WQdb()
                      .scalar("select coalesce(list(ctype),'') from wq_maxid where ctype like '%BOOK00002-%'")
                      .toString()
                      .toStdString(),
                  records);
    }
}

// A title kept here as this store's own after the head deleted its own: the head holds no stock of
// the number any more, so its warehouse here shows none, with all titles or only those on orders
// coming down; nor of a kept number the head still holds as another book (5). A kept number whose
// card agrees with the head's again (8 and 9, their ISBN in another form; 10, without an ISBN at either
// site, by its name, publisher and price) is the head's copy: it takes the head's card and its figure, one
// older than the download reads from at once (8), a newer one with the download, which reads all it read
// before (9), none where the head holds none (10). This store's own warehouses, a row of that warehouse
// holding this store's own figure, the copy of another of the head's warehouses, and another store's rows of
// the number, written first, stay as they are; a copy takes the head's figure as before.
TEST_F(StockExchangeTest, TheHeadsStockOfATitleItNoLongerHoldsIsClearedHere) {
    for (const char* orderBooks : {"0", "1"}) {
        SCOPED_TRACE(orderBooks);
        for (db::Connection* site : {&WQdb(), &peer_->db()}) {
            site->execSql("delete from wq_libup");
            site->execSql("delete from wq_bookinfo");
        }
        WQdb().execSql("delete from wq_maxid where ctype like '%BOOK00002-%' or ctype like 'LIBUP%'");
        for (db::Connection* site : {&WQdb(), &peer_->db()})
            for (int id : {4, 8, 10})
                site->execSql("insert into wq_bookinfo(store_no,id,isbn,name,price) values('00005',:id,:i,"
                              "'三店书4',99)",
                              {{"id", id}, {"i", test::Ean13("9780", 4)}});
        addStock(WQdb(), QStringLiteral("00005"), 4, 9, 33, "2026-12-01 09:00:00.0000", "3");
        addStock(peer_->db(), QStringLiteral("00005"), 10, 3, 66, "2026-12-01 08:30:00.0000");
        addStock(WQdb(), QStringLiteral("00005"), 10, 9, 44, "2026-12-01 07:00:00.0000", "3");
        addStock(WQdb(), QStringLiteral("00005"), 8, 9, 22, "2026-12-01 07:00:00.0000", "3");
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',9)");
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00006-1',8)");
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-4',7)");
        for (const auto& [id, name] : {std::pair{4, "本店书4"}, std::pair{5, "本店书5"},
                                       std::pair{6, "总店书6"}, std::pair{7, "本店书7"}})
            WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00001',:id,:i,:n)",
                           {{"id", id}, {"i", test::Ean13("9780", id)}, {"n", QString::fromUtf8(name)}});
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,price) values('00001',8,'7-5366-0001-1',"
            "'总店书8',20)");
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,price) values('00001',9,'9787536600027',"
            "'本店书9',20)");
        // No ISBN at either site, one name, publisher and price: the head's book.
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,publish,price) "
                       "values('00001',10,'','笔记本','文具社',8)");
        for (int id : {4, 5, 7, 8, 9, 10})
            WQdb().execSql("insert into wq_maxid(ctype,max_id) values(:c,:id)",
                           {{"c", QStringLiteral("KEPTBOOK00002-%1").arg(id)}, {"id", id}});
        recordCopies({6});
        addStock(WQdb(), kOwn, 4, 9, 97, "2026-12-01 09:00:00.0000", "3");
        addStock(WQdb(), kOwn, 4, 1, 12, "2026-12-01 09:00:00.0000", "2");
        addStock(WQdb(), kOwn, 4, 8, 21, "2026-12-01 09:00:00.0000", "3");
        addStock(WQdb(), kOwn, 5, 9, 30, "2026-12-01 09:00:00.0000", "3");
        addStock(WQdb(), kOwn, 6, 9, 20, "2026-12-01 09:00:00.0000", "3");
        addStock(WQdb(), kOwn, 7, 9, 15, "2026-12-01 09:00:00.0000", "0");
        peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00002',5,:i,'总店书5')",
                            {{"i", test::Ean13("9789", 5)}});
        peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00002',6,:i,'总店书6')",
                            {{"i", test::Ean13("9780", 6)}});
        addStock(peer_->db(), kPeerStore, 6, 3, 40, "2026-12-01 10:00:00.0000");
        addStock(peer_->db(), kPeerStore, 5, 3, 44, "2026-12-01 10:00:00.0000");
        addStock(WQdb(), kOwn, 8, 9, 25, "2026-12-01 07:00:00.0000", "3");
        peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price) values('00002',8,"
                            "'9787536600010','总店书8改',25)");
        addStock(peer_->db(), kPeerStore, 8, 3, 35, "2026-12-01 08:00:00.0000");
        addStock(WQdb(), kOwn, 9, 9, 11, "2026-12-01 07:00:00.0000", "3");
        peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price) values('00002',9,"
                            "'7-5366-0002-X','总店书9',25)");
        addStock(peer_->db(), kPeerStore, 9, 3, 45, "2026-12-01 11:00:00.0000");
        addStock(WQdb(), kOwn, 10, 9, 12, "2026-12-01 07:00:00.0000", "3");
        addStock(WQdb(), kOwn, 10, 7, 5, "2026-12-01 07:00:00.0000", "0");
        peer_->db().execSql("insert into wq_bookinfo(store_no,id,name,publish,price) "
                            "values('00002',10,' 笔记本','文具社',8)");
        peer_->db().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price) values('00007',8,:i,"
                            "'七店书8',77)",
                            {{"i", test::Ean13("9780", 4)}});
        // Each copy here kept the time it came with: the download reads on from 09:00.
        WQdb().execSql("update wq_libup set trans_time=sts_time where store_no='00001' and trans_flag='3'");

        TransContext ctx = download();
        ctx.downOrderBook = QString::fromLatin1(orderBooks);
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            exchange::TransStock(ctx, "00002-3", "3");
            EXPECT_EQ(
                WQdb()
                    .scalar("select list(store_no||':'||book_id||'/'||lib_no||'='||lib||trans_flag) from "
                            "(select * from wq_libup order by store_no,book_id,lib_no)")
                    .toString()
                    .toStdString(),
                "00001:4/1=122,00001:4/8=213,00001:4/9=03,00001:5/9=03,00001:6/9=403,00001:7/9=150,"
                "00001:8/9=353,00001:9/9=453,00001:10/7=50,00001:10/9=03,00005:4/9=333,"
                "00005:8/9=223,00005:10/9=443");
            EXPECT_EQ(WQdb()
                          .scalar("select name||' '||cast(price as integer) from wq_bookinfo where "
                                  "store_no='00001' and id=8")
                          .toString()
                          .toStdString(),
                      "总店书8改 25");
            EXPECT_EQ(WQdb()
                          .scalar("select list(ctype) from (select ctype from wq_maxid where ctype like "
                                  "'%BOOK00002-%' order by ctype)")
                          .toString()
                          .toStdString(),
                      "COPYBOOK00002-10,COPYBOOK00002-6,COPYBOOK00002-8,COPYBOOK00002-9,KEPTBOOK00002-4,"
                      "KEPTBOOK00002-5,KEPTBOOK00002-7");
        }
    }
}

// Only a number recorded as this store's own against this head has the head's figure cleared when
// the head holds no title of it. Records of other kinds naming the same numbers leave the figure as
// it came until a pass decides the number: a copy whose deletion has not come down yet (the
// deletion takes it with its rows), a partner kept under the number, another head's kept title.
// Another store's rows of the kept number, written first, stay.
TEST_F(StockExchangeTest, TheHeadsFigureIsClearedOnlyForANumberKeptAgainstThisHead) {
    WQdb().execSql("insert into wq_maxid(ctype,max_id) values('LIBUP00002-3',9)");
    addStock(WQdb(), QStringLiteral("00005"), 4, 9, 33, "2026-12-01 09:00:00.0000", "3");
    for (const auto& [record, id] :
         {std::pair{"KEPTBOOK00002-4", 4}, std::pair{"COPYBOOK00002-8", 8},
          std::pair{"KEPTCLIENT00002-10", 10}, std::pair{"KEPTBOOK00007-11", 11}}) {
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values(:c,:id)",
                       {{"c", QString::fromLatin1(record)}, {"id", id}});
        WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name) values('00001',:id,:i,'书')",
                       {{"id", id}, {"i", test::Ean13("9780", id)}});
        addStock(WQdb(), kOwn, id, 9, 20 + id, "2026-12-01 09:00:00.0000", "3");
    }
    exchange::TransStock(download(), "00002-3", "3");
    EXPECT_EQ(WQdb()
                  .scalar("select list(store_no||':'||book_id||'/'||lib_no||'='||lib||trans_flag) from "
                          "(select * from wq_libup order by store_no,book_id,lib_no)")
                  .toString()
                  .toStdString(),
              "00001:4/9=03,00001:8/9=283,00001:10/9=303,00001:11/9=313,00005:4/9=333");
}
