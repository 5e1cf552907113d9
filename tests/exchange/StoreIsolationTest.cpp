// The exchange writes on the other site the rows of the store it carries: a second store there
// that mirrors that store's rows stays exactly as it was, and the carried store's rows come out
// as they do alone.
#include "support/StoreIsolation.h"
#include "core/RunState.h"
#include "exchange/BookExchange.h"
#include "exchange/NetShop.h"
#include "exchange/OrderExchange.h"
#include "exchange/StockExchange.h"
#include "support/PeerSite.h"
#include "support/TestIsbn.h"

#include <QFile>
#include <QSqlRecord>

namespace {

const QString kOwn = QStringLiteral("00001");
const QString kCentre = QStringLiteral("00009");

class ExchangeIsolation : public test::StoreIsolation<test::DbTest> {
public:
    using DbTest::WQdb;

    void TearDown() override {
        peer_.reset();
        StoreIsolation::TearDown();
    }
    db::Connection& centre() { return peer_->db(); }
    exchange::TransContext upload() {
        exchange::TransContext ctx;
        ctx.sides = {&WQdb(), &centre(), &WQdb(), &centre()};
        ctx.ownStore = kOwn;
        ctx.report = [this](const QString& line) { report_ << line; };
        return ctx;
    }
    // A fresh head-store site holding what earlier runs brought up of this branch (orders with
    // open amounts, titles), and this branch's new sale, voucher and titles to send.
    void seed() {
        start_ = QDateTime::currentDateTime();
        report_.clear();
        core::G().Gs_StoreNo = kOwn;
        core::G().Gi_LibNo = 1;
        peer_.reset();
        QFile::remove(tempPath("centre.fdb"));
        peer_ = test::PeerSite::Firebird(tempPath("centre.fdb"), kCentre);
        const QVariantMap own{{"s", kOwn}};
        centre().execSql("insert into wq_sell(store_no,order_no,ctype,client_id,money_s,money_no) "
                         "values(:s,'S1','S',5,100,100)",
                         own);
        centre().execSql("insert into wq_loading(store_no,order_no,ctype,client_id,money_s,money_no) "
                         "values(:s,'I1','I',6,80,80)",
                         own);
        for (int id : {1, 2})
            centre().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag) "
                             "values(:s,:id,:isbn,'旧书',10,'0')",
                             {{"s", kOwn}, {"id", id}, {"isbn", test::Ean13("978", id)}});
        WQdb().execSql("insert into wq_pay(store_no,order_no,ctype,money_pay,remark,rec_num,order_date) "
                       "values(:s,'P1','S',60,'收款',2,:d)",
                       {{"s", kOwn}, {"d", QDateTime(QDate(2026, 1, 5), QTime(9, 0))}});
        int seq = 1;
        for (auto [sub, kind, open] : {std::tuple{"S1", "S", 40.0}, {"I1", "I", 30.0}})
            WQdb().execSql(
                "insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype,money_no,trans_flag) "
                "values(:s,'P1',:q,:o,:k,:m,'0')",
                {{"s", kOwn},
                 {"q", seq++},
                 {"o", QLatin1String(sub)},
                 {"k", QLatin1String(kind)},
                 {"m", open}});
        WQdb().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,order_date,money_s,rec_num,sts,"
                       "trans_flag) values(:s,'N1',5,'S',:d,100,1,'0','0')",
                       {{"s", kOwn}, {"d", QDateTime(QDate(2026, 1, 6), QTime(9, 0))}});
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,book_num,lib_no,"
            "price,discount,client_id,ctype) values(:s,'N1',1,1,:i,'旧书',3,1,20,0.7,5,'S')",
            {{"s", kOwn}, {"i", test::Ean13("978", 1)}});
        for (int id : {3, 4})
            WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag,sts_time) "
                           "values(:s,:id,:isbn,'新书',25,'0',:t)",
                           {{"s", kOwn},
                            {"id", id},
                            {"isbn", test::Ean13("978", id)},
                            {"t", QDateTime(QDate(2026, 1, 6), QTime(9, 0))}});
    }

    exchange::TransContext download() {
        exchange::TransContext ctx = upload();
        ctx.sides.source = &centre();
        ctx.sides.desc = &WQdb();
        return ctx;
    }
    // The head store's titles 1-5, of which this branch holds 1-4 (3 and 4 its own new ones) from
    // an earlier run whose mark was not moved on.
    void seedTitles() {
        seed();
        for (int id = 1; id <= 5; ++id) {
            centre().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag) "
                             "values(:s,:id,:isbn,'新书',25,'1')",
                             {{"s", kCentre}, {"id", id}, {"isbn", test::Ean13("978", id)}});
            if (id <= 2)
                WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag) "
                               "values(:s,:id,:isbn,'新书',25,'1')",
                               {{"s", kOwn}, {"id", id}, {"isbn", test::Ean13("978", id)}});
        }
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values(:c,1)", {{"c", "BOOKINFO" + kCentre}});
    }

    // What a run left at a site for the given stores, after the lines it reported.
    QStringList rowsAt(db::Connection& c, const QStringList& stores) {
        QStringList out = report_;
        for (const QString& s : stores)
            out << test::StoreRows(c, s, false, start_);
        return out;
    }
    QStringList branchRows() { return rowsAt(WQdb(), {kOwn, otherStore()}); }
    QStringList centreRows() { return rowsAt(centre(), {kOwn, kCentre, otherStore()}); }
    void title(db::Connection& c, const QString& store, int id, const QString& name, double price,
               const QString& flag, const QString& publish = QStringLiteral("社")) {
        c.execSql("insert into wq_bookinfo(store_no,id,isbn,name,publish,price,trans_flag,sts_time) "
                  "values(:s,:id,:isbn,:n,:p,:pr,:f,timestamp '2026-01-06 09:00:00')",
                  {{"s", store},
                   {"id", id},
                   {"isbn", test::Ean13("978", id)},
                   {"n", name},
                   {"p", publish},
                   {"pr", price},
                   {"f", flag}});
    }
    static void stock(db::Connection& c, const QString& store, int book, int lib, int qty,
                      const QString& time, const QString& flag) {
        c.execSql("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,sts,sts_time,trans_flag) "
                  "values(:s,:b,:l,:q,0,'0',cast(cast(:t as varchar(24)) as timestamp),:f)",
                  {{"s", store}, {"b", book}, {"l", lib}, {"q", qty}, {"t", time}, {"f", flag}});
    }
    void mark(const QString& name, int value) {
        if (WQdb().execSql("update wq_maxid set max_id=:v where ctype=:c", {{"v", value}, {"c", name}}) == 0)
            WQdb().execSql("insert into wq_maxid(ctype,max_id) values(:c,:v)", {{"v", value}, {"c", name}});
    }
    void queue(int book, const QString& kind, int repl, const QString& time) {
        centre().execSql(
            "insert into jx_uptbooklist(store_no,book_id,repl_book_id,ctype,trans_flag,sts_time) "
            "values(:s,:b,:r,:k,'0',cast(cast(:t as varchar(24)) as timestamp))",
            {{"s", kOwn}, {"b", book}, {"r", repl}, {"k", kind}, {"t", time}});
    }

    // This branch's titles 1 (changed), 2 (repriced) and 5 (new, but at the head already from a
    // stopped run): the head holds all three of an earlier run.
    void seedTitleChanges() {
        seed();
        title(WQdb(), kOwn, 1, QStringLiteral("改名"), 12, "2");
        title(WQdb(), kOwn, 2, QStringLiteral("旧书"), 33, "3");
        title(WQdb(), kOwn, 5, QStringLiteral("新到"), 15, "0");
        title(centre(), kOwn, 5, QStringLiteral("旧到"), 14, "0");
    }
    // The head's titles 5-7 (title 6 with the head's stock), of which 5 and 7 go once the mirror
    // is made; this branch holds its own title 7 and the head's titles up to 4.
    void seedHeadTitles() {
        seed();
        for (int id : {5, 6, 7})
            title(centre(), kCentre, id, QStringLiteral("总店%1").arg(id), 20 + id, "1");
        stock(centre(), kCentre, 6, 1, 4, "2026-01-06 09:00:00.0000", "1");
        title(WQdb(), kOwn, 7, QStringLiteral("本店"), 30, "1");
        mark("BOOKINFO" + kCentre, 4);
    }
    // The head's distribution order D1 (titles 11, 12 and 15) and wholesale order S2 (13, 14) for
    // this branch, its partner 8 there; after the mirror the head loses D1's line of 12, title 15
    // and S2.
    void seedOrderTitles() {
        seed();
        for (int id = 11; id <= 15; ++id)
            title(centre(), kCentre, id, QStringLiteral("配%1").arg(id), id, "1");
        for (const auto& [no, date] :
             {std::pair{"D1", "2026-01-07 09:00:00.1000"}, {"S2", "2026-01-08 09:00:00.2000"}})
            centre().execSql("insert into wq_sell(store_no,order_no,client_id,ctype,trans_flag,order_date) "
                             "values(:s,:o,8,:k,'0',cast(cast(:t as varchar(24)) as timestamp))",
                             {{"s", kCentre}, {"o", no}, {"k", QString(no).left(1)}, {"t", date}});
        int seq = 0;
        for (const auto& [no, book] : {std::pair{"D1", 11}, {"D1", 12}, {"D1", 15}, {"S2", 13}, {"S2", 14}})
            centre().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id) values(:s,:o,:q,:b)",
                             {{"s", kCentre}, {"o", no}, {"q", ++seq}, {"b", book}});
        mark("CLIENTR" + kCentre, 8);
        mark("BOOKINFO" + kCentre, 0);
    }
    void dropHeadOrderParts() {
        centre().execSql("delete from wq_sellmemo where store_no=:s and (order_no='S2' or book_id=12)",
                         {{"s", kCentre}});
        centre().execSql("delete from wq_sell where store_no=:s and order_no='S2'", {{"s", kCentre}});
        centre().execSql("delete from wq_bookinfo where store_no=:s and id=15", {{"s", kCentre}});
    }
    // The head's queue for this branch: titles 1 and 3 changed at the head, 2 deleted, 5 merged
    // into 6. Here titles 1-6, stock of 2, 5 and 6, and lines of title 5.
    void seedQueue() {
        seed();
        title(centre(), kCentre, 1, QStringLiteral("新名"), 18, "1");
        title(centre(), kCentre, 3, QStringLiteral("改三"), 19, "1");
        for (int id : {1, 2, 5, 6})
            title(WQdb(), kOwn, id, QStringLiteral("本%1").arg(id), 10 + id, "1");
        stock(WQdb(), kOwn, 2, 1, 5, "2026-01-06 09:00:00.0000", "1");
        stock(WQdb(), kOwn, 5, 2, 6, "2026-01-06 09:00:00.0000", "1");
        stock(WQdb(), kOwn, 6, 2, 1, "2026-01-06 09:00:00.0000", "1");
        for (const char* table : {"wq_sellmemo", "wq_loadmemo"})
            WQdb().execSql(QStringLiteral("insert into ") + QLatin1String(table) +
                               " (store_no,order_no,seq_no,book_id,book_name) values(:s,'M1',1,5,'本5')",
                           {{"s", kOwn}});
        queue(1, "0", 0, "2026-01-06 10:00:00.1000");
        queue(3, "0", 0, "2026-01-06 10:00:00.1500");
        queue(2, "1", 0, "2026-01-06 10:00:00.2000");
        queue(5, "4", 6, "2026-01-06 10:00:00.3000");
    }
    void takeQueue() {
        exchange::BookOptions o;
        o.centreNo = kCentre;
        o.download = true;
        for (const char* mode : {"4", "6", "7"})
            exchange::TransBookInfo(download(), o, kCentre, mode);
    }
    // This branch's copy (warehouse 9) of the head's warehouse 3, taken at 10:00 for title 3;
    // the head's figures since then for titles 3, 6 and 4.
    void seedStockCopy() {
        seed();
        title(WQdb(), kOwn, 6, QStringLiteral("六"), 16, "1");
        mark("LIBUP" + kCentre + "-3", 9);
        stock(WQdb(), kOwn, 3, 9, 8, "2026-01-06 10:00:00.0000", "3");
        stock(centre(), kCentre, 3, 3, 9, "2026-01-06 10:30:00.0000", "1");
        stock(centre(), kCentre, 6, 3, 2, "2026-01-06 09:30:00.0000", "1");
        stock(centre(), kCentre, 4, 3, 5, "2026-01-06 09:40:00.0000", "1");
    }
    // This branch's stock: titles 3, 5 and 6 new, 4 changed (the head has its old figure). Titles
    // 3 and 6 are 社甲's, 4 no publisher's, 5 no title here; two sale lines of 社甲's title 3.
    void seedStockUp() {
        seed();
        WQdb().execSql("update wq_bookinfo set publish='社甲' where store_no=:s and id=3", {{"s", kOwn}});
        title(WQdb(), kOwn, 6, QStringLiteral("六"), 16, "1", QStringLiteral("社甲"));
        stock(WQdb(), kOwn, 3, 1, 5, "2026-01-06 10:00:00.5000", "0");
        stock(WQdb(), kOwn, 4, 1, 6, "2026-01-06 10:00:00.4000", "2");
        stock(WQdb(), kOwn, 6, 1, 7, "2026-01-06 10:00:00.3000", "0");
        stock(centre(), kOwn, 4, 1, 1, "2026-01-05 10:00:00.0000", "0");
        stock(WQdb(), kOwn, 5, 1, 3, "2026-01-06 10:00:00.4000", "0");
        for (int seq : {2, 3})
            WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_num,publish,ctype,"
                           "trans_flag,sts_time) values(:s,'N1',:q,3,2,'社甲','S','0',"
                           "timestamp '2026-01-06 09:00:00')",
                           {{"s", kOwn}, {"q", seq}});
        peer_->createPublisherTables();
    }

    std::unique_ptr<test::PeerSite> peer_;
    QDateTime start_;
    QStringList report_;
};

