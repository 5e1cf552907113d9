#include "accounts/Settlement.h"
#include "SettlementText.h"
#include "accounts/MonthCheckForm.h"
#include "core/Period.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <algorithm>
#include <tuple>

using namespace accounts;

namespace {

const QDate kDay(2026, 3, 2);
const QString kStore2 = QStringLiteral("80009");
const QString kStore3 = QStringLiteral("80010");

class SettlementTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().MULTIBOOKIDTYPE = QStringLiteral("0");
        exec("insert into wq_store(id,store_no,store_name,remark) values(9,:s2,'分店','')");
        auto at = [](int h, int m = 0, int s = 0) { return QDateTime(kDay, QTime(h, m, s)); };
        // Headers: store, number, client, kind, book_sum, money_m, money_s, money_no, mode, fee, cost,
        // salesman.
        auto sell = [this](const QString& store, const char* no, int client, const char* kind, int books,
                           double m, double s, double open, int mode, double fee, double cost,
                           const char* salesman, const QDateTime& date) {
            exec("insert into "
                 "wq_sell(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,mode_id,"
                 "other_fee,money_pf,salesman,order_date) "
                 "values(:st,:o,:c,:k,:b,:m,:ms,:mn,:mode,:fee,:pf,:sm,:d)",
                 {{"st", store},
                  {"o", QLatin1String(no)},
                  {"c", client},
                  {"k", QLatin1String(kind)},
                  {"b", books},
                  {"m", m},
                  {"ms", s},
                  {"mn", open},
                  {"mode", mode},
                  {"fee", fee},
                  {"pf", cost},
                  {"sm", QString::fromUtf8(salesman)},
                  {"d", date}});
        };
        sell(store_, "S1", 5, "S", 4, 200, 150, 150, 1, 5, 90, "张三", at(10));
        sell(store_, "C1", 5, "C", 1, 40, 30, 30, 1, 0, -20, "张三", at(11));
        sell(store_, "R1", 1, "S", 2, 100, 80, 0, 4, 3, 0, "李四", at(12));
        sell(store_, "R2", 1, "S", 1, 50, 45, 0, 2, 0, 0, "张三", at(13));
        sell(store_, "O1", 5, "S", 9, 900, 900, 900, 4, 0, 0, "张三",
             QDateTime(kDay.addDays(-1), QTime(23, 59, 59)));
        sell(kStore2, "R3", 1, "S", 1, 70, 60, 0, 4, 0, 0, "王五", at(9));
        exec("insert into "
             "wq_loading(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,order_date) "
             "values(:s,'I1',6,'I',10,300,240,240,:d)",
             {{"d", at(9)}});
        // Lines: store, order, seq, book, kind, client, num, money_m, money_s.
        auto line = [this](const QString& store, const char* no, int seq, int book, const char* kind,
                           int client, int num, double m, double s, const QDateTime& time) {
            exec("insert into "
                 "wq_sellmemo(store_no,order_no,seq_no,book_id,ctype,client_id,book_num,money_m,money_s,"
                 "sts_time,trans_time) values(:st,:o,:q,:b,:k,:c,:n,:m,:ms,:t,:t)",
                 {{"st", store},
                  {"o", QLatin1String(no)},
                  {"q", seq},
                  {"b", book},
                  {"k", QLatin1String(kind)},
                  {"c", client},
                  {"n", num},
                  {"m", m},
                  {"ms", s},
                  {"t", time}});
        };
        line(store_, "R1", 1, 7, "S", 1, 2, 100, 80, at(12));
        line(store_, "R2", 1, 8, "S", 1, 1, 50, 45, at(13));
        line(store_, "S1", 1, 9, "S", 5, 4, 200, 113, at(10));
        line(store_, "L1", 1, 7, "R", 5, 1, 0, 12, at(14)); // rental fee of this store
        line(kStore2, "L2", 1, 7, "R", 5, 1, 0, 99, at(14));
        // Book 7 exists in both stores under its own class: a line must meet only its store's.
        auto book = [this](const QString& store, int id, const char* self, const char* busi) {
            exec("insert into wq_bookinfo(store_no,id,name,self_class,busi_class) "
                 "values(:st,:id,'书',:sc,:bc)",
                 {{"st", store},
                  {"id", id},
                  {"sc", QString::fromUtf8(self)},
                  {"bc", QString::fromUtf8(busi)}});
        };
        book(store_, 7, "特价类", "图书");
        book(kStore2, 7, "不区分", "音像");
        book(store_, 9, "不区分", "音像");
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,pay_id,money_pay,operator,order_date) "
             "values(:s,'G1',5,'G',4,100,'张三',:d)",
             {{"d", at(15)}});
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,pay_id,money_pay,operator,order_date) "
             "values(:s,'P1',6,'P',2,200,'张三',:d)",
             {{"d", at(15)}});
        int rec = 0;
        auto other = [&](const QString& store, const char* kind, int pay, double money, const char* remark,
                         const char* op, const QDateTime& time) {
            exec("insert into "
                 "jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator) "
                 "values(:st,:r,5,:p,:k,:m,:t,:rm,:op)",
                 {{"st", store},
                  {"r", ++rec},
                  {"p", pay},
                  {"k", QLatin1String(kind)},
                  {"m", money},
                  {"t", time},
                  {"rm", QString::fromUtf8(remark)},
                  {"op", QString::fromUtf8(op)}});
        };
        other(store_, "C", 4, 50, "", "张三", at(16));
        other(store_, "C", 4, 70, "销售收款单X0001", "张三", at(16)); // made by a voucher
        other(store_, "P", 4, 20, "", "张三", at(16));
        other(store_, "U", 4, 8, "", "张三", at(16));
        other(store_, "M", 4, 30, "", "李四", at(16));
        other(store_, "M", 4, 40, "", "李四", at(16).addDays(-10)); // earlier member money
        // A third store's voucher and movements by the same operators: they count only with the
        // store tick off.
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,pay_id,money_pay,operator,order_date) "
             "values(:s3,'G1',5,'G',4,500,'张三',:d)",
             {{"d", at(15)}});
        other(kStore3, "C", 4, 300, "", "张三", at(16));
        other(kStore3, "U", 4, 60, "", "张三", at(16));
        other(kStore3, "M", 4, 400, "", "李四", at(16));
        core::G().Gi_StoreCnt = 2;
    }
    void exec(const char* sql, QVariantMap p = {}) {
        p.insert("s", store_);
        p.insert("s2", kStore2);
        p.insert("s3", kStore3);
        WQdb().execSql(QString::fromUtf8(sql), p);
    }
    SettlementCriteria day(const QString& mode) const {
        SettlementCriteria c;
        c.from = QDateTime(kDay, QTime(0, 0, 1));
        c.to = core::PeriodEnd(kDay);
        c.storeNo = store_;
        c.rentStoreNo = store_;
        c.mode = mode;
        c.profitCal = true;
        return c;
    }
    // "class|type" -> net value, in row order.
    static std::vector<std::pair<QString, double>> net(const std::vector<SettlementRow>& rows) {
        std::vector<std::pair<QString, double>> out;
        for (const SettlementRow& r : rows)
            out.emplace_back(r.className + u'|' + r.typeName, r.moneyS);
        return out;
    }
    static const SettlementRow& row(const std::vector<SettlementRow>& rows, const QString& cls,
                                    const QString& type) {
        for (const SettlementRow& r : rows)
            if (r.className == cls && r.typeName == type)
                return r;
        static SettlementRow missing;
        missing.className = QStringLiteral("(missing)");
        ADD_FAILURE() << "no row " << cls.toStdString() << "|" << type.toStdString();
        return missing;
    }
    QString store_;
};

