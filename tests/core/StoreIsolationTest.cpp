// The shared writers of the core (automatic vouchers, stock, opening stock, cost matching,
// member money) on the own store leave a second store that mirrors the own store's rows exactly
// as it was, and work on the own store as they do alone; the partner figures read the same
// with the mirror present.
#include "support/StoreIsolation.h"

#include "core/CostMatching.h"
#include "core/Payments.h"
#include "core/RunState.h"
#include "core/Stock.h"
#include <QSqlRecord>

using namespace core;

namespace {

class CoreIsolation : public test::StoreIsolation<test::DbTest> {
public:
    using DbTest::WQdb;

    QString own() const { return G().Gs_StoreNo; }
    static QDateTime when(int day) { return QDateTime(QDate(2026, 1, day), QTime(9, 0)); }
    void exec(const char* sql, QVariantMap p = {}) {
        p.insert("s", own());
        WQdb().execSql(QString::fromUtf8(sql), p);
    }
    // Partners, a member, a book with stock, a purchase that costs sales, a sale and a purchase
    // paid at once, an open sale and a prepayment of the own store.
    void seed() {
        G().Gs_Operator = "李四";
        G().PROFIT_CAL = "1";
        exec(
            "insert into wq_client(store_no,id,ctype,name,sub_money,sts) values(:s,12,'C','书店甲',900,'0')");
        exec("insert into wq_client(store_no,id,ctype,name,sub_money,sts) values(:s,13,'P','供应社',0,'0')");
        exec("insert into wq_client(store_no,id,ctype,name,member_no,sub_money,tot_money,ibdiscount,sts) "
             "values(:s,30,'M','会员','M001',100,0,1,'0')");
        exec("insert into wq_bookinfo(store_no,id,name,price,in_price,in_discount) "
             "values(:s,1,'红楼梦',30,18,0.6)");
        exec("insert into wq_libup(store_no,book_id,lib_no,lib,fst_lib,lib_position,sts,trans_flag) "
             "values(:s,1,1,20,5,'A-1','0','0')");
        exec("insert into "
             "wq_loading(store_no,order_no,client_id,ctype,order_date,mode_id,money_s,other_fee,money_no,"
             "sts) values(:s,'I1',13,'I',:d,1,180,0,0,'0')",
             {{"d", when(1)}});
        exec("insert into "
             "wq_loadmemo(store_no,order_no,seq_no,book_id,book_name,ctype,client_id,price,discount,"
             "book_num,money_m,money_s,lib_no,sell_num,pay_num,exch_rate,sts_time) "
             "values(:s,'I1',1,1,'红楼梦','I',"
             "13,30,0.6,10,300,180,1,0,0,0,:d)",
             {{"d", when(1)}});
        for (auto [no, open] : {std::pair{"S1", 0.0}, {"S2", 60.0}})
            exec("insert into wq_sell(store_no,order_no,client_id,ctype,order_date,mode_id,money_s,other_fee,"
                 "money_no,sts) values(:s,:o,12,'S',:d,1,60,2,:n,'0')",
                 {{"o", QLatin1String(no)}, {"n", open}, {"d", when(2)}});
        exec("insert into "
             "wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,ctype,client_id,price,discount,"
             "book_num,money_m,money_s,lib_no,exch_rate,sell_num,sts_time) "
             "values(:s,'S1',1,1,'红楼梦','S',12,30,"
             "0.8,2,60,48,1,0,0,:d)",
             {{"d", when(2)}});
        exec("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,trans_flag) "
             "values(:s,900,12,1,'C',25,:d,'0')",
             {{"d", when(3)}});
    }
    // The own store's rows of a table as "a|b|c", in the order the statement's first column gives.
    QStringList figures(const QString& select) {
        QStringList out;
        db::Query q = WQdb().exec(select + " where store_no=:s order by 1", {{"s", own()}});
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << QString::number(q.value(i).toDouble());
            out << cells.join(u'|');
        }
        return out;
    }
    void seedVouchers() {
        seed();
        SyncOrderPayment(own(), "S1", "S", "insert");
        SyncOrderPayment(own(), "I1", "I", "insert");
    }
};

