#include "exchange/BookExchange.h"
#include "core/RunState.h"
#include "exchange/Fm_NetTrans.h"
#include "support/DbFixture.h"
#include "support/PeerSite.h"
#include "support/TestIsbn.h"

using exchange::BookOptions;
using exchange::TransContext;

namespace {

const QString kOwn = QStringLiteral("00001");
const QString kCentre = QStringLiteral("00009");

class BookExchangeTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        core::G().Gs_StoreNo = kOwn;
        core::G().Gi_LibNo = 1;
        peer_ = test::PeerSite::Firebird(tempPath("centre.fdb"), kCentre);
        options_.centreNo = kCentre;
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
        options_.download = true;
        return ctx;
    }
    // A title, its ISBN by its number: this store's own books (named 本店…) are other editions than
    // the head's of their number.
    static void addTitle(db::Connection& c, const QString& store, int id, const QString& name, double price,
                         const QString& flag,
                         const QString& time = QStringLiteral("2026-12-01 10:00:00.1234")) {
        c.execSql(
            QStringLiteral("insert into wq_bookinfo(store_no,id,isbn,name,author,publish,price,in_price,"
                           "discount,in_discount,trans_flag,sts_time) values(:s,:id,:isbn,:n,:a,:p,:pr,:ip,1,"
                           "0.6,:f,cast(cast(:t as varchar(24)) as timestamp))"),
            {{"s", store},
             {"id", id},
             {"isbn", isbnOf(store, id, name)},
             {"n", name},
             {"a", QStringLiteral("作者\\一")},
             {"p", QStringLiteral("人民'社")},
             {"pr", price},
             {"ip", price / 2},
             {"f", flag},
             {"t", time}});
    }
    // Valid codes: this store's own books (named 本店…) another edition than the head's of the number.
    static QString isbnOf(const QString&, int id, const QString& name) {
        return test::Ean13(name.startsWith(u"本店") ? QStringLiteral("977") : QStringLiteral("978"), id);
    }
    // "ISBN：本店“…”，总店“…”" of a number whose title here is this store's own book.
    static QString ownIsbns(int id) {
        return QStringLiteral("ISBN：本店“%1”，总店“%2”").arg(test::Ean13("977", id), test::Ean13("978", id));
    }
    static QVariant value(db::Connection& c, const QString& sql, const QVariantMap& p = {}) {
        return c.scalar(sql, p);
    }
    static void setMark(db::Connection& c, const QString& name, int v) {
        if (c.execSql("update wq_maxid set max_id=:v where ctype=:c", {{"v", v}, {"c", name}}) == 0)
            c.execSql("insert into wq_maxid(ctype,max_id) values(:c,:v)", {{"v", v}, {"c", name}});
    }
    static void queue(db::Connection& c, int book, const QString& kind, int repl, const QString& time) {
        c.execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                  "values(:s,:b,:r,:k,'0',cast(cast(:t as varchar(24)) as timestamp))",
                  {{"s", kOwn}, {"b", book}, {"r", repl}, {"k", kind}, {"t", time}});
    }

    std::unique_ptr<test::PeerSite> peer_;
    BookOptions options_;
    QStringList report_;
};

} // namespace

TEST_F(BookExchangeTest, NewTitlesGoUpWithTheirValuesAndAreFlagged) {
    addTitle(WQdb(), kOwn, 1, QStringLiteral("红'楼\"梦"), 30, "0");
    addTitle(WQdb(), kOwn, 2, QStringLiteral("西游记"), 40, "0");
    addTitle(WQdb(), kOwn, 3, QStringLiteral("水浒"), 50, "2");
    exchange::TransBookInfo(upload(), options_, kOwn, "0");

    EXPECT_EQ(report_, QStringList{"书目信息表上传新增记录： 2 条"});
    EXPECT_EQ(value(peer_->db(), "select name from wq_bookinfo where id=1").toString(), "红楼梦");
    EXPECT_EQ(value(peer_->db(), "select publish from wq_bookinfo where id=1").toString(), "人民'社");
    EXPECT_EQ(value(peer_->db(), "select author from wq_bookinfo where id=2").toString(), "作者\\一")
        << "the author loses its quotes; a backslash is no quote";
    EXPECT_EQ(value(peer_->db(), "select trans_flag||store_no from wq_bookinfo where id=2").toString(),
              "000001");
    EXPECT_EQ(
        value(peer_->db(), "select cast(sts_time as varchar(24)) from wq_bookinfo where id=2").toString(),
        "2026-12-01 10:00:00.1234");
    EXPECT_EQ(
        value(WQdb(), "select list(trans_flag,'') from (select trans_flag from wq_bookinfo order by id)")
            .toString(),
        "112");

    report_.clear();
    exchange::TransBookInfo(upload(), options_, kOwn, "0");
    EXPECT_TRUE(report_.isEmpty()) << "nothing left to send writes no line";
}

TEST_F(BookExchangeTest, TitleEditedDuringItsUploadGoesAgainAsAChange) {
    addTitle(WQdb(), kOwn, 1, QStringLiteral("甲"), 30, "0");
    TransContext ctx = upload();
    ctx.rowWritten = [this] {
        WQdb().execSql("update wq_bookinfo set name='乙',sts_time=current_timestamp where id=1");
    };
    exchange::TransBookInfo(ctx, options_, kOwn, "0");
    EXPECT_EQ(value(WQdb(), "select trans_flag from wq_bookinfo where id=1").toString(), "2");

    exchange::TransBookInfo(upload(), options_, kOwn, "2");
    EXPECT_EQ(value(peer_->db(), "select name||trans_flag from wq_bookinfo where id=1").toString(), "乙2");
    EXPECT_EQ(value(WQdb(), "select trans_flag from wq_bookinfo where id=1").toString(), "1");
}