using Rows = std::vector<std::pair<QString, double>>;
Rows R(std::initializer_list<std::pair<const char*, double>> l) {
    Rows out;
    for (const auto& [k, v] : l)
        out.emplace_back(QString::fromUtf8(k), v);
    return out;
}

} // namespace

TEST_F(SettlementTest, ModeAllAddsOrdersPaymentsFeesAndProfit) {
    const std::vector<SettlementRow> rows = Settlement(day(kModeAll)).Run();
    // 现金: walk-in cash 80 + voucher 100; prepaid 50 (the voucher-made 70 left out), paid out 20;
    // fees: this store's 8 plus the retail fees 3.
    EXPECT_EQ(net(rows), R({{"全部|报订", 0},
                            {"|进货", 240},
                            {"|进货退货", 0},
                            {"|收订", 0},
                            {"|销售", 275},
                            {"|销售退货", 30},
                            {"|分发", 0},
                            {"|销售收取刷卡", 0},
                            {"|销售退货支付刷卡", 0},
                            {"|进货支付刷卡", 0},
                            {"|进货退货收取刷卡", 0},
                            {"|预收刷卡", 0},
                            {"|预付刷卡", 0},
                            {"|其它费用刷卡", 0},
                            {"|刷卡余额", 0},
                            {"|销售收取支票", 45},
                            {"|销售退货支付支票", 0},
                            {"|进货支付支票", 200},
                            {"|进货退货收取支票", 0},
                            {"|预收支票", 0},
                            {"|预付支票", 0},
                            {"|其它费用支票", 0},
                            {"|支票余额", -155},
                            {"|销售收取现金", 180},
                            {"|销售退货支付现金", 0},
                            {"|进货支付现金", 0},
                            {"|进货退货收取现金", 0},
                            {"|预收现金", 50},
                            {"|预付现金", 20},
                            {"|其它费用现金", 11},
                            {"|现金余额", 221},
                            {"|会员预收款", 30},
                            {"|销售成本", 70},
                            {"|毛利", 175},
                            {"|其它费用", 16}}));
    const SettlementRow& sold = row(rows, {}, QStringLiteral("销售"));
    EXPECT_EQ(sold.bookNum, 7);
    EXPECT_DOUBLE_EQ(sold.moneyM, 350);
    EXPECT_DOUBLE_EQ(sold.discount.toDouble(), 75);
    EXPECT_DOUBLE_EQ(sold.moneyNo.toDouble(), 150);
    // Nothing moved: the discount stays empty, the unpaid amount is 0.
    EXPECT_TRUE(row(rows, {}, QStringLiteral("分发")).discount.isNull());
    EXPECT_DOUBLE_EQ(row(rows, {}, QStringLiteral("分发")).moneyNo.toDouble(), 0);
}