using Case = test::IsolationCase<ExchangeIsolation>;
using F = ExchangeIsolation;

db::Connection& centreSite(F& f) {
    return f.centre();
}

db::Connection& branchSite(F& f) {
    return f.WQdb();
}

exchange::BookOptions headOptions() {
    exchange::BookOptions o;
    o.centreNo = kCentre;
    o.checkTrans = true;
    o.download = true;
    return o;
}

const Case kCases[] = {
    // Vouchers go up and settle their orders at the head store.
    {"VouchersUp",
     &F::seed,
     [](F& f) {
         exchange::TransPay(f.upload(), kOwn);
         return QStringList{};
     },
     {},
     &centreSite,
     kOwn},
    {"SaleUp",
     &F::seed,
     [](F& f) {
         exchange::OrderOptions o;
         o.centreNo = kCentre;
         exchange::TransOrder(f.upload(), o, kOwn, 0);
         return QStringList{};
     },
     {},
     &centreSite,
     kOwn},
    {"TitlesUp",
     &F::seed,
     [](F& f) {
         exchange::BookOptions o;
         o.centreNo = kCentre;
         o.checkTrans = true;
         exchange::TransBookInfo(f.upload(), o, kOwn, "0");
         return QStringList{};
     },
     {},
     &centreSite,
     kOwn},
    // New titles come down from the head store, the range checked against what is here: after
    // the mirror the own store loses title 4, which the other store still holds.
    {"TitlesDown",
     &F::seedTitles,
     [](F& f) {
         exchange::BookOptions o;
         o.centreNo = kCentre;
         o.checkTrans = true;
         o.download = true;
         exchange::TransBookInfo(f.download(), o, kCentre, "1");
         return QStringList{};
     },
     [](F& f) {
         f.WQdb().execSql("delete from wq_bookinfo where store_no=:s and id=4", {{"s", kOwn}});
     },
     {},
     kOwn},
    // Changed and repriced titles, and a new one the head has from a stopped run, update only
    // this branch's rows there.
    {"TitleChangesUp",
     &F::seedTitleChanges,
     [](F& f) {
         exchange::BookOptions o;
         o.centreNo = kCentre;
         for (const char* mode : {"0", "2", "3"})
             exchange::TransBookInfo(f.upload(), o, kOwn, mode);
         return f.report_;
     },
     {},
     &centreSite,
     kOwn},
    // The branch sends and flags its own new titles only.
    {"TitlesUpFromTheBranch",
     &F::seed,
     [](F& f) {
         exchange::BookOptions o;
         o.centreNo = kCentre;
         exchange::TransBookInfo(f.upload(), o, kOwn, "0");
         return f.centreRows();
     },
     {},
     &branchSite,
     kOwn},
    // Filed under the head store's number, a new title gets a zero stock row there unless the
    // head has stock of it; another store's stock of that number is not the head's.
    {"TitlesUpUnderTheHead",
     [](F& f) {
         f.seed();
         f.title(f.WQdb(), kOwn, 7, QStringLiteral("七"), 17, "0");
         f.title(f.centre(), kCentre, 7, QStringLiteral("七"), 17, "1");
         F::stock(f.centre(), kCentre, 7, 1, 5, "2026-01-06 09:00:00.0000", "1");
     },
     [](F& f) {
         exchange::BookOptions o;
         o.centreNo = kCentre;
         o.upBookSToC = "1";
         o.useThirdPlatform = "0";
         exchange::TransBookInfo(f.upload(), o, kOwn, "0");
         // The zero rows are dated by the run's clock: one day for the comparison.
         f.centre().execSql("update wq_libup set sts_time=timestamp '2026-01-01 00:00:00' where store_no=:s "
                            "and lib=0 and sts_time>timestamp '2026-01-07 00:00:00'",
                            {{"s", kCentre}});
         return f.report_;
     },
     [](F& f) {
         for (const char* table : {"wq_libup where book_id=7", "wq_bookinfo where id=7"})
             f.centre().execSql(QStringLiteral("delete from ") + QLatin1String(table) +
                                    QStringLiteral(" and store_no=:s"),
                                {{"s", kCentre}});
     },
     &centreSite, kCentre},
    // New titles come from the head store's own, up to its highest number; a title here in that
    // range moves the mark, and the head's stock of the range is not taken for this branch's.
    {"HeadTitlesDown", &F::seedHeadTitles,
     [](F& f) {
         exchange::TransBookInfo(f.download(), headOptions(), kCentre, "1");
         return f.branchRows();
     },
     [](F& f) {
         f.centre().execSql("delete from wq_bookinfo where store_no=:s and id in (5,7)", {{"s", kCentre}});
     },
     &centreSite, kCentre},
    // The titles of the head's orders for this branch come from the head's own orders and titles.
    {"OrderTitlesDown", &F::seedOrderTitles,
     [](F& f) {
         exchange::TransContext ctx = f.download();
         ctx.downOrderBook = "1";
         exchange::TransBookInfo(ctx, headOptions(), kCentre, "1");
         return f.branchRows();
     },
     &F::dropHeadOrderParts, &centreSite, kCentre},
    {"OrderBooksDown", &F::seedOrderTitles,
     [](F& f) {
         const QString last = exchange::DownloadOrderBooks(f.download(), headOptions(), kCentre);
         return QStringList{last} + f.branchRows();
     },
     &F::dropHeadOrderParts, &centreSite, kCentre},
    // A title here the head has an order line of is not fetched again; another store's title of
    // that number is no such title.
    {"OrderBooksAgainstTheBranch",
     [](F& f) {
         f.seedOrderTitles();
         f.title(f.WQdb(), kOwn, 11, QStringLiteral("配11"), 11, "1");
     },
     [](F& f) {
         const QString last = exchange::DownloadOrderBooks(f.download(), headOptions(), kCentre);
         return QStringList{last} + f.report_;
     },
     [](F& f) {
         f.WQdb().execSql("delete from wq_bookinfo where store_no=:s and id=11", {{"s", kOwn}});
     },
     {},
     kOwn},
    // The head's queue for this branch: changes, deletions and merges apply to this branch's
    // titles, stock and lines only; the merged-into title's names come from this branch's.
    {"QueuedChangesHere",
     &F::seedQueue,
     [](F& f) {
         f.takeQueue();
         return f.report_;
     },
     [](F& f) {
         f.WQdb().execSql(
             "update wq_bookinfo set name='并后',publish='并社',isbn=:i where store_no=:s and id=6",
             {{"s", kOwn}, {"i", test::Ean13("979", 6)}});
     },
     {},
     kOwn},
    // A queued change takes the head's own title; another store's title of that number at the
    // head is not it.
    {"QueuedChangesReadTheHeadsTitles", &F::seedQueue,
     [](F& f) {
         f.takeQueue();
         return f.branchRows();
     },
     [](F& f) {
         f.centre().execSql("delete from wq_bookinfo where store_no=:s and id=3", {{"s", kCentre}});
     },
     &centreSite, kCentre},
    // The queue flags this branch's rows only.
    {"QueuedChangesFlagTheBranchsQueue",
     &F::seedQueue,
     [](F& f) {
         f.takeQueue();
         return f.branchRows();
     },
     {},
     &centreSite,
     kOwn},
    // The copy of the head's warehouse: its mark is this branch's latest copy, a title is known by
    // this branch's, and the copy of one title changes this branch's row only.
    {"StockCopyDown",
     &F::seedStockCopy,
     [](F& f) {
         exchange::TransContext ctx = f.download();
         ctx.downOrderBook = "1";
         exchange::TransStock(ctx, kCentre + "-3", "3");
         return f.report_;
     },
     [](F& f) {
         f.WQdb().execSql("update wq_libup set sts_time=timestamp '2026-01-06 09:00:00' where store_no=:s",
                          {{"s", kOwn}});
         f.WQdb().execSql("delete from wq_bookinfo where store_no=:s and id=4", {{"s", kOwn}});
     },
     {},
     kOwn},
    // New and changed stock goes up and is flagged, this branch's rows only.
    {"StockUp",
     &F::seedStockUp,
     [](F& f) {
         for (const char* mode : {"0", "2"})
             exchange::TransStock(f.upload(), kOwn, mode);
         return f.centreRows();
     },
     {},
     &branchSite,
     kOwn},
    // For a publisher: the rows of its titles go, the others count as sent; a title is this
    // branch's title of the number. After the mirror title 6 is another publisher's here.
    {"PublisherStockUp", &F::seedStockUp,
     [](F& f) {
         exchange::TransContext ctx = f.upload();
         ctx.publisher = QStringLiteral("社甲");
         exchange::TransStock(ctx, kOwn, "0");
         return f.centreRows();
     },
     [](F& f) {
         f.WQdb().execSql("update wq_bookinfo set publish='社乙' where store_no=:s and id=6", {{"s", kOwn}});
     },
     &branchSite, kOwn},
    {"PublisherSaleTotalsUp",
     &F::seedStockUp,
     [](F& f) {
         exchange::TransContext ctx = f.upload();
         ctx.publisher = QStringLiteral("社甲");
         exchange::TransSaleTotals(ctx, kOwn, "0");
         return f.centreRows();
     },
     {},
     &branchSite,
     kOwn},
};