TEST_F(BookExchangeTest, PriceChangeUpdatesOnlyThePrice) {
    addTitle(peer_->db(), kOwn, 1, QStringLiteral("甲"), 30, "0");
    addTitle(WQdb(), kOwn, 1, QStringLiteral("改名"), 35.5, "3");
    exchange::TransBookInfo(upload(), options_, kOwn, "3");
    EXPECT_EQ(value(peer_->db(), "select name from wq_bookinfo where id=1").toString(), "甲");
    EXPECT_DOUBLE_EQ(value(peer_->db(), "select price from wq_bookinfo where id=1").toDouble(), 35.5);
    EXPECT_EQ(report_, QStringList{"书目单价信息表修改记录： 1 条"});
}

TEST_F(BookExchangeTest, NewTitleFiledUnderTheHeadStoreGetsAZeroStockRowThere) {
    options_.upBookSToC = "1";
    options_.useThirdPlatform = "0";
    addTitle(WQdb(), kOwn, 7, QStringLiteral("甲"), 30, "0");
    exchange::TransBookInfo(upload(), options_, kOwn, "0");
    EXPECT_EQ(
        value(peer_->db(), "select count(*) from wq_bookinfo where store_no=:s and id=7", {{"s", kCentre}})
            .toInt(),
        1);
    EXPECT_EQ(
        value(peer_->db(),
              "select count(*) from wq_libup where store_no=:s and book_id=7 and lib_no=1 and lib=0 and "
              "trans_flag='1' and sts_time<dateadd(-179 day to current_timestamp)",
              {{"s", kCentre}})
            .toInt(),
        1);
}

TEST_F(BookExchangeTest, NewTitlesComeDownFromTheMarkWithAZeroStockRow) {
    for (int id = 1; id <= 4; ++id)
        addTitle(peer_->db(), kCentre, id, QStringLiteral("书%1").arg(id), 20 + id, "1");
    peer_->db().execSql("update wq_maxid set max_id=4 where ctype='BOOKINFO'");
    TransContext ctx = download();

    exchange::TransBookInfo(ctx, options_, kCentre, "1");
    EXPECT_TRUE(report_.isEmpty()) << "no mark: nothing comes";

    setMark(WQdb(), "BOOKINFO" + kCentre, 1);
    setMark(WQdb(), "BOOKMAX" + kCentre, 3);
    options_.downBookInDisc = "0";
    options_.downBookInPrice = "0";
    exchange::TransBookInfo(ctx, options_, kCentre, "1");
    EXPECT_EQ(report_, QStringList{"书目信息表下传新增记录： 2 条"});
    EXPECT_EQ(value(WQdb(), "select list(id) from (select id from wq_bookinfo where store_no=:s order by id)",
                    {{"s", kOwn}})
                  .toString(),
              "2,3");
    EXPECT_EQ(
        value(WQdb(), "select max_id from wq_maxid where ctype=:c", {{"c", "BOOKINFO" + kCentre}}).toInt(),
        3);
    EXPECT_DOUBLE_EQ(value(WQdb(), "select in_discount from wq_bookinfo where id=2").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(value(WQdb(), "select in_price from wq_bookinfo where id=2").toDouble(), 22.0);
    EXPECT_EQ(value(WQdb(), "select trans_flag from wq_bookinfo where id=3").toString(), "1");
    EXPECT_EQ(
        value(WQdb(), "select count(*) from wq_libup where store_no=:s and lib=0 and lib_no=1", {{"s", kOwn}})
            .toInt(),
        2);
}

TEST_F(BookExchangeTest, FailingTitleStopsTheRunAndLeavesItsBatchForTheNextRun) {
    for (int id = 1; id <= 3; ++id)
        addTitle(peer_->db(), kCentre, id, QStringLiteral("书%1").arg(id), 20, "1");
    peer_->db().execSql("update wq_maxid set max_id=3 where ctype='BOOKINFO'");
    // Title 3 cannot be written here.
    WQdb().execSql("alter table wq_bookinfo add constraint ck_no_three check (id<>3)");
    setMark(WQdb(), "BOOKINFO" + kCentre, 0);
    TransContext ctx = download();
    ctx.rowsPerCommit = 1;
    EXPECT_THROW(exchange::TransBookInfo(ctx, options_, kCentre, "1"), exchange::TransAbort);
    EXPECT_EQ(report_.value(0), "下取书目有错,注意重传!");
    EXPECT_EQ(report_.value(1), "书目编号:3");
    EXPECT_EQ(
        value(WQdb(), "select max_id from wq_maxid where ctype=:c", {{"c", "BOOKINFO" + kCentre}}).toInt(),
        2);
    EXPECT_EQ(value(WQdb(), "select count(*) from wq_libup where book_id=3").toInt(), 0)
        << "the failing title left nothing behind";

    WQdb().execSql("alter table wq_bookinfo drop constraint ck_no_three");
    report_.clear();
    exchange::TransBookInfo(ctx, options_, kCentre, "1");
    EXPECT_EQ(report_, QStringList{"书目信息表下传新增记录： 1 条"});
    EXPECT_EQ(value(WQdb(), "select count(*) from wq_libup where book_id in (1,2,3)").toInt(), 3);
}

TEST_F(BookExchangeTest, QueuedChangesDeletionsAndMergesApplyHere) {
    addTitle(WQdb(), kOwn, 1, QStringLiteral("旧名"), 10, "1");
    addTitle(WQdb(), kOwn, 2, QStringLiteral("删去"), 10, "1");
    addTitle(WQdb(), kOwn, 3, QStringLiteral("并入者"), 10, "1");
    addTitle(WQdb(), kOwn, 4, QStringLiteral("目标"), 10, "1");
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,2,1,5,'0')",
                   {{"s", kOwn}});
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,3,2,6,'0')",
                   {{"s", kOwn}});
    WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,4,2,1,'0')",
                   {{"s", kOwn}});
    WQdb().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name) values(:s,'S1',1,3,'x')",
        {{"s", kOwn}});
    addTitle(peer_->db(), kCentre, 1, QStringLiteral("新'名"), 12, "1");
    // This store's titles of those numbers came down as the head's copies, recorded so.
    for (int id = 1; id <= 6; ++id)
        setMark(WQdb(), QStringLiteral("COPYBOOK%1-%2").arg(kCentre).arg(id), id);
    // The head store's deletion of title 4 for another branch, queued first, is not for this one.
    peer_->db().execSql("insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
                        "values('00002',4,0,'1','0',cast('2026-12-01 09:00:00' as timestamp))");
    queue(peer_->db(), 1, "0", 0, "2026-12-01 10:00:00.1000");
    queue(peer_->db(), 2, "1", 0, "2026-12-01 10:00:00.2000");
    queue(peer_->db(), 3, "4", 4, "2026-12-01 10:00:00.3000");
    queue(peer_->db(), 5, "4", 6, "2026-12-01 10:00:00.4000"); // replacement 6 not here yet
    options_.downBookInPrice = "0";
    TransContext ctx = download();
    for (const char* mode : {"4", "6", "7"})
        exchange::TransBookInfo(ctx, options_, kCentre, mode);

    EXPECT_EQ(report_, QStringList({"书目信息表下传修改记录： 1 条", "书目信息表下传删除记录： 1 条",
                                    "书目信息表下传合并记录： 1 条"}));
    EXPECT_EQ(value(WQdb(), "select name from wq_bookinfo where id=1").toString(), "新名");
    EXPECT_DOUBLE_EQ(value(WQdb(), "select in_price from wq_bookinfo where id=1").toDouble(), 5.0)
        << "the purchase price stays local";
    EXPECT_EQ(value(WQdb(), "select count(*) from wq_bookinfo where id in (2,3)").toInt(), 0);
    EXPECT_EQ(value(WQdb(), "select count(*) from wq_libup where book_id in (2,3)").toInt(), 0);
    EXPECT_EQ(value(WQdb(), "select lib from wq_libup where book_id=4 and lib_no=2").toInt(), 7);
    EXPECT_EQ(value(WQdb(), "select book_id||book_name from wq_sellmemo where order_no='S1'").toString(),
              "4目标");
    EXPECT_EQ(value(peer_->db(),
                    "select list(trans_flag,'') from (select trans_flag from jx_uptbooklist order by "
                    "sts_time)")
                  .toString(),
              "01110")
        << "the merge whose replacement is missing waits";

    addTitle(WQdb(), kOwn, 5, QStringLiteral("后到"), 10, "1");
    addTitle(WQdb(), kOwn, 6, QStringLiteral("替代"), 10, "1");
    report_.clear();
    exchange::TransBookInfo(ctx, options_, kCentre, "7");
    EXPECT_EQ(report_, QStringList{"书目信息表下传合并记录： 1 条"});
    EXPECT_EQ(value(WQdb(), "select count(*) from wq_bookinfo where id=5").toInt(), 0);
}

