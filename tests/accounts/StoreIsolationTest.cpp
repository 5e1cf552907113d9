// The accounts' writing actions on the own store leave a second store that mirrors the own
// store's rows exactly as it was, and the windows that read show the same with the mirror
// present.
#include "support/StoreIsolation.h"
#include "accounts/Costing.h"
#include "accounts/MoneyPfQueries.h"
#include "accounts/PayForm.h"
#include "accounts/PayOtherWork.h"
#include "core/RunState.h"

#include <QDateTimeEdit>
#include <QLineEdit>

using namespace accounts;

namespace {

class AccountsIsolation : public test::StoreIsolation<test::DbTest> {
public:
    using DbTest::prompts;
    using DbTest::WQdb;

    QString own() const { return core::G().Gs_StoreNo; }
    static QDateTime when(int day, int hour = 9) { return QDateTime(QDate(2026, 1, day), QTime(hour, 0)); }

    void exec(const char* sql, QVariantMap p = {}) {
        p.insert("s", own());
        WQdb().execSql(QString::fromUtf8(sql), p);
    }
    // Partners, open orders with lines, a purchase to cost them from, an invoice voucher and
    // prepayments of the own store.
    void seed() {
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        for (auto [id, kind, name] : {std::tuple{5, "C", "新华书店"}, {6, "P", "人民供应社"}})
            exec("insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:s,:id,:k,:n,'','0')",
                 {{"id", id}, {"k", QLatin1String(kind)}, {"n", QString::fromUtf8(name)}});
        exec("insert into wq_bookinfo(store_no,id,name,price,in_price,busi_class) "
             "values(:s,1,'红楼梦',30,18,'图书')");
        exec("insert into wq_libup(store_no,book_id,lib_no,lib,lib_low) values(:s,1,1,20,0)");
        exec("insert into wq_loading(store_no,order_no,client_id,ctype,order_date,money_m,money_s,money_no,"
             "invoice_mno,sts,cal_flag) values(:s,'I1',6,'I',:d,300,180,180,180,'0','0')",
             {{"d", when(1)}});
        exec("insert into "
             "wq_loadmemo(store_no,order_no,seq_no,book_id,ctype,client_id,price,discount,book_num,"
             "money_m,money_s,lib_no,sell_num,pay_num,sts_time) "
             "values(:s,'I1',1,1,'I',6,30,0.6,10,300,180,1,0,0,"
             ":d)",
             {{"d", when(1)}});
        int day = 2;
        for (auto [no, open] : {std::pair{"S1", 100.0}, {"S2", 20.0}}) {
            exec("insert into wq_sell(store_no,order_no,client_id,ctype,order_date,money_m,money_s,money_no,"
                 "invoice_mno,sts,cal_flag,money_pf) values(:s,:o,5,'S',:d,:m,:v,:v,:v,'0','0',0)",
                 {{"o", QLatin1String(no)}, {"d", when(day)}, {"m", open * 1.25}, {"v", open}});
            exec("insert into "
                 "wq_sellmemo(store_no,order_no,seq_no,book_id,ctype,client_id,price,discount,book_num,"
                 "money_m,money_s,lib_no,exch_rate,sell_num,sts_time) "
                 "values(:s,:o,1,1,'S',5,30,0.8,2,60,48,1,0,0,"
                 ":d)",
                 {{"o", QLatin1String(no)}, {"d", when(day++)}});
        }
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,money_pay,order_date) "
             "values(:s,'N-1',5,'N',0,:d)",
             {{"d", when(5)}});
        exec("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype) "
             "values(:s,'N-1',1,'S2','S')");
        for (auto [rec, client, kind, money] : {std::tuple{900, 5, "C", 50.0}, {901, 6, "P", 30.0}})
            exec("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,"
                 "trans_flag) values(:s,:r,:c,4,:k,:m,:d,'','0')",
                 {{"r", rec}, {"c", client}, {"k", QLatin1String(kind)}, {"m", money}, {"d", when(6)}});
    }
    std::vector<PayOtherRow> payOtherRows() const { return {{own(), 5, 900}, {own(), 6, 901}}; }
};