STORE_ISOLATION_SWEEP(ExchangeIsolation, ExchangeStoreIsolationTest, kCases);

// The online shop takes this store's titles, texts, stock, accounts and purchase orders: another
// store's rows of the same numbers here are neither sent nor flagged, and the shop ends as it
// does without them.
class ShopIsolation : public test::StoreIsolation<test::DbTest> {
public:
    using DbTest::WQdb;

    void TearDown() override {
        shop_.reset();
        StoreIsolation::TearDown();
    }
    db::Connection& shop() { return shop_->db(); }
    // Each run of a case starts on an empty shop.
    void freshShop() {
        core::G().Gs_StoreNo = kOwn;
        report_.clear();
        shop_.reset();
        shop_ = test::PeerSite::MariaDb();
        shop_->createShopTables();
    }
    exchange::NetShop netShop() {
        exchange::NetShopOptions o;
        o.storeNo = kOwn;
        o.libNo = 2;
        o.operatorName = QStringLiteral("店长");
        o.clientId = QStringLiteral("35");
        o.clientName = QStringLiteral("本店");
        return exchange::NetShop(WQdb(), shop(), o, [this](const QString& line) { report_ << line; });
    }
    // Every row of the shop, then the report.
    QStringList shown() {
        QStringList out;
        for (const char* table : {"PRODUCT", "PRODUCTEXT", "TOPLIST", "INVENTORY", "ACCOUNT", "SIGNON",
                                  "ORDERS", "ORDERITEM", "ORDEREXPENSE"}) {
            db::Query q = shop().exec(QStringLiteral("select * from ") + QLatin1String(table));
            const int columns = q.record().count();
            QStringList rows;
            while (q.next()) {
                QStringList cells{QLatin1String(table)};
                for (int i = 0; i < columns; ++i)
                    cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
                rows << cells.join(u'|');
            }
            rows.sort();
            out << rows;
        }
        return out << report_;
    }
    void title(int id, const QString& flag, const QString& selfClass = {}) {
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,name,author,isbn,publish,price,discount,in_discount,"
            "self_class,pub_time,input_time,publish_date,trans_flag,sts_time) values(:s,:id,:n,'作者',"
            ":i,'人民文学',25,0.8,0.55,:c,'2026',:t,:t,:f,:t)",
            {{"s", kOwn},
             {"id", id},
             {"n", QStringLiteral("书%1").arg(id)},
             {"i", test::Ean13("978", id)},
             {"c", selfClass},
             {"t", kAt},
             {"f", flag}});
    }

    static inline const QDateTime kAt{QDate(2026, 1, 6), QTime(9, 0)};
    std::unique_ptr<test::PeerSite> shop_;
    QStringList report_;
};