TEST_F(BookExchangeTest, OrderBooksComeOnceAndNameTheNewestOrder) {
    setMark(WQdb(), "CLIENTR" + kCentre, 8);
    EXPECT_EQ(exchange::DownloadOrderBooks(download(), options_, QStringLiteral("00008")), QString());
    addTitle(peer_->db(), kCentre, 1, QStringLiteral("甲"), 10, "1");
    addTitle(peer_->db(), kCentre, 2, QStringLiteral("乙"), 10, "1");
    for (const auto& [no, date] :
         {std::pair{"D1", "2026-12-01 09:00:00.1000"}, {"S2", "2026-12-02 09:00:00.1234"}})
        peer_->db().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,trans_flag,order_date) "
                            "values(:s,:o,8,:k,'0',cast(cast(:t as varchar(24)) as timestamp))",
                            {{"s", kCentre}, {"o", no}, {"k", QString(no).left(1)}, {"t", date}});
    int seq = 0;
    for (const auto& [no, book] : {std::pair{"D1", 1}, {"D1", 2}, {"S2", 1}, {"S2", 9}})
        peer_->db().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id) values(:s,:o,:q,:b)",
                            {{"s", kCentre}, {"o", no}, {"q", ++seq}, {"b", book}});

    EXPECT_EQ(exchange::DownloadOrderBooks(download(), options_, kCentre), "2026-12-02 09:00:00.1234");
    EXPECT_EQ(report_,
              QStringList({"注意:分发下取书目,没有此书目,书目编号:9", "书目信息表下传新增记录： 2 条"}));
    report_.clear();
    exchange::DownloadOrderBooks(download(), options_, kCentre);
    EXPECT_EQ(value(WQdb(), "select count(*) from wq_bookinfo").toInt(), 2)
        << "a repeated run inserts nothing";
    EXPECT_FALSE(report_.contains("书目信息表下传新增记录： 2 条"));
}