using Case = test::IsolationCase<AccountsIsolation>;
using F = AccountsIsolation;

QStringList none() {
    return {};
}

// The voucher window of the kind, its date set as a clerk sets it: the three runs of a case span
// seconds, and the window's default, the time of day to the minute, may pass a minute between them.
std::unique_ptr<TPayForm> voucherWindow(const char* kind) {
    auto f = std::make_unique<TPayForm>(QLatin1String(kind));
    f->DTP_PayDate->setDateTime(F::when(8));
    return f;
}

// The voucher window of the kind with the partner entered.
std::unique_ptr<TPayForm> payForm(const char* kind, int client) {
    auto f = voucherWindow(kind);
    f->CT_ClientID->setText(QString::number(client));
    f->CT_ClientIDEnter();
    return f;
}

// A customer's prepayment of the own store by pay mode 4.
PayOtherEntry prepayment(F& f, const QString& money, const QString& remark) {
    PayOtherEntry e;
    e.kind = "C";
    e.storeNo = f.own();
    e.clientId = 5;
    e.payId = 4;
    e.money = money;
    e.logTime = F::when(7);
    e.remark = remark;
    return e;
}

const Case kCases[] = {
    {"NewPrepayment", &F::seed,
     [](F& f) { return AddPayOtherEntry(prepayment(f, "12.50", "预收")), none(); }},
    {"ChangePrepayment", &F::seed,
     [](F& f) {
         EXPECT_TRUE(ChangePayOtherEntry(900, prepayment(f, "60.00", {}), "50.00"));
         return none();
     }},
    {"DeletePrepayments", &F::seed,
     [](F& f) { return DeletePayOtherRows(f.own(), f.payOtherRows()), none(); }},
    {"RemarkPrepayments", &F::seed, [](F& f) { return SetPayOtherRemark(f.payOtherRows(), "已核"), none(); }},
    {"Costing", &F::seed,
     [](F& f) {
         CostingCriteria c;
         c.end = F::when(20);
         c.storeNo = f.own();
         const CostingResult r = RunCosting(c);
         EXPECT_EQ(r.sales, 2);
         return none();
     }},
    {"SaveReceiptVoucher", &F::seed,
     [](F& f) {
         auto w = payForm("G", 5);
         w->Btn_AllClick();
         f.prompts->answer(ui::Answer::Yes); // 确认保存吗？
         f.prompts->answer(ui::Answer::Ok);  // 成功生成… (the standard print type asks nothing more)
         w->AddBtnClick();
         return test::ShownTexts(w.get());
     }},
    // Reading: the cost of the sales, line by line, per partner and per purchase.
    {"CostDetails", &F::seed,
     [](F& f) {
         CostingCriteria costing;
         costing.end = F::when(20);
         costing.storeNo = f.own();
         RunCosting(costing);
         MoneyPfCriteria c;
         c.queryStore = f.own();
         QStringList rows;
         for (const core::SqlCondition& q : {MoneyPfDetailSql(c), MoneyPfDetailSumSql(c), MoneyPfClientSql(c),
                                             MoneyPfPurchaseSql(c, true), MoneyPfPurchaseSql(c, false)})
             rows << test::ResultRows(q);
         return rows;
     }},
    // Reading: the open orders of the partner, and a voucher number only the other store still
    // knows.
    {"OpenOrdersOfAPartner", &F::seed, [](F&) { return test::ShownTexts(payForm("G", 5).get()); }},
    {"VoucherNumberLookup", &F::seed,
     [](F& f) {
         auto w = voucherWindow("G");
         w->Et_QryInvoiceOrderNo->setText("N-1");
         w->Btn_SubQueryClick();
         return QStringList{f.prompts->lastText(), QString::number(w->Ii_ClientId)} +
                test::ShownTexts(w.get());
     },
     [](F& f) { f.exec("delete from wq_pay where store_no=:s and order_no='N-1'"); }},
};

STORE_ISOLATION_SWEEP(AccountsIsolation, AccountsStoreIsolationTest, kCases);

} // namespace
