/*
 * Drives the opening-order window TFM_FstOrder against a test database and checks both what the
 * user is told and what is stored. Kind F orders land in wq_sell and kind E orders in wq_loading,
 * so the tests pick the table from the kind. The usual path is to open a window for a kind, fill
 * its fields, queue an answer for the confirmation, call the save handler, then read tables, log
 * and prompts. Changing and deleting start from a query instead, because both work on the row that
 * is current in the list.
 */
#include "accounts/FM_FstOrder.h"
#include "accounts/OpeningOrders.h"
#include "core/DocumentWriter.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "support/DbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

using namespace accounts;

namespace {

// Each test gets the base fixture's database plus two partners and a named operator. The helpers
// call the window's handlers directly, so no event loop or real dialog is involved; prompts takes
// the place of the dialogs.
class FstOrderTest : public test::DbTest {
protected:
    // The base SetUp has to run first, since the store number and the inserts below depend on what
    // it prepares. The operator's name is set here because later tests look for it in the operator
    // and last_uptname columns.
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        // Partner 5 has ctype C and is used for F orders; partner 6 has ctype P and is used for E
        // orders.
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:s,5,'C','新华书店','','0')",
            {{"s", store_}});
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:s,6,'P','人民供应社','','0')",
            {{"s", store_}});
    }
    std::unique_ptr<TFM_FstOrder> open(const char* kind) {
        auto f = std::make_unique<TFM_FstOrder>();
        f->SetKind(QLatin1String(kind));
        return f;
    }
    // Enters and saves one order; returns what the prompts showed last.
    QString save(TFM_FstOrder& f, int partner, const QString& moneyS, const QString& moneyM = {},
                 const QString& moneyNo = {}, const QDate& date = QDate(2023, 12, 31), bool asks = true) {
        // Partner 0 means the field is left untouched, which is how the missing-partner refusal is
        // reached. Setting the text alone is not enough, so the Enter handler is called to look
        // the code up.
        if (partner) {
            f.CT_Client_ID->setText(QString::number(partner));
            f.CT_Client_IDEnter();
        }
        f.CT_OrderDate->setDateTime(QDateTime(date, QTime(0, 0)));
        f.Et_MoneyS->setText(moneyS);
        f.Et_MoneyM->setText(moneyM);
        f.Et_MoneyNo->setText(moneyNo);
        // The answer must be queued before the save, because the question comes up inside
        // Btn_SaveClick. Pass asks as false when the input is refused before any question;
        // otherwise the unused answer fails the pendingAnswers check below.
        if (asks)
            prompts->answer(ui::Answer::Yes);
        f.Btn_SaveClick();
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        return prompts->lastText();
    }
    // Widens the query to every partner, so the list does not depend on the partner chosen in the
    // entry fields.
    void query(TFM_FstOrder& f) {
        f.cbx_AllClient->setChecked(true);
        f.Btn_QueryClick();
    }
    int count(const QString& sql, const QVariantMap& p = {}) { return WQdb().scalar(sql, p).toInt(); }
    QString store_;
};

} // namespace