// A card sale at the till (刷卡, the fresh installation's pay mode 5) is money taken: it has its
// rows beside cash and cheques. The other store's card sale stays out.
TEST_F(SettlementTest, ACardSaleAtTheTillIsTakenUnderItsPayMode) {
    const QDateTime noon(kDay, QTime(12, 30));
    for (const auto& [store, no, money] : {std::tuple{store_, "K1", 23.0}, std::tuple{kStore2, "K2", 50.0}})
        exec(
            "insert into wq_sell(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,mode_id,"
            "other_fee,salesman,order_date) values(:st,:o,1,'S',1,23,:m,0,5,0,'张三',:d)",
            {{"st", store}, {"o", QLatin1String(no)}, {"m", money}, {"d", noon}});
    const std::vector<SettlementRow> rows = Settlement(day(kModeAll)).Run();
    EXPECT_DOUBLE_EQ(row(rows, {}, QStringLiteral("销售")).moneyS, 275 + 23);
    EXPECT_DOUBLE_EQ(row(rows, {}, QStringLiteral("销售收取刷卡")).moneyS, 23);
    EXPECT_DOUBLE_EQ(row(rows, {}, QStringLiteral("刷卡余额")).moneyS, 23);
    EXPECT_DOUBLE_EQ(row(rows, {}, QStringLiteral("现金余额")).moneyS, 221);
}

TEST_F(SettlementTest, CriteriaNarrowAndWidenTheSums) {
    struct Case {
        const char* name;
        std::function<void(SettlementCriteria&)> change;
        Rows expected; // rows checked by "class|type"
    };
    const std::vector<Case> cases = {
        {"an empty period without costing: zeros, no cost rows",
         [](SettlementCriteria& c) {
             c.from = c.from.addDays(5);
             c.to = c.to.addDays(5);
             c.profitCal = false;
         },
         R({{"|销售", 0}, {"|现金余额", 0}, {"|会员预收款", 0}, {"|其它费用", 0}})},
        {"the operator: his orders, vouchers and prepayments only",
         [](SettlementCriteria& c) { c.operatorName = QStringLiteral("张三"); },
         R({{"|销售", 195}, {"|销售收取现金", 100}, {"|预收现金", 50}, {"|会员预收款", 0}})},
        {"the store tick off: every store's orders, vouchers and movements, the rent of the queried "
         "store only",
         [](SettlementCriteria& c) {
             c.storeNo.reset();
             c.rentMoneyCal = true;
         },
         // 现金余额: this store's 221, the other store's sale 60, the rent 12, the third store's
         // voucher 500, prepayment 300 and fee 60.
         R({{"|销售", 335},
            {"|销售收取现金", 740},
            {"|租书租金", 12},
            {"|预收现金", 350},
            {"|其它费用现金", 71},
            {"|现金余额", 1153},
            {"|会员预收款", 430}})},
    };
    for (const Case& k : cases) {
        SettlementCriteria c = day(kModeAll);
        k.change(c);
        const std::vector<SettlementRow> rows = Settlement(c).Run();
        for (const auto& [key, value] : k.expected) {
            const SettlementRow& r = row(rows, key.section(u'|', 0, 0), key.section(u'|', 1));
            EXPECT_DOUBLE_EQ(r.moneyS, value) << k.name << ": " << key.toStdString();
        }
        if (!c.profitCal) {
            for (const SettlementRow& r : rows)
                EXPECT_TRUE(r.typeName != u"销售成本" && r.typeName != u"毛利") << k.name;
            EXPECT_EQ(rows.size(), 33u) << k.name; // 7 order kinds, three modes of 8 rows, 会员, 其它费用
        }
    }
}

TEST_F(SettlementTest, ClassBreakdownCountsEachLineOnceAcrossStores) {
    SettlementCriteria c = day(kModeAll);
    c.storeNo.reset();
    c.byClass = true;
    const std::vector<SettlementRow> rows = Settlement(c).Run();
    ASSERT_GE(rows.size(), 12u);
    // The last twelve rows: six kinds for 图书, then six for 非图书.
    const std::vector<SettlementRow> groups(rows.end() - 12, rows.end());
    EXPECT_EQ(groups[0].className, QStringLiteral("图书"));
    EXPECT_EQ(groups[6].className, QStringLiteral("非图书"));
    // Sales lines of the period: book 7 (图书 here, 音像 in the other store) 80, book 8 (no
    // record) 45, book 9 (音像) 113.
    EXPECT_DOUBLE_EQ(groups[4].moneyS, 80);
    EXPECT_DOUBLE_EQ(groups[10].moneyS, 45 + 113);
    EXPECT_EQ(groups[4].bookNum, 2);
}