TEST_F(BookExchangeTest, IdCountersGoToTheOtherSiteNeverLower) {
    WQdb().execSql("update wq_maxid set max_id=50 where ctype='BOOKINFO'");
    WQdb().execSql("update wq_maxid set max_id=1 where ctype='CLIENT'");
    peer_->db().execSql("update wq_maxid set max_id=7 where ctype='CLIENT'");
    exchange::UploadIdCounters(upload());
    EXPECT_EQ(value(peer_->db(), "select max_id from wq_maxid where ctype='BOOKINFO'").toInt(), 50);
    EXPECT_EQ(value(peer_->db(), "select max_id from wq_maxid where ctype='CLIENT'").toInt(), 7);
}

// This store's own title of a number the head's orders name is another book: it stays, and the
// clash is named once however many lines name it. A third store's title of that number, written
// first, neither hides the clash nor changes.
TEST_F(BookExchangeTest, OrderBooksNameATitleOfThisStoresOwnNumberOnce) {
    setMark(WQdb(), "CLIENTR" + kCentre, 8);
    addTitle(WQdb(), QStringLiteral("00005"), 3, QStringLiteral("丙"), 10, "1");
    addTitle(WQdb(), kOwn, 3, QStringLiteral("本店书"), 10, "0");
    addTitle(peer_->db(), kCentre, 3, QStringLiteral("丙"), 10, "1");
    int seq = 0;
    for (const char* no : {"D1", "S2"}) {
        peer_->db().execSql(
            "insert into wq_sell(store_no,order_no,client_id,ctype,trans_flag,order_date) "
            "values(:s,:o,8,:k,'0',current_timestamp)",
            {{"s", kCentre}, {"o", QString::fromLatin1(no)}, {"k", QString::fromLatin1(no).left(1)}});
        peer_->db().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id) values(:s,:o,:q,3)",
                            {{"s", kCentre}, {"o", QString::fromLatin1(no)}, {"q", ++seq}});
    }
    exchange::DownloadOrderBooks(download(), options_, kCentre);
    EXPECT_EQ(report_, QStringList{"注意: 书目编号3本店已有“本店书”，总店的“丙”未下取（" + ownIsbns(3) +
                                   "；书名：本店“本店书”，总店“丙”；两边一致后按总店的为准）"});
    EXPECT_EQ(value(WQdb(),
                    "select list(store_no||name) from (select store_no,name from wq_bookinfo order by "
                    "store_no)")
                  .toString(),
              "00001本店书,00005丙");
}

