// The exchange writes on the other site the rows of the store it carries: a second store there
// that mirrors that store's rows stays exactly as it was, and the carried store's rows come out
// as they do alone.
#include "support/StoreIsolation.h"
#include "core/RunState.h"
#include "exchange/BookExchange.h"
#include "exchange/NetShop.h"
#include "exchange/OrderExchange.h"
#include "support/PeerSite.h"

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
        ctx.report = [](const QString&) {};
        return ctx;
    }
    // A fresh head-store site holding what earlier runs brought up of this branch (orders with
    // open amounts, titles), and this branch's new sale, voucher and titles to send.
    void seed() {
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
                             {{"s", kOwn}, {"id", id}, {"isbn", QStringLiteral("978%1").arg(id)}});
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
            "price,discount,client_id,ctype) values(:s,'N1',1,1,'9781','旧书',3,1,20,0.7,5,'S')",
            own);
        for (int id : {3, 4})
            WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag,sts_time) "
                           "values(:s,:id,:isbn,'新书',25,'0',:t)",
                           {{"s", kOwn},
                            {"id", id},
                            {"isbn", QStringLiteral("978%1").arg(id)},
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
                             {{"s", kCentre}, {"id", id}, {"isbn", QStringLiteral("978%1").arg(id)}});
            if (id <= 2)
                WQdb().execSql("insert into wq_bookinfo(store_no,id,isbn,name,price,trans_flag) "
                               "values(:s,:id,:isbn,'新书',25,'1')",
                               {{"s", kOwn}, {"id", id}, {"isbn", QStringLiteral("978%1").arg(id)}});
        }
        WQdb().execSql("insert into wq_maxid(ctype,max_id) values(:c,1)", {{"c", "BOOKINFO" + kCentre}});
    }

    std::unique_ptr<test::PeerSite> peer_;
};

using Case = test::IsolationCase<ExchangeIsolation>;
using F = ExchangeIsolation;

db::Connection& centreSite(F& f) {
    return f.centre();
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
             {"i", QStringLiteral("978%1").arg(id)},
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
