// The exchange writes on the other site the rows of the store it carries: a second store there
// that mirrors that store's rows stays exactly as it was, and the carried store's rows come out
// as they do alone.
#include "support/StoreIsolation.h"
#include "core/RunState.h"
#include "exchange/BookExchange.h"
#include "exchange/OrderExchange.h"
#include "support/PeerSite.h"

#include <QFile>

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

} // namespace