// A title here of a number no pass decided is the head's copy where it is the head's book: where
// both sites have an ISBN, by the ISBN in any of the forms it is stored in; where either has none, by
// the name (trimmed, case aside). Otherwise it is this store's own, named with the field the clerk
// can make agree. A copy takes the head's correction, this store's own book does not.
TEST_F(BookExchangeTest, ATitleHereIsTheHeadsWhereItsIsbnIsTheHeads) {
    struct Case {
        const char* what;
        const char* isbnHere;
        const char* nameHere;
        const char* isbnThere;
        const char* nameThere;
        const char* named;              // what the clash adds to its message; empty: the head's copy
        const char* setThere = nullptr; // more of the head's card (a set clause), or none
        bool weak = false;              // the head's copy on name, publisher and price alone: said so
        const char* setHere = nullptr;  // more of this store's card (a set clause), or none
    };
    const Case cases[] = {
        {"the same book", "9787536600010", "丙", "9787536600010", "丙", ""},
        {"another name of one ISBN", "9787536600010", "本店书", " 9787536600010", "丙", ""},
        {"the hyphenated ISBN-10 of the head's EAN-13", "7-5366-0001-1", "丙", "9787536600010", "丙", ""},
        {"the EAN-13 of the head's ISBN-10", "978-7-5366-0001-0", "本店书", "7536600011", "丙", ""},
        {"the same EAN that is no ISBN", "6901234567892", "本店书", "6901234567892", "丙", ""},
        {"another edition of one name", "9787536600027", "丙", "9787536600010", "丙",
         "（ISBN：本店“9787536600027”，总店“9787536600010”；两边一致后按总店的为准）"},
        {"another ISBN-10 of one publisher", "753660002X", "丙", "9787536600010", "丙",
         "（ISBN：本店“753660002X”，总店“9787536600010”；两边一致后按总店的为准）"},
        {"another price and publisher of one ISBN", "9787536600010", "丙", "9787536600010", "丙", "",
         "price=8,publish='乙社'"},
        {"no ISBN at either site", "", "丙", "", "丙", "", nullptr, true},
        {"no ISBN at either site, the name in other case and spaces", "", " Notebook ", "", "NOTEBOOK", "",
         nullptr, true},
        {"no ISBN at either site, another price", "", "丙", "", "丙",
         "（单价：本店“10.00”，总店“8.00”；两边一致后按总店的为准）", "price=8"},
        {"no ISBN at either site, another publisher", "", "丙", "", "丙",
         "（出版社：本店“人民社”，总店“乙社”；两边一致后按总店的为准）", "publish='乙社'"},
        {"no ISBN and no publisher at either site", "", "丙", "", "丙",
         "（出版社：两边都空；两边一致后按总店的为准）", "publish=null", false, "publish=''"},
        {"no ISBN at either site, the publisher at the head only", "", "丙", "", "丙",
         "（出版社：本店“”，总店“人民社”；两边一致后按总店的为准）", nullptr, false, "publish=null"},
        {"no ISBN at either site, no price at either", "", "丙", "", "丙",
         "（单价：两边都空；两边一致后按总店的为准）", "price=null", false, "price=null"},
        {"no ISBN here", "", "丙", "9787536600010", "丙",
         "（ISBN：本店“”，总店“9787536600010”；两边一致后按总店的为准）"},
        {"no ISBN there, the name in other case and spaces", "9787536600010", " Notebook ", "", "NOTEBOOK",
         "（ISBN：本店“9787536600010”，总店“”；两边一致后按总店的为准）"},
        {"no ISBN at either site, another name", "", "本店书", "", "丙",
         "（书名：本店“本店书”，总店“丙”；两边一致后按总店的为准）"},
        {"no ISBN here, another name", "", "本店书", "9787536600010", "丙",
         "（ISBN：本店“”，总店“9787536600010”；书名：本店“本店书”，总店“丙”；两边一致后按总店的为准）"},
        // A text in the ISBN field that is no ISBN names no book, however alike at both sites.
        {"one text that is no ISBN at both sites", "0", "本店书", "0", "丙",
         "（书名：本店“本店书”，总店“丙”；两边一致后按总店的为准）"},
        {"one word that is no ISBN at both sites", "无", "本店书", "无", "丙",
         "（书名：本店“本店书”，总店“丙”；两边一致后按总店的为准）"},
        {"one digit at both sites", "1", "本店书", "1", "丙",
         "（书名：本店“本店书”，总店“丙”；两边一致后按总店的为准）"},
        {"one EAN-13 with a wrong check digit at both sites", "9787536600011", "本店书", "9787536600011",
         "丙", "（书名：本店“本店书”，总店“丙”；两边一致后按总店的为准）"},
        {"one ISBN-10 with a wrong check digit at both sites", "7-5366-0001-2", "本店书", "7536600012", "丙",
         "（书名：本店“本店书”，总店“丙”；两边一致后按总店的为准）"},
        {"a code with a wrong check digit here, its ISBN there", "9787536600011", "丙", "9787536600010", "丙",
         "（ISBN：本店“”，总店“9787536600010”；两边一致后按总店的为准）"},
        {"one text that is no ISBN, name, publisher and price alike", "0", "丙", "0", "丙", "", nullptr,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool kept = *c.named != 0;
        WQdb().execSql("delete from wq_bookinfo where id=3");
        WQdb().execSql("delete from wq_maxid where ctype like '%BOOK00009-%'");
        peer_->db().execSql("delete from wq_bookinfo where id=3");
        addTitle(peer_->db(), kCentre, 3, QString::fromUtf8(c.nameThere), 10, "1");
        peer_->db().execSql("update wq_bookinfo set isbn=:i where id=3",
                            {{"i", QString::fromUtf8(c.isbnThere)}});
        if (c.setThere)
            peer_->db().execSql(
                QStringLiteral("update wq_bookinfo set %1 where id=3").arg(QString::fromUtf8(c.setThere)));
        addTitle(WQdb(), kOwn, 3, QString::fromUtf8(c.nameHere), 10, "0");
        WQdb().execSql("update wq_bookinfo set isbn=:i where id=3", {{"i", QString::fromUtf8(c.isbnHere)}});
        if (c.setHere)
            WQdb().execSql(
                QStringLiteral("update wq_bookinfo set %1 where id=3").arg(QString::fromUtf8(c.setHere)));
        setMark(WQdb(), "BOOKINFO" + kCentre, 2);
        report_.clear();
        TransContext ctx = download();
        exchange::TransBookInfo(ctx, options_, kCentre, "1");
        EXPECT_EQ(report_,
                  kept ? QStringList{QStringLiteral("注意: 书目编号3本店已有“%1”，总店的“%2”未下取%3")
                                         .arg(QString::fromUtf8(c.nameHere).trimmed(),
                                              QString::fromUtf8(c.nameThere), QString::fromUtf8(c.named))}
                  : c.weak ? QStringList{QStringLiteral(
                                 "注意: 书目编号3两边都没有ISBN，书名、出版社、单价相同，按总店的为准")}
                           : QStringList{});
        EXPECT_EQ(value(WQdb(), "select name from wq_bookinfo where id=3").toString(),
                  QString::fromUtf8(c.nameHere));

        // The head corrects its title: a copy takes the correction, this store's own book does not.
        peer_->db().execSql("update wq_bookinfo set name='丙改' where id=3");
        queue(peer_->db(), 3, "0", 0, "2026-12-01 10:00:00.1000");
        report_.clear();
        exchange::TransBookInfo(ctx, options_, kCentre, "4");
        EXPECT_EQ(value(WQdb(), "select name from wq_bookinfo where id=3").toString(),
                  kept ? QString::fromUtf8(c.nameHere) : QStringLiteral("丙改"));
        peer_->db().execSql("delete from jx_uptbooklist");
    }
}

// With only the titles on orders coming down there is no counter of the head's titles: a title here
// of a head number no pass decided is this store's own unless it is the head's book. The head's
// correction, deletion and merge of its title of the number, met first by the change passes, leave
// this store's own book and its stock alone, each named; a copy that came down with an order takes
// the head's correction. A third store's titles of the numbers, written first, stay as they are.
TEST_F(BookExchangeTest, InOrderBookModeTheHeadsChangesLeaveTheOwnBookOfTheirNumber) {
    struct Case {
        const char* queueKind;
        const char* mode;
        QString named;
    };
    const Case cases[] = {
        {"0", "4",
         "注意: 书目编号5本店已有“本店书5”，总店的“总店书5改”未下取（" + ownIsbns(5) +
             "；书名：本店“本店书5”，总店“总店书5改”；两边一致后按总店的为准）"},
        {"1", "6", "注意: 书目编号5本店已有“本店书5”，总店删除其同号书目，本店的未删除"},
        {"4", "7", "注意: 书目编号5本店已有“本店书5”，总店合并其同号书目，本店的未合并"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (db::Connection* site : {&WQdb(), &peer_->db()}) {
            site->execSql("delete from wq_bookinfo");
            site->execSql("delete from wq_libup");
            site->execSql("delete from jx_uptbooklist");
            addTitle(*site, QStringLiteral("00005"), 5, QStringLiteral("三店书"), 10, "1");
        }
        WQdb().execSql("delete from wq_maxid where ctype like '%BOOK00009-%'");
        addTitle(WQdb(), kOwn, 5, QStringLiteral("本店书5"), 10, "0");
        WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,5,1,7,'0')",
                       {{"s", kOwn}});
        addTitle(WQdb(), kOwn, 6, QStringLiteral("总店书6"), 10, "1");
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values('COPYBOOK00009-6',6)");
        if (c.mode == std::string("4"))
            addTitle(peer_->db(), kCentre, 5, QStringLiteral("总店书5改"), 10, "1");
        addTitle(peer_->db(), kCentre, 6, QStringLiteral("总店书6改"), 12, "1");
        queue(peer_->db(), 5, c.queueKind, 6, "2026-12-01 10:00:00.1000");
        queue(peer_->db(), 6, "0", 0, "2026-12-01 10:00:00.2000");
        report_.clear();
        TransContext ctx = download();
        ctx.downOrderBook = QStringLiteral("1");
        exchange::TransBookInfo(ctx, options_, kCentre, c.mode);
        if (c.mode != std::string("4"))
            exchange::TransBookInfo(ctx, options_, kCentre, "4");
        EXPECT_EQ(report_.count(c.named), 1) << report_.join('\n').toStdString();
        EXPECT_EQ(
            value(WQdb(),
                  "select list(b.id||b.name||'='||coalesce(l.lib,0)) from (select id,name from wq_bookinfo "
                  "where store_no=:s order by id) b left join wq_libup l on l.store_no=:s and "
                  "l.book_id=b.id and l.lib_no=1",
                  {{"s", kOwn}})
                .toString(),
            "5本店书5=7,6总店书6改=0");
        EXPECT_EQ(value(WQdb(), "select list(name) from wq_bookinfo where store_no='00005'").toString(),
                  "三店书");
    }
}