TEST_F(SettlementTest, RetailByClassListsEveryClassAndTheFeesInTheTotal) {
    const std::vector<SettlementRow> rows = Settlement(day(kModeRetailClass)).Run();
    // Ordered by list value: the book without a record (50), 特价类 (100); then 不区分 with
    // nothing sold, the fees, and the total with them.
    EXPECT_EQ(net(rows), R({{"|", 45}, {"特价类|", 80}, {"不区分|", 0}, {"其它费用|", 3}, {"合计|", 128}}));
    EXPECT_EQ(rows[1].bookNum, 2);
    EXPECT_DOUBLE_EQ(rows[1].discount.toDouble(), 20);
    EXPECT_DOUBLE_EQ(rows[2].discount.toDouble(), 0);
    SettlementCriteria op = day(kModeRetailClass);
    op.operatorName = QStringLiteral("张三"); // lines take the salesman of their order
    EXPECT_EQ(net(Settlement(op).Run()),
              R({{"|", 45}, {"不区分|", 0}, {"特价类|", 0}, {"其它费用|", 0}, {"合计|", 45}}));
}

TEST_F(SettlementTest, RetailByPayModeTotalsWithoutTheModeRows) {
    exec("update wq_busclass set taxrate=1 where id=15 and name in ('现金','支票')");
    struct Case {
        const char* name;
        std::function<void(SettlementCriteria&)> change;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {"this store", [](SettlementCriteria&) {},
         R({{"销售|", 125},
            {"支票|", 45},
            {"现金|", 83},
            {"会员预收款|", 30},
            {"零售其它费用|", 3},
            {"本店其它费用|", 8},
            {"合计|", 166}})},
        {"with rent: the member balance is shown, the period's member money counted once",
         [](SettlementCriteria& c) { c.rentMoneyCal = true; },
         R({{"销售|", 125},
            {"支票|", 45},
            {"现金|", 83},
            {"租书租金|", 12},
            {"会员预收余额|", 70},
            {"会员预收款|", 30},
            {"零售其它费用|", 3},
            {"本店其它费用|", 8},
            {"合计|", 178}})},
        {"the other store: no fees of its own, so no 本店其它费用 row",
         [](SettlementCriteria& c) {
             c.storeNo = kStore2;
             c.rentStoreNo = kStore2;
         },
         R({{"销售|", 60},
            {"支票|", 0},
            {"现金|", 60},
            {"会员预收款|", 0},
            {"零售其它费用|", 0},
            {"合计|", 60}})},
    };
    for (const Case& k : cases) {
        SettlementCriteria c = day(kModeRetail);
        k.change(c);
        EXPECT_EQ(net(Settlement(c).Run()), k.expected) << k.name;
    }
}

TEST_F(SettlementTest, TaxUsesTheClassRateElseTheBookRateElseThirteenPercent) {
    // Book 7 is 图书 here and 音像 in the other store: its line of 80 counts once, under its own
    // store's class, whether or not the stores share book ids.
    for (const char* multi : {"1", "0"}) {
        core::G().MULTIBOOKIDTYPE = QLatin1String(multi);
        EXPECT_EQ(net(Settlement(day(kModeTax)).Run()),
                  R({{"图书|", 80}, {"音像|", 113}, {"未归类|", 45}, {"合计|", 238}}))
            << "MULTIBOOKIDTYPE " << multi;
    }
    std::vector<SettlementRow> rows = Settlement(day(kModeTax)).Run();
    // No rates at all: 0.13 everywhere; 113.00 of 音像 holds 13.00 of tax.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(rows[1].discount.toDouble(), 13.0, 1e-9);
    EXPECT_DOUBLE_EQ(rows[1].moneyM, 0.13);
    EXPECT_NEAR(rows[3].discount.toDouble(), 238 * 0.13 / 1.13, 1e-9);

    exec("insert into wq_busclass(id,name,taxrate) values(1,'图书',0.09)");
    exec("insert into wq_busclass(id,name,taxrate) values(1,'音像',0.17)");
    rows = Settlement(day(kModeTax)).Run();
    EXPECT_DOUBLE_EQ(rows[0].moneyM, 0.09);
    EXPECT_DOUBLE_EQ(rows[1].moneyM, 0.17);
    EXPECT_DOUBLE_EQ(rows[2].moneyM, 0.09); // unclassed: the rate of 图书
    EXPECT_NEAR(rows[2].discount.toDouble(), 45 * 0.09 / 1.09, 1e-9);
}