using ShopCase = test::IsolationCase<ShopIsolation>;
using S = ShopIsolation;

const ShopCase kShopCases[] = {
    // New, changed and cost-changed titles.
    {"Titles",
     [](S& f) {
         f.freshShop();
         f.title(1, "0");
         f.title(2, "0", QStringLiteral("特价类"));
         f.title(3, "2");
         f.shop().execSql("insert into PRODUCT(productid,name) values('3','旧三')");
     },
     [](S& f) {
         exchange::NetShop run = f.netShop();
         run.UploadBooks("0");
         run.UploadBooks("2");
         run.UploadBooks("temp");
         return f.shown();
     },
     {},
     {},
     kOwn},
    // Titles queued for the best-seller list and for removal, and texts.
    {"QueuedTitlesAndTexts",
     [](S& f) {
         f.freshShop();
         f.shop().execSql("insert into PRODUCT(productid,name) values('1','一'),('2','二')");
         f.shop().execSql("insert into INVENTORY(productid,qty,store_no,lib_no) values('2',3,:s,2)",
                          {{"s", kOwn}});
         for (auto [book, kind, num] : {std::tuple{1, "A", 7}, {2, "1", 0}})
             f.WQdb().execSql(
                 "insert into jx_uptbooklist(store_no,book_id,ctype,book_num,trans_flag,sts_time) "
                 "values(:s,:b,:k,:n,'0',:t)",
                 {{"s", kOwn}, {"b", book}, {"k", QLatin1String(kind)}, {"n", num}, {"t", S::kAt}});
         for (auto [book, kind, text] : {std::tuple{1, "1", "目录"}, {1, "2", "简介"}})
             f.WQdb().execSql(
                 "insert into wq_bookimg(store_no,book_id,btype,bcontent,trans_flag) values(:s,:b,:k,:c,'0')",
                 {{"s", kOwn}, {"b", book}, {"k", QLatin1String(kind)}, {"c", QByteArray(text)}});
     },
     [](S& f) {
         exchange::NetShop run = f.netShop();
         run.UploadBooks("7");
         run.UploadBooks("6");
         run.UploadBookContents("0", "1");
         run.UploadBookContents("0", "2");
         return f.shown();
     },
     {},
     {},
     kOwn},
    {"Stock",
     [](S& f) {
         f.freshShop();
         for (auto [book, qty, flag] : {std::tuple{1, 5, "0"}, {2, 6, "2"}})
             f.WQdb().execSql(
                 "insert into wq_libup(store_no,book_id,lib_no,lib,sts,trans_flag,sts_time) "
                 "values(:s,:b,2,:q,'0',:f,:t)",
                 {{"s", kOwn}, {"b", book}, {"q", qty}, {"f", QLatin1String(flag)}, {"t", S::kAt}});
         f.shop().execSql("insert into INVENTORY(productid,qty,store_no,lib_no) values('2',1,:s,2)",
                          {{"s", kOwn}});
     },
     [](S& f) {
         exchange::NetShop run = f.netShop();
         run.UploadInventory("0");
         run.UploadInventory("2");
         return f.shown();
     },
     {},
     {},
     kOwn},
    {"Accounts",
     [](S& f) {
         f.freshShop();
         for (auto [id, name, flag] : {std::tuple{60, "客甲", "0"}, {61, "客乙", "2"}})
             f.WQdb().execSql("insert into wq_client(store_no,id,ctype,name,email,trans_flag,sts_time) "
                              "values(:s,:id,'C',:n,'a@b',:f,:t)",
                              {{"s", kOwn},
                               {"id", id},
                               {"n", QString::fromUtf8(name)},
                               {"f", QLatin1String(flag)},
                               {"t", S::kAt}});
         f.shop().execSql("insert into ACCOUNT(userid,name) values('61','旧')");
     },
     [](S& f) {
         exchange::NetShop run = f.netShop();
         run.UploadAccounts("0");
         run.UploadAccounts("2");
         return f.shown();
     },
     {},
     {},
     kOwn},
    // Purchase orders with their lines.
    {"PurchaseOrders",
     [](S& f) {
         f.freshShop();
         f.WQdb().execSql(
             "insert into wq_client(store_no,id,ctype,name,address,city,province,postcode,phone) "
             "values(:s,2,'U','本公司','长安街1号','北京','北京市','100000','010-1')",
             {{"s", kOwn}});
         for (const char* no : {"120008", "120009"}) {
             f.WQdb().execSql(
                 "insert into wq_loading(store_no,order_no,client_id,ctype,order_date,money_m,trans_flag) "
                 "values(:s,:o,3,'X',:t,88,'0')",
                 {{"s", kOwn}, {"o", QLatin1String(no)}, {"t", S::kAt}});
             for (int seq : {1, 2})
                 f.WQdb().execSql(
                     "insert into wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,book_num,price) "
                     "values(:s,:o,:q,:b,'书',:q,22)",
                     {{"s", kOwn}, {"o", QLatin1String(no)}, {"q", seq}, {"b", 100 + seq}});
         }
     },
     [](S& f) {
         f.netShop().UploadPurchaseOrders();
         return f.shown();
     },
     {},
     {},
     kOwn},
};

STORE_ISOLATION_SWEEP(ShopIsolation, ShopStoreIsolationTest, kShopCases);

} // namespace
