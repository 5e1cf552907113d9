/*
 * Drives the partner statement window against a test database: orders, vouchers and prepayments
 * are stored first, then a window is opened and a partner chosen, which builds the statement. The
 * tests compare the listed rows, the running sums and the labels, and then use the window's
 * handlers for ticks, filters, sorting, remarks, supplier rows and printing. Statement rows live
 * in the table jx_paylisttemp under a record number and a store, so several tests add rows of
 * another store, or a second window, to show that a statement touches its own rows alone.
 */
#include "accounts/FM_CompAccount.h"
#include "core/Dialect.h"
#include "core/DocumentWriter.h"
#include "core/RunState.h"
#include "db/DatasetModel.h"
#include "printing/FM_PrintOrder.h"
#include "support/DbFixture.h"
#include "support/WindowKeys.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

using namespace accounts;

namespace {

// Lies inside the date range that open() sets, so orders stored with the default date fall within
// the statement.
const QDateTime kDay(QDate(2026, 3, 10), QTime(10, 0));

// The helpers write for the store in store_. Partner 5 is a customer and partner 6 a supplier in
// every test.
class CompAccountTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        // The fee payments in these tests are stored with this same number as their pay_id.
        core::G().CHARGEACCOUNTDEFID = 9;
        client(5, "C", "新华书店");
        client(6, "P", "人民供应社");
    }
    // The last two values matter to the wholesale test: the class marks a wholesale client and the
    // member number holds the number of its supplier.
    void client(int id, const char* kind, const char* name, const char* cclass = "",
                const char* member = "") {
        exec("insert into wq_client(store_no,id,ctype,name,name_jp,sts,cclass,member_no) "
             "values(:s,:id,:k,:n,'','0',:cc,:m)",
             {{"id", id},
              {"k", QLatin1String(kind)},
              {"n", QString::fromUtf8(name)},
              {"cc", QString::fromUtf8(cclass)},
              {"m", QLatin1String(member)}});
    }
    void exec(const QString& sql, QVariantMap p = {}) {
        // Set last, so store_ decides the store of each helper's row. Tests write rows for another
        // store by changing store_ for a while, and must put it back before they open a window.
        p.insert("s", store_);
        WQdb().execSql(sql, p);
    }
    // Amounts are stored as positive numbers for returns too; the sign seen in the list comes from
    // the statement. The value called open goes to money_no, the part not yet settled, and 0 means
    // a settled order.
    void order(const char* table, const char* no, int partner, const char* kind, double m, double s,
               double fee, double open, const QDateTime& date = kDay, const char* remark = "") {
        exec(QStringLiteral("insert into ") + QLatin1String(table) +
                 " (store_no,order_no,client_id,ctype,money_m,money_s,other_fee,money_no,order_date,remark) "
                 "values(:s,:o,:c,:k,:m,:ms,:f,:n,:d,:r)",
             {{"o", QLatin1String(no)},
              {"c", partner},
              {"k", QLatin1String(kind)},
              {"m", m},
              {"ms", s},
              {"f", fee},
              {"n", open},
              {"d", date},
              {"r", QString::fromUtf8(remark)}});
    }
    void voucher(const char* no, int partner, const char* kind, double pay, const char* line = nullptr,
                 double linePay = 0) {
        exec("insert into "
             "wq_pay(store_no,order_no,client_id,ctype,money_pay,money_no,pay_id,order_date,sts_time) "
             "values(:s,:o,:c,:k,:p,0,4,:d,:d)",
             {{"o", QLatin1String(no)}, {"c", partner}, {"k", QLatin1String(kind)}, {"p", pay}, {"d", kDay}});
        // A voucher without a line text is a bare header. With one, the text goes to sub_order_no,
        // where a deduction or a fee is named instead of an order number.
        if (line)
            exec("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_pay) "
                 "values(:s,:o,1,:l,:p)",
                 {{"o", QLatin1String(no)}, {"l", QString::fromUtf8(line)}, {"p", linePay}});
    }
    void payother(int rec, int partner, const char* kind, double m, int payId = 4,
                  const char* remark = "预存") {
        exec(
            "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,operator,"
            "trans_flag) values(:s,:r,:c,:p,:k,:m,:d,:rm,'张三','0')",
            {{"r", rec},
             {"c", partner},
             {"p", payId},
             {"k", QLatin1String(kind)},
             {"m", m},
             {"d", kDay},
             {"rm", QString::fromUtf8(remark)}});
    }
    std::unique_ptr<TFM_CompAccount> open(bool moneyAdd = true, bool otherFee = false, bool fst = false) {
        // The options are set before a partner is chosen, so the first statement is already built
        // with them. setChecked() does not emit clicked(), which is why tests that change an
        // option later call its Click handler themselves.
        auto f = std::make_unique<TFM_CompAccount>();
        f->DTP_From->setDate(QDate(2026, 1, 1));
        f->DTP_To->setDate(QDate(2026, 12, 31));
        f->cbx_MoneyAdd->setChecked(moneyAdd);
        f->cbx_Otherfee->setChecked(otherFee);
        f->cbx_FstOrder->setChecked(fst);
        return f;
    }
    static void choose(TFM_CompAccount& f, int partner) {
        f.CT_Client_ID->setText(QString::number(partner));
        // Setting the text alone chooses nobody; this call looks the number up and builds the
        // statement.
        f.CT_Client_IDEnter();
    }
    // "ctype money_m/money_s/money_no" of every listed row, in list order.
    static QStringList sorted(QStringList l) {
        // Plain string order, for tests where the order of the list does not matter. "S 10/8/8"
        // comes before "S 100/80/80" because '/' sorts before '0'.
        l.sort();
        return l;
    }
    static QStringList rows(db::Dataset& list) {
        QStringList out;
        for (int r = 0; r < list.recordCount(); ++r) {
            // Walks the list by moving its current row and leaves it on the last one. A test that
            // goes on to act on a particular row has to locate it again.
            list.setCurrentRow(r);
            out << list.asString("ctype").trimmed() + u' ' + QString::number(list.asFloat("money_m")) + u'/' +
                       QString::number(list.asFloat("money_s")) + u'/' +
                       QString::number(list.asFloat("money_no"));
        }
        return out;
    }
    static QString sums(const TFM_CompAccount& f) {
        // In the order total, amount due, paid and open, the same order as the sums strings in the
        // test cases.
        return QStringList{QString::number(f.If_Money_m_sum), QString::number(f.If_money_s_sum),
                           QString::number(f.If_Money_Pay_sum), QString::number(f.If_Money_no_sum)}
            .join('/');
    }
    int count(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p).toInt(); }
    QString store_;
};

} // namespace