TEST_F(SettlementTest, WindowRunsTheChosenModeAndRestrictsARetailOperator) {
    auto run = [](TMonthCheckForm& f) {
        f.DTP_DBeg->setDate(kDay);
        f.DTP_DEnd->setDate(kDay);
        f.BitBtn1->click();
    };
    {
        TMonthCheckForm f;
        EXPECT_EQ(f.cb_CalType->count(), 4);
        // 打印 before any run says so and prints nothing.
        EXPECT_TRUE(f.MakePrintWindow().isNull());
        EXPECT_EQ(prompts->shown().size(), 1u);
        run(f);
        EXPECT_EQ(f.LastMode(), kModeAll);
        ASSERT_TRUE(f.TQ_DateCheck.locate(QStringLiteral("TYPENAME"), QStringLiteral("销售")));
        EXPECT_DOUBLE_EQ(f.TQ_DateCheck.asFloat(QStringLiteral("MONEY_S")), 275);
        f.cb_CalType->setCurrentText(kModeTax);
        EXPECT_EQ(f.TQ_DateCheck.recordCount(), 35); // a change of mode keeps the rows
        // The store tick off: every store's sales.
        f.cb_CalType->setCurrentText(kModeAll);
        f.cbx_store->click();
        f.BitBtn1->click();
        ASSERT_TRUE(f.TQ_DateCheck.locate(QStringLiteral("TYPENAME"), QStringLiteral("销售")));
        EXPECT_DOUBLE_EQ(f.TQ_DateCheck.asFloat(QStringLiteral("MONEY_S")), 335);
    }
    // A retail-only cashier: the two retail modes, and only the cashier's own takings whatever
    // the tick does (李四's retail sale of 80 beside 张三's 45 must not count).
    exec("insert into wq_operatormemo(store_no,id,yourright,cflag) values(:s,:id,'ONLYSALE_INPUT','Y')",
         {{"id", core::G().Gs_OperatorId}});
    core::G().Gs_Operator = QStringLiteral("张三");
    TMonthCheckForm f;
    ASSERT_EQ(f.cb_CalType->count(), 2);
    EXPECT_EQ(f.cb_CalType->currentText(), kModeRetailClass);
    EXPECT_EQ(f.cb_CalType->findText(kModeAll), -1);
    run(f);
    EXPECT_EQ(f.LastMode(), kModeRetailClass);
    f.TQ_DateCheck.last();
    EXPECT_EQ(f.TQ_DateCheck.asString(QStringLiteral("CLASSNAME")), QStringLiteral("合计"));
    EXPECT_DOUBLE_EQ(f.TQ_DateCheck.asFloat(QStringLiteral("MONEY_S")), 45);
    EXPECT_EQ(f.cb_Operator->currentText(), QStringLiteral("张三"));
    for (bool tick : {true, false}) {
        f.OperatorCheck->setChecked(tick);
        EXPECT_FALSE(f.cb_Operator->isEnabled()) << tick;
        EXPECT_FALSE(f.OperatorCheck->isEnabled()) << tick;
        f.cb_CalType->setCurrentText(kModeRetail);
        run(f);
        ASSERT_TRUE(f.TQ_DateCheck.locate(QStringLiteral("CLASSNAME"), QStringLiteral("销售"))) << tick;
        EXPECT_DOUBLE_EQ(f.TQ_DateCheck.asFloat(QStringLiteral("MONEY_S")), 45) << tick;
    }
}