TEST_F(FstOrderTest, SavesAmountsAsTypedAndRefusesWhatIsNoNumber) {
    struct Case {
        const char* what;
        const char* kind;
        int partner;
        const char *s, *m, *no;
        const char* message;
        double storedS, storedM, storedNo;
    } cases[] = {
        {"实洋 alone fills 码洋 and 未结款", "F", 5, "1000", "", "", "保存完毕！", 1000, 1000, 1000},
        {"a credit at the start stays negative", "E", 6, "200", "250", "-30", "保存完毕！", 200, 250, -30},
        {"12a is no number", "F", 5, "12a", "", "", "实洋“12a”不是有效的数字", 0, 0, 0},
        {"码洋 that is no number", "F", 5, "10", "1.2.3", "", "码洋“1.2.3”不是有效的数字", 0, 0, 0},
        {"no partner", "F", 0, "10", "", "", "单位不能为空", 0, 0, 0},
        {"no 实洋", "E", 6, "", "5", "", "实洋不能为空", 0, 0, 0},
    };
    // Running total of successful saves. A refused case must leave the row count at this value, so
    // one stray row is noticed in the case that wrote it.
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case keeps the partner left over from an earlier save from hiding
        // the missing-partner refusal.
        auto f = open(c.kind);
        // Whether the case succeeds is read from its expected message. The same flag tells save()
        // to queue a Yes, as these refusals come before the question.
        const bool ok = QByteArray(c.message) == "保存完毕！";
        EXPECT_EQ(save(*f, c.partner, QLatin1String(c.s), QLatin1String(c.m), QLatin1String(c.no),
                       QDate(2023, 12, 31), ok),
                  QString::fromUtf8(c.message));
        // Both tables are counted, so an order written to the wrong one still shows in the total.
        const int rows = count("select count(*) from wq_sell") + count("select count(*) from wq_loading");
        if (!ok) {
            EXPECT_EQ(rows, saved);
            continue;
        }
        ++saved;
        ASSERT_EQ(rows, saved);
        const QString table = QByteArray(c.kind) == "E" ? "wq_loading" : "wq_sell";
        // Selecting by partner finds one row only because each partner has a single successful
        // case. Another successful case for partner 5 or 6 would need a narrower condition.
        db::Query q = WQdb().exec("select money_s,money_m,money_no,client_id,operator,ctype from " + table +
                                      " where client_id=:c",
                                  {{"c", c.partner}});
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), c.storedS);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), c.storedM);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), c.storedNo);
        EXPECT_EQ(q.value(4).toString().trimmed(), "管理员");
        EXPECT_EQ(q.value(5).toString().trimmed(), QLatin1String(c.kind));
        // The entry is emptied for the next one; partner stays.
        EXPECT_TRUE(f->Et_MoneyS->text().isEmpty());
        EXPECT_EQ(f->Ii_ClientId, c.partner);
    }
}

// The cases build on each other and must stay in this order: the third expects 0002 because the
// first already took 0001 from the same counter on that date. The F order also gets 0001, as it
// counts separately and is stored in another table.
TEST_F(FstOrderTest, NumbersFollowTheOrderDateAndTheKindsCounter) {
    struct Case {
        const char* what;
        const char* kind;
        const char* headSel;
        const char* kindHead; // ORDERHEAD + kind
        const char* number;
        const char* counter;
    } cases[] = {
        {"E on the purchase counter", "E", "0", "", "A202312310001", "ORDERHEAD00"},
        {"F on the sales counter", "F", "0", "", "A202312310001", "ORDERHEAD01"},
        {"second E of the day", "E", "0", "", "A202312310002", "ORDERHEAD00"},
        {"per-kind head", "E", "1", "QC", "AQC202312310001", "ORDERHEADQC"},
    };
    core::G().ORDERHEAD = QStringLiteral("A");
    core::G().ORDERSEQTYPE = 1; // months elsewhere; opening orders keep the whole date
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With ORDERHEADSEL 0 the number is the general head, the date and four digits: A,
        // 20231231, 0001. With 1 the kind's own head goes in between, giving AQC202312310001, and
        // the counter is named after that head.
        core::G().ORDERHEADSEL = QLatin1String(c.headSel);
        core::SetConfigValue(QStringLiteral("ORDERHEAD") + QLatin1String(c.kind),
                             QString::fromUtf8(c.kindHead));
        auto f = open(c.kind);
        ASSERT_EQ(save(*f, QByteArray(c.kind) == "E" ? 6 : 5, "10"), "保存完毕！");
        const QString table = QByteArray(c.kind) == "E" ? "wq_loading" : "wq_sell";
        EXPECT_EQ(
            count("select count(*) from " + table + " where order_no=:o", {{"o", QLatin1String(c.number)}}),
            1);
        // Still exactly one counter row after the second E order: the existing row for that type
        // and date is advanced, not joined by another.
        EXPECT_EQ(count("select count(*) from wq_ordermaxid where ctype=:k and order_date='20231231'",
                        {{"k", QLatin1String(c.counter)}}),
                  1);
        EXPECT_EQ(
            count("select count(*) from wq_log where order_no=:o and op_type=:t",
                  {{"o", QLatin1String(c.number)},
                   {"t", QVariant(QStringLiteral("新增") + OpeningKindOf(QLatin1String(c.kind)).name)}}),
            1);
    }
}