using Case = test::IsolationCase<CoreIsolation>;
using F = CoreIsolation;

QStringList none() {
    return {};
}

const Case kCases[] = {
    {"NewVouchers", &F::seed,
     [](F& f) {
         SyncOrderPayment(f.own(), "S1", "S", "insert");
         SyncOrderPayment(f.own(), "I1", "I", "insert");
         return none();
     }},
    {"ChangedVoucher", &F::seedVouchers,
     [](F& f) {
         f.exec("update wq_sell set money_s=70,mode_id=2 where store_no=:s and order_no='S1'");
         SyncOrderPayment(f.own(), "S1", "S", "update");
         return none();
     }},
    {"DeletedVouchers", &F::seedVouchers,
     [](F& f) {
         SyncOrderPayment(f.own(), "S1", "S", "delete");
         SyncOrderPayment(f.own(), "I1", "I", "delete");
         return none();
     }},
    {"StockMoves", &F::seed,
     [](F& f) {
         f.exec("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'二号仓',:s,'')");
         ApplyStockMoves(f.WQdb(), {{f.own(), 1, 1, 3, "-", "B-2"}, {f.own(), 1, 2, 4, "+", "C-1"}});
         EXPECT_EQ(f.figures("select lib_no,lib,fst_lib from wq_libup"), QStringList({"1|17|5", "2|4|0"}));
         return none();
     }},
    {"OpeningStock", &F::seed,
     [](F& f) {
         UpdateFstLib(f.own(), 1, 1, 2, "+", "A-1");
         EXPECT_EQ(f.figures("select lib_no,lib,fst_lib from wq_libup"), QStringList({"1|20|7"}));
         return none();
     }},
    // Two copies of the sale matched against the stock-in at 30 x 0.6: the stock-in line counts
    // them and their sales value (2 x 30 x 0.8).
    {"SaleCosted", &F::seed,
     [](F& f) {
         const double cost =
             MatchSaleCost(f.own(), "红楼梦", 1, 2, 30, 0.8, "S", f.own(), "S1", 1, F::when(2), 12);
         EXPECT_DOUBLE_EQ(cost, 36);
         EXPECT_EQ(f.figures("select seq_no,sell_num,pay_num,exch_rate from wq_loadmemo"),
                   QStringList({"1|2|0|48"}));
         return QStringList{QString::number(cost)};
     }},
    {"ReturnBooked", &F::seed,
     [](F& f) {
         MatchReturnCost(f.own(), "红楼梦", 1, 3, 30, 0.6, "B", f.own(), "B1", 1, F::when(4), 13);
         EXPECT_EQ(f.figures("select seq_no,sell_num,pay_num,exch_rate from wq_loadmemo"),
                   QStringList({"1|0|3|0"}));
         return none();
     }},
    {"MemberMoney", &F::seed,
     [](F& f) {
         return QStringList{
             QString::number(AddPayOther("M001", 30, "insert", 1, "M", f.own(), "50", "充值", {}))};
     }},
    {"MemberSpending", &F::seed,
     [](F& f) {
         UpdateMemberSpending("M001", 1, 50, 150, f.WQdb());
         UpdateMemberSpending("M001", -20, f.WQdb());
         EXPECT_EQ(f.figures("select id,sub_money from wq_client"),
                   QStringList({"1|0", "2|0", "12|900", "13|0", "30|130"}));
         return none();
     }},
    // Reading: the partner figures of the credit check and a stock figure.
    {"PartnerFigures", &F::seed,
     [](F& f) {
         return QStringList{QString::number(GetClientDebt("C", 12, {}, "0", f.own())),
                            QString::number(GetClientDebt("C", 12, "S2", "1", f.own())),
                            QString::number(GetClientSubMoney(f.own(), 12, "C")),
                            QString::number(GetLibQty(f.own(), 1, 1))};
     }},
};

STORE_ISOLATION_SWEEP(CoreIsolation, CoreStoreIsolationTest, kCases);

} // namespace