// A rental return that took less than its fees books the difference as the store's own negative fee
// ("租借少收:…", partner 2, cash). It belongs with the rental fees: with RENTMONEYCAL "0" neither the
// fees nor the shortfall move a figure, with "1" both count, read as the fees are (the queried store,
// the period, whoever was at the counter), so the cash balance grows by what the counter took. Another
// store's rental, written first, stays out even with the store tick off; a return at the last half
// second of the day counts, one at the next midnight does not. A fee the store booked by hand counts
// either way. Each case compares a settlement with the rentals to the same settlement without them.
TEST_F(SettlementTest, ARentalShortfallCountsOnlyWhereTheRentalFeesCount) {
    int rec = 900;
    // A rental return as the counter writes it: the fee on its line, the shortfall as an own fee.
    auto rental = [&](const QString& store, const char* no, double fee, double taken, const char* op,
                      const QDateTime& at) {
        exec("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,ctype,client_id,book_num,money_m,"
             "money_s,sts_time,trans_time) values(:st,:o,1,7,'R',5,1,0,:fee,:t,:t)",
             {{"st", store}, {"o", QLatin1String(no)}, {"fee", fee}, {"t", at}});
        exec("insert into "
             "jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator) "
             "values(:st,:r,2,4,'U',:m,:t,:rm,:op)",
             {{"st", store},
              {"r", ++rec},
              {"m", taken - fee},
              {"t", at},
              {"rm", QStringLiteral("租借少收:8001 ") + QLatin1String(no)},
              {"op", QString::fromUtf8(op)}});
    };
    auto addRentals = [&] {
        rental(kStore2, "L7", 5, 2, "张三", QDateTime(kDay, QTime(12, 0)));
        rental(store_, "L8", 0.4, 0.3, "李四", QDateTime(kDay, QTime(11, 0)));
        rental(store_, "L9", 0.5, 0.2, "张三", QDateTime(kDay, QTime(14, 0)));
        rental(store_, "LA", 1, 0.75, "张三", QDateTime(kDay, QTime(23, 59, 59, 500)));
        rental(store_, "LB", 7, 0, "张三", QDateTime(kDay.addDays(1), QTime(0, 0)));
        // A fee booked by hand for a customer, whatever its remark says, is no rental's.
        exec("insert into "
             "jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator) "
             "values(:s,950,5,4,'U',0.07,:t,'租借少收:8001 补','张三')",
             {{"t", QDateTime(kDay, QTime(15, 0))}});
    };
    auto figure = [&](const std::vector<SettlementRow>& rows, const char* key) {
        const QString k = QString::fromUtf8(key);
        for (const SettlementRow& r : rows)
            if (r.className + u'|' + r.typeName == k)
                return QStringLiteral("%1").arg(r.moneyS, 0, 'f', 2);
        return QStringLiteral("-");
    };
    // The counter took 0.10 + 0.20 + 0.75 of fees of 0.40 + 0.50 + 1.00 in the period; the customer's
    // fee of 0.07 counts either way.
    struct Case {
        const char* name;
        const char* mode;
        bool rentMoneyCal;
        std::function<void(SettlementCriteria&)> change;
        std::vector<std::pair<const char*, const char*>> moved; // figure -> with rentals, "-": no row
    };
    const auto same = [](SettlementCriteria&) {};
    const std::vector<Case> cases = {
        {"全部, fees not counted",
         "全部",
         false,
         same,
         {{"|现金余额", "221.07"}, {"|其它费用现金", "11.07"}, {"|其它费用", "16.07"}, {"|租书租金", "-"}}},
        {"全部, fees counted",
         "全部",
         true,
         same,
         {{"|现金余额", "234.32"},
          {"|其它费用现金", "10.42"},
          {"|其它费用", "15.42"},
          {"|租书租金", "13.90"}}},
        {"全部 for 张三, fees not counted",
         "全部",
         false,
         [](SettlementCriteria& c) { c.operatorName = QStringLiteral("张三"); },
         {{"|现金余额", "138.07"}, {"|其它费用现金", "8.07"}, {"|其它费用", "13.07"}}},
        {"全部 for 张三, fees counted: every operator's, as the fees",
         "全部",
         true,
         [](SettlementCriteria& c) { c.operatorName = QStringLiteral("张三"); },
         {{"|现金余额", "151.32"},
          {"|其它费用现金", "7.42"},
          {"|其它费用", "12.42"},
          {"|租书租金", "13.90"}}},
        {"全部, every store, fees not counted",
         "全部",
         false,
         [](SettlementCriteria& c) { c.storeNo.reset(); },
         {{"|其它费用现金", "71.07"}, {"|其它费用", "76.07"}, {"|现金余额", "1141.07"}}},
        {"全部, every store, fees counted: the queried store's, as the fees",
         "全部",
         true,
         [](SettlementCriteria& c) { c.storeNo.reset(); },
         {{"|其它费用现金", "70.42"},
          {"|其它费用", "75.42"},
          {"|租书租金", "13.90"},
          {"|现金余额", "1154.32"}}},
        {"零售, fees not counted",
         "零售",
         false,
         same,
         {{"本店其它费用|", "8.07"}, {"合计|", "166.07"}, {"租书租金|", "-"}}},
        {"零售, fees counted",
         "零售",
         true,
         same,
         {{"本店其它费用|", "7.42"}, {"租书租金|", "13.90"}, {"合计|", "179.32"}}},
    };
    exec("update wq_busclass set taxrate=1 where id=15 and name in ('现金','支票')");
    std::vector<std::vector<SettlementRow>> without;
    auto criteria = [&](const Case& k) {
        SettlementCriteria c = day(QString::fromUtf8(k.mode));
        c.rentMoneyCal = k.rentMoneyCal;
        k.change(c);
        return c;
    };
    for (const Case& k : cases)
        without.push_back(Settlement(criteria(k)).Run());
    addRentals();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        const std::vector<SettlementRow> with = Settlement(criteria(k)).Run();
        for (const auto& [key, value] : k.moved)
            EXPECT_EQ(figure(with, key).toStdString(), value) << key;
        // Every other figure is the one without the rentals.
        for (const SettlementRow& r : without[i]) {
            const QString key = r.className + u'|' + r.typeName;
            const bool named = std::any_of(k.moved.begin(), k.moved.end(),
                                           [&](const auto& m) { return key == QString::fromUtf8(m.first); });
            if (named || r.className == u"会员预收余额")
                continue;
            EXPECT_EQ(figure(with, key.toUtf8().constData()).toStdString(),
                      QStringLiteral("%1").arg(r.moneyS, 0, 'f', 2).toStdString())
                << key.toStdString();
        }
    }
    // The window reads the setting: its cash balance.
    for (const auto& [setting, cash] : {std::pair{"0", 221.07}, std::pair{"1", 234.32}}) {
        SCOPED_TRACE(setting);
        core::SetConfigValue(QStringLiteral("RENTMONEYCAL"), QLatin1String(setting));
        TMonthCheckForm f;
        f.DTP_DBeg->setDate(kDay);
        f.DTP_DEnd->setDate(kDay);
        f.BitBtn1->click();
        ASSERT_TRUE(f.TQ_DateCheck.locate(QStringLiteral("TYPENAME"), QStringLiteral("现金余额")));
        EXPECT_NEAR(f.TQ_DateCheck.asFloat(QStringLiteral("MONEY_S")), cash, 1e-9);
    }
    // The shortfalls stay on record whatever the settlement counts.
    EXPECT_DOUBLE_EQ(
        WQdb().scalar("select sum(money_m) from jx_payother where rec_no>900 and client_id=2").toDouble(),
        -3 - 0.1 - 0.3 - 0.25 - 7);
}