// Two changes are made to one F order. The first goes through; the second is refused because the
// unsettled amount changed in the database after the order was opened.
TEST_F(FstOrderTest, ChangeKeepsTheNumberAndNeverOverwritesAPaymentMadeMeanwhile) {
    auto f = open("F");
    ASSERT_EQ(save(*f, 5, "100"), "保存完毕！");
    const QString no = WQdb().scalar("select order_no from wq_sell").toString().trimmed();
    // An E order of the same number in the other table.
    WQdb().execSql("insert into wq_loading(store_no,order_no,client_id,ctype,money_s,money_no,remark) "
                   "values(:s,:o,6,'E',7,7,'原样')",
                   {{"s", store_}, {"o", no}});
    query(*f);
    ASSERT_EQ(f->TQ_OrderList.recordCount(), 1);
    f->DBGrid1DblClick();
    EXPECT_EQ(f->Is_ChangingNo, no);
    // The kind stays while the order is open for change.
    f->SetKind(QStringLiteral("E"));
    // The SetKind call above is refused with a message, not queued for later. If the kind could
    // switch here, the save would aim at the other table.
    EXPECT_EQ(f->Is_Ctype, "F");
    EXPECT_EQ(prompts->lastText(), QStringLiteral("正在修改单据 %1，保存后才能切换单据类型").arg(no));

    f->Et_MoneyNo->setText("90");
    f->CT_Remark->setText("改过");
    prompts->answer(ui::Answer::Yes);
    f->Btn_SaveClick();
    EXPECT_EQ(prompts->lastText(), "保存完毕！");
    EXPECT_EQ(count("select count(*) from wq_sell where order_no=:o and money_no=90 and remark='改过' and "
                    "last_uptname='管理员'",
                    {{"o", no}}),
              1);
    // This row shares the number with the changed order, so it would show 90 and the new remark if
    // the update went to wq_loading.
    EXPECT_EQ(count("select count(*) from wq_loading where order_no=:o and money_no=7 and remark='原样'",
                    {{"o", no}}),
              1);
    EXPECT_EQ(
        count("select count(*) from wq_log where op_type='修改期初批销单' and order_no=:o", {{"o", no}}), 1);

    // Opened again; a voucher settles 40 before the save.
    query(*f);
    f->DBGrid1DblClick();
    // The window loaded money_no as 90 and the row now holds 50. Writing the typed 80 would undo
    // the settlement, so the save has to compare with the stored row and throw.
    WQdb().execSql("update wq_sell set money_no=50 where order_no=:o", {{"o", no}});
    f->Et_MoneyNo->setText("80");
    prompts->answer(ui::Answer::Yes);
    try {
        f->Btn_SaveClick();
        // Reached only when no exception was thrown; without it the test would pass on a silent
        // overwrite.
        ADD_FAILURE() << "the save went through";
    } catch (const core::DocumentChangedError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("已被收付款单结算"))) << e.text().toStdString();
    }
    EXPECT_DOUBLE_EQ(WQdb().scalar("select money_no from wq_sell where order_no=:o", {{"o", no}}).toDouble(),
                     50);
    // Still the one log row of the first change, so the refused save left neither a new amount nor
    // a log entry.
    EXPECT_EQ(count("select count(*) from wq_log where op_type='修改期初批销单'"), 1);
}

TEST_F(FstOrderTest, DeleteAllRemovesEveryListedHeaderWithOneLogRowEach) {
    auto f = open("E");
    for (const char* amount : {"10", "20", "30"})
        ASSERT_EQ(save(*f, 6, QLatin1String(amount)), "保存完毕！");
    // A payment line that belongs to none of the three orders. It must survive both deletions,
    // which the last check confirms.
    WQdb().execSql("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,money_pay) "
                   "values(:s,'P1',1,'X',10)",
                   {{"s", store_}});
    query(*f);
    ASSERT_EQ(f->TQ_OrderList.recordCount(), 3);
    EXPECT_EQ(f->Lbl_Sum->text(), QStringLiteral("实洋合计：60.00"));
    prompts->answer(ui::Answer::Yes);
    f->Button2Click(); // the current one
    // Searched for among all the prompts, so a message shown after the question does not matter.
    EXPECT_EQ(prompts->texts().contains(QStringLiteral("确认删除此条记录吗?")), true);
    EXPECT_EQ(f->TQ_OrderList.recordCount(), 2);
    // With the box ticked the same button takes the whole list and asks a different, stronger
    // question. Two orders are left at this point.
    f->cbx_DelAll->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    f->Button2Click();
    EXPECT_EQ(prompts->texts().contains(QStringLiteral("注意!将删除全部列表记录!继续吗?")), true);
    EXPECT_EQ(count("select count(*) from wq_loading"), 0);
    // One row from the single deletion and two from the deletion of the list.
    EXPECT_EQ(count("select count(*) from wq_log where op_type='删除期初进货单'"), 3);
    EXPECT_EQ(count("select count(*) from wq_paymemo"), 1);
}