TEST_F(CompAccountTest, RowsSignsAndRunningSums) {
    // The same partner number in another store, with rows of every kind under the same numbers:
    // none of them may count in this store's statement.
    const QString own = store_;
    // From here to the restore below, the helpers write to the other store. Its amounts differ
    // from those of the own store, so a row that slipped in would change the sums.
    store_ = QStringLiteral("80009");
    client(5, "C", "分店新华");
    order("wq_sell", "S1", 5, "S", 900, 900, 9, 900);
    order("wq_sell", "C1", 5, "C", 90, 90, 0, 90);
    order("wq_sell", "F1", 5, "F", 60, 60, 0, 60);
    voucher("G1", 5, "G", 70, "其它费用", 7);
    exec("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_pay) "
         "values(:s,'G1',2,'预收款扣除',-33)");
    payother(1, 5, "C", 55);
    payother(3, 5, "U", 33, 9, "运费");
    store_ = own;

    order("wq_sell", "S1", 5, "S", 200, 160, 0, 160);
    order("wq_sell", "C1", 5, "C", 100, 80, 5, 80);
    order("wq_sell", "S0", 5, "S", 0, 30, 0, 0); // settled, money_m 0
    order("wq_sell", "F1", 5, "F", 50, 50, 0, 50);
    voucher("G1", 5, "G", 300, "预收款扣除", -200);
    voucher("H1", 5, "H", 20);
    payother(1, 5, "C", 70);
    payother(2, 5, "F", 11, 4, "发票");
    payother(3, 5, "U", 30, 9, "运费"); // a fee: never a prepayment row
    // A fee line of 12 against the fee of 30 entered just above leaves 18 open, the figure the fee
    // row shows when fees are included.
    voucher("G2", 5, "G", 12, "其它费用", 12);

    struct Case {
        const char* what;
        bool moneyAdd, otherFee, fst, notZero;
        QStringList kinds; // the listed kinds, sorted
        // For the first case the total is 200 - 100 = 100: the voucher H1 shows -20 in the list
        // but stays out of this sum. Leaving prepayments out takes 70 + 11 = 81 off the paid sum,
        // 573 to 492, and gives the open sum back the same 81, -1 to 80.
        const char* sums;  // m/s/pay/no
    } cases[] = {
        // s: 160 + 30 - (80 + 5); pay: 300 + 200 + 12 - 20 + 70 + 11; no: 160 - 80 - 81
        {"everything but fees and opening orders",
         true,
         false,
         false,
         false,
         {"2", "2", "C", "G", "G", "H", "S", "S"},
         "100/105/573/-1"},
        {"prepayments left out of the sums",
         false,
         false,
         false,
         false,
         {"2", "2", "C", "G", "G", "H", "S", "S"},
         "100/105/492/80"},
        {"only open orders; vouchers and prepayments stay",
         true,
         false,
         false,
         true,
         {"2", "2", "C", "G", "G", "H", "S"},
         "100/75/573/-1"},
        // fees: entered 30, used 12 -> due +30, open +18; F adds 50 everywhere
        {"fees and opening orders",
         true,
         true,
         true,
         false,
         {"0", "2", "2", "C", "F", "G", "G", "H", "S", "S"},
         "150/185/573/67"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so no option or sum carries over from the case before.
        auto f = open(c.moneyAdd, c.otherFee, c.fst);
        f->cbx_MoneyNoNot0->setChecked(c.notZero);
        choose(*f, 5);
        QStringList kinds;
        for (const QString& r : rows(f->TQ_OrderList))
            kinds << r.section(' ', 0, 0);
        kinds.sort();
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(sums(*f), QLatin1String(c.sums));
        const QStringList all = rows(f->TQ_OrderList);
        // The return is listed with all signs turned. The row shows -80, while the sum of amounts
        // due takes off 85, because the return's other fee of 5 is counted there as well.
        EXPECT_TRUE(all.contains("C -100/-80/-80"));
        // Turning the sign of a zero can give a negative zero, which prints as "-0"; both
        // spellings are accepted.
        EXPECT_TRUE(all.contains("H -20/-20/-0") || all.contains("H -20/-20/0"));
        EXPECT_TRUE(all.contains("2 0/70/0"));
        if (c.otherFee) {
            // The row shows what is still open, 30 - 12 = 18, while the sum of amounts due takes
            // the full 30 and the 12 is part of the paid sum.
            EXPECT_TRUE(all.contains("0 0/18/0"));
        }
        // locate() has to come first in the condition: it also moves the cursor to S0 for the
        // check below. With the filter for open orders on, S0 is settled and not in the list.
        ASSERT_TRUE(f->TQ_OrderList.locate("order_no", "S0") || c.notZero);
        if (!c.notZero) {
            // S0 has a total of 0, so there is nothing to divide its amount by; the list gives a
            // discount of 1 instead.
            EXPECT_DOUBLE_EQ(f->TQ_OrderList.asFloat("discount"), 1.0);
        }
    }
}

TEST_F(CompAccountTest, EmptyStatementAndSideSwitch) {
    auto f = open(true, true);
    choose(*f, 5);
    // With fees included, the fee row appears even when there is nothing to list, and all its
    // amounts are 0.
    EXPECT_EQ(rows(f->TQ_OrderList), QStringList{"0 0/0/0"});
    EXPECT_EQ(f->ST_money_s_Sum->text(), "0.00");
    EXPECT_EQ(f->ST_money_no_Sum->text(), "0.00");
    f->RB_Provider->setChecked(true);
    // Changing sides drops the partner as well as the list, since a customer number means nothing
    // among the suppliers. The rebuild further down then has nobody to work for and asks for a
    // partner.
    f->RG_ClientTypeClick();
    EXPECT_EQ(f->Ii_ClientID, 0);
    EXPECT_EQ(f->TQ_OrderList.recordCount(), 0);
    EXPECT_EQ(f->Lbl_DueSum->text(), QStringLiteral("应付合计:"));
    f->Button2Click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择客户或供应商!"));
}

TEST_F(CompAccountTest, TicksFiltersSortAndSelectedSums) {
    order("wq_sell", "S1", 5, "S", 200, 160, 0, 160, kDay, "甲");
    order("wq_sell", "S2", 5, "S", 100, 90, 0, 90, kDay.addDays(1), "乙");
    order("wq_sell", "C1", 5, "C", 10, 8, 0, 8, kDay.addDays(2));
    auto f = open();
    choose(*f, 5);
    ASSERT_EQ(f->TQ_OrderList.recordCount(), 3);
    f->TQ_OrderList.locate("order_no", "S1");
    // The double click ticks the current row, so the row has to be located first.
    f->DBGrid1DblClick();
    EXPECT_EQ(f->ST_SeleMoneyS->text(), "160.00");
    f->cbx_OnlyDispSele->setChecked(true);
    f->cbx_OnlyDispSeleClick();
    // Reading the rows also moves the cursor, hence the new locate() before the row is unticked.
    EXPECT_EQ(rows(f->TQ_OrderList), QStringList{"S 200/160/160"});
    f->cbx_OnlyDispSele->setChecked(false);
    f->cbx_OnlyDispSeleClick();
    EXPECT_EQ(f->TQ_OrderList.recordCount(), 3);
    // The tick survived the filter; untick it again.
    f->TQ_OrderList.locate("order_no", "S1");
    EXPECT_EQ(f->TQ_OrderList.asString("sele_sts"), "1");
    f->DBGrid1DblClick();
    EXPECT_EQ(f->ST_SeleMoneyS->text(), "0.00");

    // Remark prefix, and its inversion.
    f->Et_AddRemark->setText("甲");
    f->cbx_SeleRemark->setChecked(true);
    f->cbx_SeleRemarkClick();
    EXPECT_EQ(rows(f->TQ_OrderList), QStringList{"S 200/160/160"});
    f->cbx_NotEqual->setChecked(true);
    f->cbx_SeleRemarkClick();
    // S2 with another remark and C1 with an empty one: a row without a remark counts as not
    // matching and stays in the inverted list.
    EXPECT_EQ(f->TQ_OrderList.recordCount(), 2);
    f->cbx_NotEqual->setChecked(false);
    // No remark handler runs here. The click of the type filter has to take the remark boxes as
    // they now stand, or the prefix would still hide C1, whose remark is empty.
    f->cbx_SeleRemark->setChecked(false);
    f->Et_OrderType->setText("批销退");
    f->cbx_SeleOrderType->setChecked(true);
    f->cbx_SeleOrderTypeClick();
    EXPECT_EQ(rows(f->TQ_OrderList), QStringList{"C -10/-8/-8"});
    f->cbx_SeleOrderType->setChecked(false);
    f->cbx_SeleOrderTypeClick();

    // 全选, then a rebuild: the ticks and their sums go together.
    f->cb_SetSele->setCurrentText("全选");
    f->Btn_SetSeleClick();
    // 160 + 90 - 8: the ticked return lowers the sum.
    EXPECT_EQ(f->ST_SeleMoneyS->text(), "242.00");
    f->Button2Click();
    EXPECT_EQ(f->ST_SeleMoneyS->text(), "0.00");
    EXPECT_DOUBLE_EQ(f->Id_SeleS, 0);

    // Title clicks: 折扣 sorts by date; 降序 newest first; a table column sorts by itself.
    auto* m = qobject_cast<db::DatasetModel*>(f->DBGrid1->model());
    // The direction is read when a title is clicked, so ticking the box beforehand is enough.
    f->cbx_Desc->setChecked(true);
    f->DBGrid1TitleClick(m->columnOfField("discount"));
    // This local hides the fixture's order() for the rest of the test, so further orders would
    // have to be stored above it.
    QStringList order;
    for (int r = 0; r < 3; ++r) {
        f->TQ_OrderList.setCurrentRow(r);
        order << f->TQ_OrderList.asString("order_no").trimmed();
    }
    EXPECT_EQ(order, (QStringList{"C1", "S2", "S1"}));
    f->cbx_Desc->setChecked(false);
    f->DBGrid1TitleClick(m->columnOfField("money_s"));
    f->TQ_OrderList.first();
    // Ascending by the signed amount: the return stands at -8, below 90 and 160.
    EXPECT_EQ(f->TQ_OrderList.asString("order_no").trimmed(), "C1");
}

// Ticked rows are drawn red, returns fuchsia whether ticked or not; the rest plainly.
TEST_F(CompAccountTest, TickedRowsRedReturnsFuchsia) {
    order("wq_sell", "S1", 5, "S", 200, 160, 0, 160, kDay);
    order("wq_sell", "S2", 5, "S", 100, 90, 0, 90, kDay.addDays(1));
    order("wq_sell", "C1", 5, "C", 10, 8, 0, 8, kDay.addDays(2));
    order("wq_sell", "C2", 5, "C", 10, 8, 0, 8, kDay.addDays(3));
    auto f = open();
    choose(*f, 5);
    for (const char* no : {"S1", "C1"}) {
        ASSERT_TRUE(f->TQ_OrderList.locate("order_no", no));
        f->DBGrid1DblClick();
    }
    // An empty QVariant stands for a row without a colour of its own. C1 is ticked and C2 is not,
    // yet both expect the same colour, so the return's colour wins over the tick.
    const struct {
        const char* no;
        QVariant colour;
    } rows[] = {{"S1", QColor(Qt::red)},
                {"S2", QVariant()},
                {"C1", QColor(Qt::magenta)},
                {"C2", QColor(Qt::magenta)}};
    QAbstractItemModel* m = f->DBGrid1->model();
    for (const auto& r : rows) {
        ASSERT_TRUE(f->TQ_OrderList.locate("order_no", r.no));
        // The model's row number is the list's current row, which is why each order is located
        // first.
        const QVariant brush = m->index(f->TQ_OrderList.currentRow(), 1).data(Qt::ForegroundRole);
        // Compares the colours and maps a missing brush to an empty QVariant, so a row drawn
        // plainly differs from one drawn explicitly in black.
        EXPECT_EQ(brush.isValid() ? QVariant(brush.value<QBrush>().color()) : QVariant(), r.colour) << r.no;
    }
}

TEST_F(CompAccountTest, RemarksReachTheOrdersAndGuardAgainstLaterSaves) {
    // Another store's order of the same number, stored first, keeps its remark.
    const QString own = store_;
    store_ = QStringLiteral("80009");
    order("wq_sell", "S2", 5, "S", 100, 90, 0, 90, kDay, "外店");
    store_ = own;
    order("wq_sell", "S1", 5, "S", 200, 160, 0, 160, kDay, "旧");
    order("wq_sell", "S2", 5, "S", 100, 90, 0, 90, kDay.addDays(1), "");
    order("wq_sell", "S3", 5, "S", 100, 90, 0, 90, kDay.addDays(2), "对'账");
    voucher("G1", 5, "G", 30);
    // The time stamp an order window would have read when it loaded S2. It has to be fetched
    // before the remark is changed, as the refused save further down depends on it being out of
    // date.
    const QVariant loaded =
        WQdb().scalar("select sts_time from wq_sell where order_no='S2' and store_no=:s", {{"s", store_}});
    auto f = open();
    choose(*f, 5);
    // Another store's statement row under this statement's number, client and order: not listed,
    // not changed.
    exec("insert into jx_paylisttemp(rec_no,store_no,client_id,order_no,ctype,remark) "
         "values(:r,'80009',5,'S2','S','外店')",
         {{"r", f->Ii_RecNO}});
    f->TQ_OrderList.refresh();
    // S1, S2, S3 and the voucher G1; the row of the other store would make it five.
    ASSERT_EQ(f->TQ_OrderList.recordCount(), 4);
    f->TQ_OrderList.locate("order_no", "S2");
    // The apostrophe would end a string literal if the text were pasted into the SQL, so this also
    // checks that the remark arrives intact.
    f->Et_AddRemark->setText("核'对");
    f->cb_SetRemkType->setCurrentText("单张");
    // Replaces the remark of the current row's order, both in the order table and in the statement
    // row.
    f->Btn_SetRemkClick();
    EXPECT_EQ(WQdb()
                  .scalar("select remark from wq_sell where order_no='S2' and store_no=:s", {{"s", store_}})
                  .toString(),
              "核'对");
    EXPECT_EQ(WQdb().scalar("select remark from wq_sell where store_no='80009'").toString(), "外店");
    EXPECT_EQ(WQdb().scalar("select remark from jx_paylisttemp where store_no='80009'").toString(), "外店");
    EXPECT_EQ(f->TQ_OrderList.asString("order_no").trimmed(), "S2"); // the cursor stays on the order
    EXPECT_EQ(f->TQ_OrderList.asString("remark"), "核'对");
    // An order window that loaded S2 before cannot save over the remark.
    EXPECT_EQ(WQdb().execSql("update wq_sell set remark='窗口' where order_no='S2' and store_no=:s and " +
                                 core::StsTimeUnchangedCondition(),
                             {{"OLD_sts_time", loaded}, {"s", store_}}),
              0);

    f->DBGrid1DblClick(); // a tick, then 全部: every tick back to 0
    f->Et_AddRemark->setText("核");
    f->cb_SetRemkType->setCurrentText("全部");
    f->Btn_SetRemkClick();
    // The new text goes in front of the old remark, separated by a colon. S2 already begins with
    // that text and is left as it is, so repeating the action does not pile up prefixes.
    EXPECT_EQ(WQdb().scalar("select remark from wq_sell where order_no='S1'").toString(), "核:旧");
    EXPECT_EQ(WQdb()
                  .scalar("select remark from wq_sell where order_no='S2' and store_no=:s", {{"s", store_}})
                  .toString(),
              "核'对"); // begins with 核
    EXPECT_EQ(WQdb().scalar("select remark from wq_sell where order_no='S3'").toString(), "核:对'账");
    // The voucher is listed in the statement, but its remark in wq_pay stays untouched: the action
    // covers orders.
    EXPECT_EQ(count("select count(*) from wq_pay where remark like '核%'"), 0);
    for (int r = 0; r < f->TQ_OrderList.recordCount(); ++r) {
        f->TQ_OrderList.setCurrentRow(r);
        EXPECT_EQ(f->TQ_OrderList.asString("sele_sts"), "0");
    }
    EXPECT_EQ(f->ST_SeleMoneyS->text(), "0.00");
}

TEST_F(CompAccountTest, TwoWholesaleStatementsKeepTheirOwnSupplierRows) {
    // Another store's client 9 is a wholesale client; this store's is not.
    const QString own = store_;
    store_ = QStringLiteral("80009");
    client(9, "C", "外店总发", "总发", "6");
    store_ = own;
    // Clients 7 and 8 both name supplier 6, so two windows will list the same supplier documents
    // and must keep separate copies of the rows.
    client(7, "C", "总发甲", "总发", "6");
    client(8, "C", "总发乙", "总发", "6");
    client(9, "C", "普通", "");
    client(10, "C", "缺号", "总发", "");
    client(11, "C", "错号", "总发", "A6");
    order("wq_loading", "I1", 6, "I", 100, 70, 0, 70);
    voucher("P1", 6, "P", 20);
    order("wq_sell", "S1", 7, "S", 50, 40, 0, 40);

    struct Refusal {
        int client;
        const char* message;
    } refusals[] = {{0, "请先选择客户"},
                    {9, "客户类别设置不对，应设为总发类型"},
                    {10, "总发客户的对应供应商（会员）编号不能为空"},
                    {11, "总发客户的对应供应商（会员）编号“A6”不是整数"}};
    for (const Refusal& r : refusals) {
        auto f = open();
        // Number 0 stands for a window in which no partner was chosen at all.
        if (r.client)
            choose(*f, r.client);
        f->cbx_CreBook->setChecked(true);
        f->cbx_CreBookClick();
        EXPECT_EQ(prompts->lastText(), QString::fromUtf8(r.message));
        // A refusal also takes the tick back, so the box does not claim supplier rows that were
        // never built.
        EXPECT_FALSE(f->cbx_CreBook->isChecked());
    }

    // Two windows stay open side by side for the rest of the test, as two users would have them,
    // each with its own record number.
    auto a = open();
    choose(*a, 7);
    a->cbx_CreBook->setChecked(true);
    a->cbx_CreBookClick();
    auto b = open();
    choose(*b, 8);
    b->cbx_CreBook->setChecked(true);
    b->cbx_CreBookClick();
    // Another store's statement row of the supplier under the number a's rebuild takes stays.
    const int next = count("select coalesce(max(max_id),0)+1 from wq_maxid where ctype='ACCOUNT'");
    // Same record number and supplier as a's coming rebuild, but another store. Clearing or
    // listing by number alone would catch this row.
    exec("insert into jx_paylisttemp(rec_no,store_no,client_id,order_no,ctype) values(:r,'80009',6,'X9','I')",
         {{"r", next}});
    a->Button2Click(); // a rebuilds after b
    ASSERT_EQ(a->Ii_RecNO, next);
    EXPECT_EQ(count("select count(*) from jx_paylisttemp where store_no='80009'"), 1);
    // The supplier's purchase and payment are listed with positive amounts, and X9 of the other
    // store is absent.
    EXPECT_EQ(sorted(rows(a->TQ_ProvOrderList)), (QStringList{"I 100/70/70", "P 20/20/0"}));
    b->TQ_ProvOrderList.refresh();
    // The refresh reads b's rows from the table again, so it would show if a's rebuild had removed
    // or doubled them.
    EXPECT_EQ(sorted(rows(b->TQ_ProvOrderList)), (QStringList{"I 100/70/70", "P 20/20/0"}));
    EXPECT_EQ(a->ST_money_Ps_Sum->text(), "70.00");
    EXPECT_EQ(a->ST_money_PPay_Sum->text(), "20.00");
    EXPECT_EQ(a->If_money_s_sum, 40); // the client's own sums stay the client's

    // The supplier list prints its own totals.
    a->cbx_PrnSel->setChecked(true);
    QPointer<printing::TFM_PrintOrder> prn = a->MakePrintWindow();
    ASSERT_TRUE(prn);
    // The print window works on the list inside a, not on a copy, so it has to be deleted while a
    // still exists.
    EXPECT_EQ(prn->TQ_Print.data(), &a->TQ_ProvOrderList);
    // The amounts come from the supplier's rows, not from the client's 40. The open total stays
    // 70, as the payment of 20 was not settled against the purchase.
    EXPECT_TRUE(prn->Is_Items.contains(QStringLiteral("应付合计:70.00  已付合计:20.00  未付合计:70.00")))
        << prn->Is_Items.join('|').toStdString();
    EXPECT_EQ(prn->edtHeaderFont->text(), QStringLiteral("对账单"));
    delete prn.data();

    // Closing removes only the window's own rows.
    const int bRows = count("select count(*) from jx_paylisttemp where rec_no=:r", {{"r", b->Ii_RecNO}});
    // Client 8 has no orders, so b's rows are the supplier's two documents.
    EXPECT_EQ(bRows, 2);
    a->close();
    // Counts the rows of the whole store: once a is closed, what remains is exactly b's.
    EXPECT_EQ(count("select count(*) from jx_paylisttemp where store_no=:s", {{"s", store_}}), bRows);
}

TEST_F(CompAccountTest, PrepaymentRowsAndThePurgeByTheServerClock) {
    payother(1, 5, "C", 40);
    payother(2, 5, "F", 15, 4, "开票");
    payother(3, 5, "U", 9, 9, "费用");
    auto f = open();
    choose(*f, 5);
    // Both prepayment kinds appear as rows of type 2 with the amount in the middle column; the fee
    // is not among them.
    EXPECT_EQ(sorted(rows(f->TQ_OrderList)), (QStringList{"2 0/15/0", "2 0/40/0"}));

    // The ages are counted from the server's clock, so a wrong clock on the workstation cannot
    // shift the result.
    const QDateTime now = core::GetServerDateTime();
    for (int days : {2, 4})
        exec("insert into jx_paylisttemp(rec_no,store_no,client_id,order_no,ctype,sts_time) "
             "values(:r,:s,5,'old','S',:t)",
             {{"r", 900 + days}, {"t", now.addDays(-days)}});
    // Opening another window clears out old statement rows. The row two days old survives and the
    // one four days old goes, while the rows of the window still open are kept.
    auto g = open();
    EXPECT_EQ(count("select count(*) from jx_paylisttemp where rec_no=902"), 1);
    EXPECT_EQ(count("select count(*) from jx_paylisttemp where rec_no=904"), 0);
    EXPECT_EQ(count("select count(*) from jx_paylisttemp where rec_no=:r", {{"r", f->Ii_RecNO}}), 2);
}

// The statement's range holds its first day from midnight and its last day to its last half
// second; the moments just outside it stay out.
TEST_F(CompAccountTest, TheRangeHoldsItsDaysWholeAndNothingBeyond) {
    const QDate first(2026, 3, 9), last(2026, 3, 10);
    // The two orders outside the range carry large amounts of their own, so the sums would give
    // away either one if it were counted.
    order("wq_sell", "S0", 5, "S", 900, 900, 0, 900, QDateTime(first.addDays(-1), QTime(23, 59, 59, 500)));
    order("wq_sell", "S1", 5, "S", 100, 80, 0, 80, QDateTime(first, QTime(0, 0)));
    order("wq_sell", "S2", 5, "S", 10, 8, 0, 8, QDateTime(last, QTime(23, 59, 59, 500)));
    order("wq_sell", "S3", 5, "S", 700, 700, 0, 700, QDateTime(last.addDays(1), QTime(0, 0)));
    auto f = open();
    f->FromDateCheck->setChecked(true);
    f->ToDateCheck->setChecked(true);
    // Narrows the whole year set by open() to two days; it has to happen before the partner is
    // chosen, which builds the statement.
    f->DTP_From->setDate(first);
    f->DTP_To->setDate(last);
    choose(*f, 5);
    EXPECT_EQ(sorted(rows(f->TQ_OrderList)), (QStringList{"S 10/8/8", "S 100/80/80"}));
    // 100 + 10, 80 + 8, nothing paid, and both orders fully open.
    EXPECT_EQ(sums(*f), "110/88/0/88");
}

// The partner box typed into as the keyboard sends it: a number refused with Enter takes the
// statement of the partner before away with that partner, and one typed over it without Enter is
// looked up by 生成 as Enter would, so the statement is of the partner the box shows.
TEST_F(CompAccountTest, TheStatementIsOfThePartnerTheBoxShows) {
    client(7, "C", "三中");
    order("wq_sell", "S1", 5, "S", 200, 160, 0, 160);
    order("wq_sell", "S2", 7, "S", 100, 80, 0, 80);
    auto f = open();
    // The unique_ptr owns the window, so it must not delete itself on closing, or it would be
    // freed twice.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    test::ShowActive(f.get());
    // The typed keys go to the window that holds the keyboard, so the test stops here if this one
    // does not get it.
    ASSERT_TRUE(test::HasKeyboardSoon(f.get()));
    test::Retype(f->CT_Client_ID, "5", true);
    ASSERT_EQ(sorted(rows(f->TQ_OrderList)), QStringList{"S 200/160/160"});
    test::Retype(f->CT_Client_ID, "9999", true);
    EXPECT_EQ(prompts->lastText(), "不存在此客户");
    // The refused number clears the partner too. If 5 stayed behind, the rebuild below would list
    // its orders while the box shows 9999.
    EXPECT_EQ(f->Ii_ClientID, 0);
    EXPECT_EQ(f->TQ_OrderList.recordCount(), 0);
    f->Button2Click();
    EXPECT_EQ(prompts->lastText(), QStringLiteral("请选择客户或供应商!"));

    test::Retype(f->CT_Client_ID, "5", true);
    // Without Enter the window still holds partner 5 at this point; the next click has to look up
    // 7 before it builds the statement.
    test::Retype(f->CT_Client_ID, "7", false);
    f->Button2Click();
    EXPECT_EQ(f->Ii_ClientID, 7);
    EXPECT_EQ(sorted(rows(f->TQ_OrderList)), QStringList{"S 100/80/80"});
}