// With all titles coming down, a number no pass recorded whose head row is gone, or names another
// edition, cannot be told from this store's own: the counter of the head's titles come down tells
// nothing of it. The head's deletion or merge of it, at the counter (the head's copy as it came
// down) or above it (this store's own book), and its correction of this store's own book leave
// this store's title and stock alone and are named. Its correction of its copy (the ISBN stays)
// comes down. A third store's titles of the numbers, written first, stay as they are.
TEST_F(BookExchangeTest, WithAllTitlesTheHeadsChangeOfANumberNoPassRecordedIsNamedNotMade) {
    struct Case {
        const char* queueKind;
        const char* mode;
        const char* here; // this store's titles with their stock in warehouse 1 after the pass
        const char* named5;
        QString named;
    };
    const Case cases[] = {
        {"0", "4", "5总店书5改=7,6本店书6=7,7总店书7=0", "",
         "注意: 书目编号6本店已有“本店书6”，总店的“总店书6改”未下取（" + ownIsbns(6) +
             "；书名：本店“本店书6”，总店“总店书6改”；两边一致后按总店的为准）"},
        {"1", "6", "5总店书5=7,6本店书6=7,7总店书7=0",
         "注意: 书目编号5本店已有“总店书5”，总店删除其同号书目，本店的未删除",
         "注意: 书目编号6本店已有“本店书6”，总店删除其同号书目，本店的未删除"},
        {"4", "7", "5总店书5=7,6本店书6=7,7总店书7=0",
         "注意: 书目编号5本店已有“总店书5”，总店合并其同号书目，本店的未合并",
         "注意: 书目编号6本店已有“本店书6”，总店合并其同号书目，本店的未合并"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (db::Connection* site : {&WQdb(), &peer_->db()}) {
            site->execSql("delete from wq_bookinfo");
            site->execSql("delete from wq_libup");
            site->execSql("delete from jx_uptbooklist");
            for (int id : {5, 6})
                addTitle(*site, QStringLiteral("00005"), id, QStringLiteral("三店书"), 10, "1");
        }
        WQdb().execSql("delete from wq_maxid where ctype like '%BOOK00009-%'");
        setMark(WQdb(), "BOOKINFO" + kCentre, 5);
        // The head's 5 as it came down, this store's own 6 and the head's 7, the first two with stock.
        addTitle(WQdb(), kOwn, 5, QStringLiteral("总店书5"), 10, "1");
        addTitle(WQdb(), kOwn, 6, QStringLiteral("本店书6"), 10, "0");
        addTitle(WQdb(), kOwn, 7, QStringLiteral("总店书7"), 10, "1");
        for (int id : {5, 6})
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,:id,1,7,'0')",
                           {{"s", kOwn}, {"id", id}});
        addTitle(peer_->db(), kCentre, 7, QStringLiteral("总店书7"), 10, "1");
        if (c.mode == std::string("4"))
            for (int id : {5, 6})
                addTitle(peer_->db(), kCentre, id, QStringLiteral("总店书%1改").arg(id), 10, "1");
        queue(peer_->db(), 5, c.queueKind, 7, "2026-12-01 10:00:00.1000");
        queue(peer_->db(), 6, c.queueKind, 7, "2026-12-01 10:00:00.2000");
        const QString others =
            value(WQdb(), "select list(id||name) from wq_bookinfo where store_no='00005'").toString();
        report_.clear();
        exchange::TransBookInfo(download(), options_, kCentre, c.mode);
        EXPECT_EQ(report_.count(c.named), 1) << report_.join('\n').toStdString();
        EXPECT_EQ(report_.join('\n').count("书目编号5"), *c.named5 ? 1 : 0)
            << report_.join('\n').toStdString();
        if (*c.named5) {
            EXPECT_EQ(report_.count(QString::fromUtf8(c.named5)), 1) << report_.join('\n').toStdString();
        }
        EXPECT_EQ(
            value(WQdb(),
                  "select list(b.id||b.name||'='||coalesce(l.lib,0)) from (select id,name from wq_bookinfo "
                  "where store_no=:s order by id) b left join wq_libup l on l.store_no=:s and "
                  "l.book_id=b.id and l.lib_no=1",
                  {{"s", kOwn}})
                .toString()
                .toStdString(),
            c.here);
        EXPECT_EQ(value(WQdb(), "select list(id||name) from wq_bookinfo where store_no='00005'").toString(),
                  others);
    }
}