// The window's period runs to the end of the day its pickers show as 23:59:59: a retail sale at
// the day's last half second is taken, one at the next day's midnight is not.
TEST_F(SettlementTest, TheWindowsPeriodTakesTheLastDaysLastHalfSecondOnly) {
    auto retailSales = [](TMonthCheckForm& f) {
        f.cb_CalType->setCurrentText(kModeRetail);
        f.DTP_DBeg->setDate(kDay);
        f.DTP_DEnd->setDate(kDay);
        EXPECT_EQ(f.DTP_TEnd->time(), QTime(23, 59, 59));
        f.BitBtn1->click();
        EXPECT_TRUE(f.TQ_DateCheck.locate(QStringLiteral("CLASSNAME"), QStringLiteral("销售")));
        return f.TQ_DateCheck.asFloat(QStringLiteral("MONEY_S"));
    };
    TMonthCheckForm f;
    const double before = retailSales(f);
    for (const auto& [no, money, time] :
         {std::tuple{"R8", 7.0, QDateTime(kDay, QTime(23, 59, 59, 500))},
          std::tuple{"R9", 1000.0, QDateTime(kDay.addDays(1), QTime(0, 0))}}) {
        const QVariantMap p{{"o", QLatin1String(no)}, {"m", money}, {"d", time}};
        exec(
            "insert into wq_sell(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,mode_id,"
            "other_fee,salesman,order_date) values(:s,:o,1,'S',1,:m,:m,0,4,0,'张三',:d)",
            p);
        exec("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,ctype,client_id,book_num,money_m,"
             "money_s,sts_time,trans_time) values(:s,:o,1,7,'S',1,1,:m,:m,:d,:d)",
             p);
    }
    EXPECT_DOUBLE_EQ(retailSales(f), before + 7);
}

// Another operator's prepayment stays out of an operator's settlement, and so does a retail line
// whose order number another store gave to the operator's sale; a voucher of the day's last half
// second counts, one of the next day's midnight does not.
TEST_F(SettlementTest, AnOperatorsOwnFiguresAndVouchersToTheDaysLastInstant) {
    exec("insert into wq_sell(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,money_no,mode_id,"
         "other_fee,salesman,order_date) values(:s2,'R1',1,'S',1,9,9,0,4,0,'张三',:d)",
         {{"d", QDateTime(kDay, QTime(12, 0))}});
    exec("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator) "
         "values(:s,100,5,4,'C',25,:t,'','李四')",
         {{"t", QDateTime(kDay, QTime(16, 0))}});
    for (const auto& [no, money, time] : {std::tuple{"G8", 7.0, QDateTime(kDay, QTime(23, 59, 59, 500))},
                                          std::tuple{"G9", 1000.0, QDateTime(kDay.addDays(1), QTime(0, 0))}})
        exec("insert into wq_pay(store_no,order_no,client_id,ctype,pay_id,money_pay,operator,order_date) "
             "values(:s,:o,5,'G',4,:m,'张三',:d)",
             {{"o", QLatin1String(no)}, {"m", money}, {"d", time}});
    struct Case {
        const char* operatorName; // empty: every operator
        double prepaid, received;
    } cases[] = {
        // 张三: prepaid 50; the vouchers 100 and 7.
        {"张三", 50, 107},
        // 李四: prepaid 25; his walk-in cash sale 80.
        {"李四", 25, 80},
        // Everyone: walk-in 80 and the vouchers 100 and 7.
        {"", 75, 187},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.operatorName);
        SettlementCriteria c = day(kModeAll);
        if (*k.operatorName)
            c.operatorName = QString::fromUtf8(k.operatorName);
        const std::vector<SettlementRow> rows = Settlement(c).Run();
        EXPECT_DOUBLE_EQ(row(rows, {}, QStringLiteral("预收现金")).moneyS, k.prepaid);
        EXPECT_DOUBLE_EQ(row(rows, {}, QStringLiteral("销售收取现金")).moneyS, k.received);
    }
    // 张三's retail lines: R2's 45, not 李四's R1.
    SettlementCriteria c = day(kModeRetailClass);
    c.operatorName = QStringLiteral("张三");
    EXPECT_DOUBLE_EQ(row(Settlement(c).Run(), QStringLiteral("合计"), {}).moneyS, 45);
}