// With 传送校验 the download of new titles starts above the titles here that the head holds as
// the same books, and reads only what is new: another store's titles of those numbers at the
// head (other books, written first) hold the start no lower.
TEST_F(BookExchangeTest, TheCheckedStartPassesTheHeadsTitlesHereWhateverAnotherStoreHoldsThere) {
    for (int id = 1; id <= 3; ++id)
        addTitle(peer_->db(), QStringLiteral("00005"), id, QStringLiteral("三店书"), 10, "1");
    for (int id = 1; id <= 4; ++id)
        addTitle(peer_->db(), kCentre, id, QStringLiteral("总店书%1").arg(id), 10, "1");
    for (int id = 1; id <= 3; ++id)
        addTitle(WQdb(), kOwn, id, QStringLiteral("总店书%1").arg(id), 10, "1");
    setMark(WQdb(), "BOOKINFO" + kCentre, 0);
    options_.checkTrans = true;
    TransContext ctx = download();
    int taken = 0;
    ctx.rowWritten = [&taken] { ++taken; };
    exchange::TransBookInfo(ctx, options_, kCentre, "1");
    EXPECT_EQ(report_, QStringList{"书目信息表下传新增记录： 1 条"});
    EXPECT_EQ(taken, 1) << "titles here were read again";
    EXPECT_EQ(
        value(WQdb(), "select max_id from wq_maxid where ctype=:c", {{"c", "BOOKINFO" + kCentre}}).toInt(),
        4);
    EXPECT_EQ(value(WQdb(),
                    "select list(id||name) from (select id,name from wq_bookinfo where store_no=:s "
                    "order by id)",
                    {{"s", kOwn}})
                  .toString()
                  .toStdString(),
              "1总店书1,2总店书2,3总店书3,4总店书4");
}

// With 传送校验 and none of this store's titles in the range to come, the one stock row of this
// store's numbers in that range at the head is taken away there. Another store's title here and
// stock row at the head in the range, written first, change nothing of it and stay. The range ends
// at the head's own highest title: another store's higher title at the head (written first) does
// not draw this store's stock row of a number above it into the range.
TEST_F(BookExchangeTest, TheCheckWithNoTitleHereInTheRangeTakesTheLoneStockRowThereAway) {
    addTitle(peer_->db(), QStringLiteral("00005"), 7, QStringLiteral("三店书7"), 10, "1");
    addTitle(WQdb(), QStringLiteral("00005"), 2, QStringLiteral("三店书"), 10, "1");
    for (const QString& store : {QStringLiteral("00005"), kOwn})
        peer_->db().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,2,1,0,'0')",
                            {{"s", store}});
    peer_->db().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,7,1,4,'0')",
                        {{"s", kOwn}});
    for (int id = 1; id <= 2; ++id)
        addTitle(peer_->db(), kCentre, id, QStringLiteral("总店书%1").arg(id), 10, "1");
    setMark(WQdb(), "BOOKINFO" + kCentre, 0);
    options_.checkTrans = true;
    exchange::TransBookInfo(download(), options_, kCentre, "1");
    EXPECT_EQ(report_, QStringList{"书目信息表下传新增记录： 2 条"});
    EXPECT_EQ(value(peer_->db(), "select list(trim(store_no)||'/'||book_id) from (select store_no,book_id "
                                 "from wq_libup where store_no in ('00001','00005') order by 1,2)")
                  .toString()
                  .toStdString(),
              "00001/7,00005/2");
    EXPECT_EQ(value(WQdb(), "select list(id||name) from wq_bookinfo where store_no='00005'")
                  .toString()
                  .toStdString(),
              "2三店书");
}