// Every figure of every mode reads the period from its first instant up to the first instant
// after it: movements of every kind at the first instant count exactly as the same movements a
// second later, and at the instant after the period they count as nothing.
TEST_F(SettlementTest, EveryFigureHoldsThePeriodsFirstInstantAndNothingAfterIt) {
    auto place = [this](const QDateTime& at) {
        for (const char* table : {"wq_sell", "wq_loading", "wq_sellmemo", "wq_loadmemo", "wq_pay"})
            exec(QStringLiteral("delete from %1 where order_no starting with 'Z'")
                     .arg(QLatin1String(table))
                     .toUtf8()
                     .constData());
        exec("delete from jx_payother where rec_no>=500");
        // Orders of every kind, the walk-in customer's sales under two pay modes among them.
        int n = 0;
        for (const auto& [table, kind, client, mode] :
             {std::tuple{"wq_loading", "X", 6, 1}, std::tuple{"wq_loading", "I", 6, 1},
              std::tuple{"wq_loading", "B", 6, 1}, std::tuple{"wq_sell", "Y", 5, 1},
              std::tuple{"wq_sell", "S", 5, 1}, std::tuple{"wq_sell", "C", 5, 1},
              std::tuple{"wq_sell", "D", 5, 1}, std::tuple{"wq_sell", "S", 1, 4},
              std::tuple{"wq_sell", "S", 1, 2}}) {
            const QString no = QStringLiteral("Z%1").arg(++n);
            const QString memo = QLatin1String(table) == u"wq_sell" ? QStringLiteral("wq_sellmemo")
                                                                    : QStringLiteral("wq_loadmemo");
            const QVariantMap p{{"o", no},     {"k", QLatin1String(kind)},
                                {"c", client}, {"mode", mode},
                                {"m", 10 * n}, {"d", at}};
            exec(QStringLiteral("insert into %1(store_no,order_no,client_id,ctype,book_sum,money_m,money_s,"
                                "money_no,mode_id,other_fee,money_pf,salesman,order_date) "
                                "values(:s,:o,:c,:k,1,:m,:m,:m,:mode,1,2,'张三',:d)")
                     .arg(QLatin1String(table))
                     .toUtf8()
                     .constData(),
                 p);
            exec(QStringLiteral("insert into %1(store_no,order_no,seq_no,book_id,ctype,client_id,book_num,"
                                "money_m,money_s,sts_time,trans_time) values(:s,:o,1,7,:k,:c,1,:m,:m,:d,:d)")
                     .arg(memo)
                     .toUtf8()
                     .constData(),
                 p);
        }
        exec("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,ctype,client_id,book_num,money_m,"
             "money_s,sts_time,trans_time) values(:s,'ZR',1,7,'R',5,1,0,6,:d,:d)",
             {{"d", at}});
        for (const char* kind : {"G", "H", "P", "Q"})
            exec("insert into wq_pay(store_no,order_no,client_id,ctype,pay_id,money_pay,operator,order_date) "
                 "values(:s,:o,5,:k,4,3,'张三',:d)",
                 {{"o", QStringLiteral("Z") + QLatin1String(kind)}, {"k", QLatin1String(kind)}, {"d", at}});
        int rec = 500;
        for (const char* kind : {"C", "P", "U", "M"})
            exec("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,"
                 "operator) values(:s,:r,5,4,:k,4,:d,'','张三')",
                 {{"r", rec++}, {"k", QLatin1String(kind)}, {"d", at}});
        // What the rental return above took less than its fee.
        exec("insert into "
             "jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator) "
             "values(:s,:r,2,4,'U',-2,:d,'租借少收:8001 ZR','张三')",
             {{"r", rec++}, {"d", at}});
    };
    // Every row of every mode as a line of text; the members' balance is every movement so far,
    // of no period, and stays out.
    auto runAll = [this] {
        QStringList out;
        for (const QString& mode : {kModeAll, kModeRetailClass, kModeRetail, kModeTax}) {
            SettlementCriteria c = day(mode);
            c.from = core::PeriodStart(kDay);
            c.byClass = true;
            c.rentMoneyCal = true;
            for (const SettlementRow& r : Settlement(c).Run())
                if (r.className != u"会员预收余额")
                    out << test::SettlementRowText(mode, r);
        }
        return out;
    };
    const auto without = runAll();
    place(core::PeriodEnd(kDay));
    EXPECT_EQ(runAll().join(u'\n').toStdString(), without.join(u'\n').toStdString())
        << "movements at the instant after the period were counted";
    place(core::PeriodStart(kDay));
    const auto atStart = runAll();
    place(core::PeriodStart(kDay).addSecs(1));
    EXPECT_EQ(runAll().join(u'\n').toStdString(), atStart.join(u'\n').toStdString())
        << "movements at the period's first instant were not counted";
    EXPECT_NE(atStart, without);
}