// A number this store had kept for its own book whose book went here since: the head's title of it
// that comes down with an order is the head's copy from then on, and takes the head's correction.
TEST_F(BookExchangeTest, ANumberKeptForABookThatWentHereTakesTheHeadsTitleForGood) {
    setMark(WQdb(), "CLIENTR" + kCentre, 8);
    setMark(WQdb(), "KEPTBOOK" + kCentre + "-3", 3);
    addTitle(peer_->db(), kCentre, 3, QStringLiteral("丙"), 10, "1");
    peer_->db().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,trans_flag,order_date) "
                        "values(:s,'S1',8,'S','0',current_timestamp)",
                        {{"s", kCentre}});
    peer_->db().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id) values(:s,'S1',1,3)",
                        {{"s", kCentre}});
    TransContext ctx = download();
    ctx.downOrderBook = QStringLiteral("1");
    exchange::DownloadOrderBooks(ctx, options_, kCentre);
    ASSERT_EQ(
        value(WQdb(), "select name from wq_bookinfo where store_no=:s and id=3", {{"s", kOwn}}).toString(),
        "丙");

    peer_->db().execSql("update wq_bookinfo set name='丙改' where id=3");
    queue(peer_->db(), 3, "0", 0, "2026-12-01 10:00:00.1000");
    report_.clear();
    exchange::TransBookInfo(ctx, options_, kCentre, "4");
    EXPECT_EQ(
        value(WQdb(), "select name from wq_bookinfo where store_no=:s and id=3", {{"s", kOwn}}).toString(),
        "丙改")
        << report_.join('\n').toStdString();
}

// The titles of the head's orders come in one batch: a title failing in it leaves no record of the
// batch's decisions, as it leaves none of its titles.
TEST_F(BookExchangeTest, AFailingOrderBookLeavesNoRecordOfItsBatch) {
    setMark(WQdb(), "CLIENTR" + kCentre, 8);
    addTitle(WQdb(), kOwn, 3, QStringLiteral("本店书"), 10, "0");
    for (int id : {3, 4})
        addTitle(peer_->db(), kCentre, id, QStringLiteral("总店书%1").arg(id), 10, "1");
    peer_->db().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,trans_flag,order_date) "
                        "values(:s,'D1',8,'D','0',current_timestamp)",
                        {{"s", kCentre}});
    for (int id : {3, 4})
        peer_->db().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id) values(:s,'D1',:q,:q)",
                            {{"s", kCentre}, {"q", id}});
    WQdb().execSql("alter table wq_bookinfo add constraint ck_no_four check (id<>4)");
    TransContext ctx = download();
    ctx.downOrderBook = QStringLiteral("1");
    EXPECT_THROW(exchange::DownloadOrderBooks(ctx, options_, kCentre), exchange::TransAbort);
    EXPECT_EQ(value(WQdb(), "select count(*) from wq_maxid where ctype like '%BOOK00009-%'").toInt(), 0);
}

// The head's deletion of its 2 and merge of its 3 into its 4, all three copies here: this store's
// title, stock and order lines of those numbers go or move, and another store's of the same numbers,
// written first, stay as they are.
TEST_F(BookExchangeTest, TheHeadsDeletionAndMergeLeaveAnotherStoresRowsOfTheirNumbers) {
    const QString other = QStringLiteral("00003");
    const auto rowsOf = [this](const QString& store) {
        QStringList out;
        for (const char* sql :
             {"select list(id||name,',') from (select id,name from wq_bookinfo where store_no=:s order by "
              "id)",
              "select list(book_id||'/'||lib_no||'='||lib,',') from (select book_id,lib_no,lib from wq_libup "
              "where store_no=:s order by book_id,lib_no)",
              "select list(order_no||':'||book_id||book_name,',') from (select order_no,book_id,book_name "
              "from "
              "wq_sellmemo where store_no=:s order by order_no)",
              "select list(order_no||':'||book_id||book_name,',') from (select order_no,book_id,book_name "
              "from "
              "wq_loadmemo where store_no=:s order by order_no)"})
            out << value(WQdb(), QString::fromLatin1(sql), {{"s", store}}).toString();
        return out.join(u'|').toStdString();
    };
    for (const QString& store : {other, kOwn}) {
        for (int id = 2; id <= 4; ++id)
            addTitle(WQdb(), store, id, QStringLiteral("书%1").arg(id), 10, "1");
        const int base = store == kOwn ? 0 : 10;
        for (const auto& [book, lib, qty] : {std::tuple{2, 1, 5}, std::tuple{3, 2, 6}, std::tuple{4, 2, 1}})
            WQdb().execSql("insert into wq_libup(store_no,book_id,lib_no,lib,sts) values(:s,:b,:l,:q,'0')",
                           {{"s", store}, {"b", book}, {"l", lib}, {"q", qty + base}});
        for (const char* memo : {"wq_sellmemo", "wq_loadmemo"})
            WQdb().execSql(QStringLiteral("insert into ") + memo +
                               "(store_no,order_no,seq_no,book_id,book_name) values(:s,'O1',1,3,'书3')",
                           {{"s", store}});
    }
    const std::string others = rowsOf(other);
    addTitle(peer_->db(), kCentre, 4, QStringLiteral("书4"), 10, "1");
    for (int id = 2; id <= 4; ++id)
        setMark(WQdb(), QStringLiteral("COPYBOOK%1-%2").arg(kCentre).arg(id), id);
    queue(peer_->db(), 2, "1", 0, "2026-12-01 10:00:00.1000");
    queue(peer_->db(), 3, "4", 4, "2026-12-01 10:00:00.2000");

    TransContext ctx = download();
    for (const char* mode : {"6", "7"})
        exchange::TransBookInfo(ctx, options_, kCentre, mode);

    EXPECT_EQ(report_, QStringList({"书目信息表下传删除记录： 1 条", "书目信息表下传合并记录： 1 条"}));
    EXPECT_EQ(rowsOf(kOwn), "4书4|4/2=7|O1:4书4|O1:4书4");
    EXPECT_EQ(rowsOf(other), others);
}
