/*
 * Drives the window TFM_PayOther, which enters, lists, changes, deletes and prints rows of
 * jx_payother, against a test database. Entry and query keep separate kinds: SetInKind decides
 * what a save writes, SetQryKind what the list shows. Changes, deletions and remarks act on the
 * list, so those tests query first. Several tests add rows of a second store under the same
 * numbers, because a row is identified by store and rec_no together. The last group adds a member
 * share server, where member rows are read from the server and new ones are written to both
 * databases.
 */
#include "accounts/FM_PayOther.h"
#include "accounts/PayOtherWork.h"
#include "core/BookLookup.h"
#include "core/RunState.h"
#include "db/Dataset.h"
#include "exchange/MembDM.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PdfText.h"
#include "support/DbFixture.h"
#include "support/MembShareServer.h"
#include "support/RecordReads.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

using namespace accounts;

namespace {

// Adds a named operator, customer 5 and supplier 6 to the base fixture. The helpers set fields and
// then call the handlers that would normally follow from user input.
class PayOtherTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        addClient(5, "C", "新华书店");
        addClient(6, "P", "人民供应社");
    }
    // An empty store stands for the fixture's own one, so only tests about a second store need to
    // pass it.
    void addClient(int id, const char* kind, const char* name, const QString& store = {}) {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:s,:id,:k,:n,'','0')",
            {{"s", store.isEmpty() ? store_ : store},
             {"id", id},
             {"k", QLatin1String(kind)},
             {"n", QString::fromUtf8(name)}});
    }
    // Writes the row directly, past the window's checks and past the number counter. The caller
    // must therefore choose a rec_no that is free within that store.
    void addRow(const QString& store, int recNo, int client, const char* kind, double money,
                const QString& remark = {}) {
        WQdb().execSql(
            "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,"
            "operator,trans_flag) values(:s,:r,:c,4,:k,:m,current_timestamp,:rm,'张三','0')",
            {{"s", store},
             {"r", recNo},
             {"c", client},
             {"k", QLatin1String(kind)},
             {"m", money},
             {"rm", remark}});
    }
    std::unique_ptr<TFM_PayOther> open() { return std::make_unique<TFM_PayOther>(); }
    // A text that is not in the combo gives index -1, which clears the selection instead of
    // failing here; a misspelt mode then shows up only at the save.
    static void choose(QComboBox* combo, const QString& text) {
        combo->setCurrentIndex(combo->findText(text));
    }
    // The code is resolved to a partner by the Enter handler, not by setText. Choose the entry
    // kind first, since a member is entered by member number, such as A1, and the others by id.
    static void partner(TFM_PayOther& f, const QString& code) {
        f.CT_ClientID->setText(code);
        f.CT_ClientIDEnter();
    }
    // Runs the query for the kind over every partner and date.
    static void query(TFM_PayOther& f, const QString& kind) {
        f.SetQryKind(kind);
        f.cbx_AllClient->setChecked(true);
        f.cbx_From->setChecked(false);
        f.cbx_To->setChecked(false);
        f.Btn_QueryClick();
    }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return WQdb().scalar(sql, params); }
    // Counts the rows of every store, so tests with a second store must include its rows in the
    // expected number.
    int rows() { return scalar("select count(*) from jx_payother").toInt(); }

    QString store_;
};

} // namespace

// The list's columns come before any query, from a statement that finds nothing: it reads none of
// the records, whatever shape the query kind gives it.
TEST_F(PayOtherTest, TheColumnsStatementReadsNoRecord) {
    addClient(7, "M", "会员甲");
    // Three rows of each kind, numbered 1 to 3 and 11 to 13 so that they do not collide. Without
    // matching rows, a count of zero reads would prove nothing.
    for (int r = 1; r <= 3; ++r) {
        addRow(store_, r, 5, "C", 10);
        addRow(store_, 10 + r, 7, "M", 10);
    }
    const struct {
        const char* kind;
        bool sum;
    } cases[] = {{"C", false}, {"M", false}, {"M", true}};
    for (const auto& k : cases) {
        PayOtherCriteria c;
        c.kind = QLatin1String(k.kind);
        c.sum = k.sum;
        c.order = QStringLiteral("录入日期");
        // This flag makes the built statement find nothing while it keeps its columns.
        c.noRows = true;
        const PayOtherQuery q = BuildPayOtherQuery(c);
        db::Dataset d;
        // Counts the record reads caused by opening the dataset. An empty result alone would not
        // do, as a statement can scan the whole table and still return no row.
        EXPECT_EQ(test::RecordReadsToOpen(WQdb(), d, q.sql.text, q.sql.params), 0) << k.kind << k.sum;
        EXPECT_EQ(d.recordCount(), 0) << k.kind << k.sum;
        // The columns must be there even though no row is, because the list is laid out from them.
        EXPECT_GE(d.fieldIndex("pay_name"), 0) << k.kind << k.sum;
    }
}

// One table of entries covers the kinds C, P, U, F and M. The star is put before a remark that
// looks like a voucher's only for C and P, and not a second time if it is already there. The
// on-account mode is refused for C, while the U, F and M cases save with it.
TEST_F(PayOtherTest, SavesPerKind) {
    struct Case {
        const char* what;
        const char* kind;
        int uType; // radio group of 其它费用; -1 otherwise
        const char* partner;
        const char* money;
        const char* mode;
        const char* remark;
        const char* refusal; // empty: saved
        int client;
        double stored;
        const char* storedRemark;
    } cases[] = {
        {"预收 to the cent", "C", -1, "5", "12.5", "现金", "三月", "", 5, 12.5, "三月"},
        {"预收 remark of a voucher gets a star", "C", -1, "5", "10", "现金", "销售收款单G1", "", 5, 10,
         "*销售收款单G1"},
        {"预付 negative, starred remark unchanged", "P", -1, "6", "-30", "支票", "*进货付款单9", "", 6, -30,
         "*进货付款单9"},
        {"预付 voucher remark starred", "P", -1, "6", "5", "现金", "进货退货收款单Q1", "", 6, 5,
         "*进货退货收款单Q1"},
        {"预收 on account refused", "C", -1, "5", "10", "挂帐", "", "支付方式不对!", 0, 0, ""},
        {"预收 without partner refused", "C", -1, "", "10", "现金", "", "单位不能为空", 0, 0, ""},
        {"预收 without amount refused", "C", -1, "5", "", "现金", "", "付款金额不能为空", 0, 0, ""},
        {"其它费用 of the own store: partner 2, any pay mode", "U", 2, "", "8", "挂帐", "销售收款单X", "", 2,
         8, "销售收款单X"},
        {"其它费用 of a supplier", "U", 1, "6", "9", "挂帐", "", "", 6, 9, ""},
        {"开发票 of a customer", "F", -1, "5", "100", "挂帐", "", "", 5, 100, ""},
        {"会员预收: remark never starred, any pay mode", "M", -1, "A1", "50", "挂帐", "销售收款单Z", "", 40,
         50, "销售收款单Z"},
    };
    // Member 40 gets the member number A1, which is what the member case types as its partner
    // code.
    addClient(40, "M", "会员甲");
    WQdb().execSql("update wq_client set member_no='A1' where id=40");
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = open();
        f->SetInKind(QLatin1String(c.kind));
        // The radio group decides whose fee it is, so it comes before the partner. The handler is
        // called by hand after the button is checked. Choice 2, the own store, needs no partner:
        // the row is stored with client 2.
        if (c.uType >= 0) {
            f->RG_InUType->button(c.uType)->setChecked(true);
            f->RG_InUTypeClick();
        }
        if (*c.partner)
            partner(*f, QLatin1String(c.partner));
        f->CT_Money->setText(QLatin1String(c.money));
        choose(f->CT_Mode, QString::fromUtf8(c.mode));
        f->CT_Remark->setText(QString::fromUtf8(c.remark));
        // Only these two refusals come before the question. The wrong pay mode is refused after
        // it, so that case queues a Yes too, and the check on pending answers proves it was used.
        const bool asks =
            QByteArray(c.refusal) != "单位不能为空" && QByteArray(c.refusal) != "付款金额不能为空";
        if (asks)
            prompts->answer(ui::Answer::Yes);
        f->Btn_SaveClick();
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
        if (*c.refusal) {
            EXPECT_EQ(prompts->lastText(), QString::fromUtf8(c.refusal));
            // A refusal must not write anything, so the total stays at the number of saves so far.
            EXPECT_EQ(rows(), saved);
            continue;
        }
        ++saved;
        EXPECT_EQ(prompts->lastText(), "保存完毕！");
        ASSERT_EQ(rows(), saved);
        // The newest entry has the highest rec_no, so the first row in descending order is the one
        // just saved.
        db::Query q =
            WQdb().exec("select client_id,money_m,remark,ctype,operator,pay_id from jx_payother order by "
                        "rec_no desc");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.client);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), c.stored);
        EXPECT_EQ(q.value(2).toString(), QString::fromUtf8(c.storedRemark));
        EXPECT_EQ(q.value(3).toString().trimmed(), QLatin1String(c.kind));
        EXPECT_EQ(q.value(4).toString(), "管理员");
        // The entry is cleared for the next one.
        EXPECT_TRUE(f->CT_Money->text().isEmpty());
    }
}

// The amount is formatted before the user confirms it, so 12.5 already reads 12.50 when the
// question appears and stays that way after a No. A lone minus sign is refused without a question,
// which is why no answer is queued for it.
TEST_F(PayOtherTest, AmountIsRewrittenToTheCentBeforeTheQuestion) {
    auto f = open();
    partner(*f, "5");
    f->CT_Money->setText("12.5");
    prompts->answer(ui::Answer::No);
    f->Btn_SaveClick();
    EXPECT_EQ(f->CT_Money->text(), "12.50");
    EXPECT_EQ(rows(), 0);
    f->CT_Money->setText("-");
    f->Btn_SaveClick();
    EXPECT_TRUE(prompts->lastText().contains("收款金额")) << prompts->lastText().toStdString();
    EXPECT_EQ(rows(), 0);
}

// A row opened for change keeps its kind and is updated in place with its log; a quoted remark
// goes in and out as typed.
TEST_F(PayOtherTest, ChangeKeepsTheKindAndLogsTheOldAmount) {
    addRow(store_, 7, 5, "C", 100, "原");
    auto f = open();
    query(*f, "C");
    ASSERT_EQ(f->TQ_PayOther.recordCount(), 1);
    f->DBGrid1DblClick();
    EXPECT_TRUE(f->Lbl_Changing->isVisibleTo(f.get()));
    EXPECT_EQ(f->InKind(), "C");
    // The kind is fixed while a row is open for change; this call has no effect, and the saved row
    // is still of kind C.
    f->SetInKind("P");
    EXPECT_EQ(f->InKind(), "C");
    f->CT_Money->setText("120");
    // Quotes, a semicolon and a comment mark would break or alter a statement that had the remark
    // pasted into its text.
    const QString quoted = QStringLiteral("O'Brien \"书\" ; drop table x --");
    f->CT_Remark->setText(quoted);
    // Another store's row under the same number stays as it is.
    addRow(QStringLiteral("80009"), 7, 5, "C", 100, "分店");
    prompts->answer(ui::Answer::Yes);
    f->Btn_SaveClick();
    EXPECT_EQ(prompts->lastText(), "保存完毕！");
    // This store's changed row and the other store's untouched one. An insert in place of an
    // update would give three.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(
        scalar("select count(*) from jx_payother where store_no='80009' and money_m=100 and remark='分店' "
               "and client_id=5")
            .toInt(),
        1);
    // Removed so that the select by rec_no alone below can only find this store's row.
    WQdb().execSql("delete from jx_payother where store_no='80009'");
    db::Query q = WQdb().exec("select ctype,client_id,money_m,remark from jx_payother where rec_no=7");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), "C");
    EXPECT_EQ(q.value(1).toInt(), 5);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 120);
    EXPECT_EQ(q.value(3).toString(), quoted);
    q.finish();
    // The log keeps the row number and the amount before the change: row 7 held 100.00, not the
    // new 120.
    EXPECT_EQ(scalar("select order_no from wq_log where op_type='预收预付修改'").toString(), "7:100.00");
    EXPECT_FALSE(f->Lbl_Changing->isVisibleTo(f.get()));
    query(*f, "C");
    EXPECT_EQ(f->TQ_PayOther.asString("remark"), quoted);

    // Gone meanwhile: said so, nothing written.
    f->DBGrid1DblClick();
    // The row vanishes while it is open in the window. The save must notice that its update has no
    // target and must not insert the row again.
    WQdb().execSql("delete from jx_payother");
    prompts->answer(ui::Answer::Yes);
    f->Btn_SaveClick();
    EXPECT_EQ(prompts->lastText(), "此记录已被删除，请查询");
    EXPECT_EQ(rows(), 0);
}

// Another store's operator, partner and row under the same numbers, stored first: the operator list
// and a row opened for change are this store's, the partner's side (客户) taken from this store's
// partner of that id.
TEST_F(PayOtherTest, ARowOpenedForChangeIsThisStoresWithItsOwnPartner) {
    const QString other = QStringLiteral("80009");
    WQdb().execSql("insert into wq_operator(store_no,id,name) values('80009','09','外店员')");
    addClient(8, "P", "外店供应商", other);
    addRow(other, 9, 8, "U", 999, "外店");
    addClient(8, "C", "本店客户");
    addRow(store_, 9, 8, "U", 30, "本店");
    auto f = open();
    EXPECT_LT(f->cb_Operator->findText("外店员"), 0);
    // click() also emits the clicked signal, as a user's click would, which setChecked alone does
    // not.
    f->RG_QUType->button(0)->click(); // the fees of customers
    query(*f, "U");
    // The list may hold the rows of both stores under number 9, so the row is picked by its
    // store_no instead of its position.
    int own = -1;
    for (int row = 0; row < f->TQ_PayOther.recordCount(); ++row)
        if (f->TQ_PayOther.valueAt(row, f->TQ_PayOther.fieldIndex("store_no")).toString().trimmed() == store_)
            own = row;
    ASSERT_GE(own, 0);
    f->TQ_PayOther.setCurrentRow(own);
    f->DBGrid1DblClick();
    EXPECT_EQ(f->CT_Money->text(), "30.00");
    EXPECT_EQ(f->CT_Remark->text(), "本店");
    // Partner 8 is a customer in this store and a supplier in the other. Looking the id up without
    // the store could give the supplier's button.
    EXPECT_EQ(f->RG_InUType->checkedId(), 0); // 客户
    EXPECT_EQ(f->Ii_ClientId, 8);
}

// Tries the five actions as an operator without rights. Each must be refused with the rights
// message and leave the stored row as it was.
TEST_F(PayOtherTest, EachActionWithoutItsRightChangesNothing) {
    addRow(store_, 1, 5, "C", 50, "备注");
    auto f = open();
    query(*f, "C");
    ASSERT_EQ(f->TQ_PayOther.recordCount(), 1);
    // The operator is switched only after the list is filled. The row actions then have a current
    // row and cannot be turned down merely for the lack of one.
    core::G().Gs_OperatorId = QStringLiteral("77");
    const QString refusal = QStringLiteral("对不起，你没有[");
    const std::vector<std::pair<const char*, std::function<void()>>> actions{
        {"query", [&] { f->Btn_QueryClick(); }},
        {"save",
         [&] {
             // The entry is complete, so a missing partner or amount cannot be the reason for the
             // refusal.
             partner(*f, "5");
             f->CT_Money->setText("10");
             f->Btn_SaveClick();
         }},
        {"change", [&] { f->DBGrid1DblClick(); }},
        {"delete", [&] { f->Button2Click(); }},
        {"remark",
         [&] {
             f->Et_NewRemark->setText("新");
             f->Btn_SetRemarkClick();
         }},
    };
    for (const auto& [what, action] : actions) {
        SCOPED_TRACE(what);
        // Old messages are dropped, so the text checked below must come from this action.
        prompts->clear();
        action();
        EXPECT_TRUE(prompts->lastText().startsWith(refusal)) << prompts->lastText().toStdString();
        EXPECT_EQ(rows(), 1);
        EXPECT_EQ(scalar("select remark from jx_payother").toString(), "备注");
        EXPECT_DOUBLE_EQ(scalar("select money_m from jx_payother").toDouble(), 50);
    }
    EXPECT_FALSE(f->Lbl_Changing->isVisibleTo(f.get()));
}

// Two stores' rows share rec_no and partner 2: a delete takes only this store's.
TEST_F(PayOtherTest, DeleteTakesOnlyThisStoresRows) {
    const QString other = QStringLiteral("80002");
    addClient(2, "U", "分店本店", other);
    addRow(store_, 3, 2, "U", 10);
    addRow(other, 3, 2, "U", 20);
    addRow(store_, 4, 2, "U", 30);
    auto f = open();
    query(*f, "U");
    ASSERT_EQ(f->TQ_PayOther.recordCount(), 3);
    // Makes the other store's row current. It has the same rec_no and partner as the first own row
    // and differs in store and amount.
    ASSERT_TRUE(f->TQ_PayOther.locate("money_m", 20.0));
    f->Button2Click();
    EXPECT_EQ(prompts->lastText(), "在总店不能修改分店数据！");
    EXPECT_EQ(rows(), 3);

    // Deleting the whole list does not stop at the other store's row but passes over it: rows 3
    // and 4 of this store go, the row of 20 stays.
    f->cbx_DelAll->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    f->Button2Click();
    EXPECT_TRUE(prompts->lastText().contains("1 条")) << prompts->lastText().toStdString();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(scalar("select store_no from jx_payother").toString().trimmed(), other);
    // The list was read again after the deletion and still shows the row that was kept.
    EXPECT_EQ(f->TQ_PayOther.recordCount(), 1);
}

// A saved entry shows in the window's own list at once, as the list's query finds it (a 预付 row
// saved meanwhile stays out of a list of 预收).
TEST_F(PayOtherTest, TheListShowsWhatWasJustSaved) {
    addRow(store_, 900, 5, "C", 20);
    auto f = open();
    query(*f, "C");
    ASSERT_EQ(f->TQ_PayOther.recordCount(), 1);
    // After the first save the list holds 20 and 30, sum 50.00. The second save is a P row of 7,
    // so the list of C rows keeps two rows and the same sum.
    const struct {
        const char* kind;
        const char* partner;
        const char* money;
        int listed;
        const char* sum;
    } saves[] = {{"C", "5", "30", 2, "合计：50.00"}, {"P", "6", "7", 2, "合计：50.00"}};
    for (const auto& e : saves) {
        f->SetInKind(QLatin1String(e.kind));
        partner(*f, QLatin1String(e.partner));
        f->CT_Money->setText(QLatin1String(e.money));
        choose(f->CT_Mode, "现金");
        prompts->answer(ui::Answer::Yes);
        f->Btn_SaveClick();
        EXPECT_EQ(f->TQ_PayOther.recordCount(), e.listed) << e.kind;
        EXPECT_EQ(f->Lbl_Sum->text(), QString::fromUtf8(e.sum)) << e.kind;
    }
    // A changed amount shows too.
    ASSERT_TRUE(f->TQ_PayOther.locate("money_m", 30.0));
    f->DBGrid1DblClick();
    f->CT_Money->setText("35");
    prompts->answer(ui::Answer::Yes);
    f->Btn_SaveClick();
    EXPECT_EQ(f->Lbl_Sum->text(), "合计：55.00");

    addClient(40, "M", "会员甲");
    WQdb().execSql("update wq_client set member_no='A1' where id=40");
    // A second window starts with an empty member list. A list without rows must still be
    // refreshed by a save, as long as its query was run.
    auto g = open();
    g->SetQryKind("M");
    g->Btn_QueryClick();
    ASSERT_EQ(g->TQ_PayOther.recordCount(), 0);
    g->SetInKind("M");
    partner(*g, "A1");
    g->CT_Money->setText("50");
    prompts->answer(ui::Answer::Yes);
    g->Btn_SaveClick();
    EXPECT_EQ(prompts->lastText(), "保存完毕！");
    ASSERT_EQ(g->TQ_PayOther.recordCount(), 1);
    EXPECT_DOUBLE_EQ(g->TQ_PayOther.asFloat("money_m"), 50);
}

// The query takes only the C rows, 50 + 25.5 = 75.50. The P row of 99 is there to show that the
// list's actions do not reach past what is listed.
TEST_F(PayOtherTest, RemarksOfListedRowsAndTheListSum) {
    addRow(store_, 1, 5, "C", 50);
    addRow(store_, 2, 5, "C", 25.5);
    addRow(store_, 3, 6, "P", 99);
    auto f = open();
    query(*f, "C");
    ASSERT_EQ(f->TQ_PayOther.recordCount(), 2);
    EXPECT_EQ(f->Lbl_Sum->text(), "合计：75.50");
    // The surrounding spaces are cut off before the remark is stored, as the exact comparison
    // below requires.
    f->Et_NewRemark->setText("  对账 ");
    f->RB_RemarkAll->setChecked(true);
    prompts->answer(ui::Answer::Yes);
    f->Btn_SetRemarkClick();
    EXPECT_EQ(scalar("select count(*) from jx_payother where remark='对账'").toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from jx_payother where remark='对账' and ctype='P'").toInt(), 0);

    // A partner must be chosen when 全部单位 is off; an amount bound must be a number.
    f->cbx_AllClient->setChecked(false);
    f->Btn_QueryClick();
    EXPECT_EQ(prompts->lastText(), "单位不能为空");
    f->cbx_AllClient->setChecked(true);
    f->Et_MoneyMin->setText("3-");
    f->Btn_QueryClick();
    EXPECT_TRUE(prompts->lastText().contains("金额下限")) << prompts->lastText().toStdString();
    // A lower bound of 30 drops the 25.5 row and leaves the one of 50, which is also the sum
    // expected in the printed list.
    f->Et_MoneyMin->setText("30");
    f->Btn_QueryClick();
    EXPECT_EQ(f->TQ_PayOther.recordCount(), 1);

    // The list prints to a PDF with its title and sum.
    QPointer<printing::TFM_PrintOrder> prn = f->MakePrintWindow();
    const QString pdf = tempPath("list.pdf");
    ASSERT_TRUE(prn->PrintToPdf(pdf));
    const QString text = test::PdfPages(pdf).join('\n');
    EXPECT_TRUE(text.contains("预收款列表")) << text.toStdString();
    EXPECT_TRUE(text.contains("合计") && text.contains("50.00")) << text.toStdString();
    delete prn;
}

// The history can be opened only from a row with a negative amount and a retail order number as
// its remark. The first part goes through the refusals in turn: no list, an unsuitable row, no
// opener installed.
TEST_F(PayOtherTest, RetailLinkOpensAndRequeriesTheHistory) {
    addClient(40, "M", "会员甲");
    WQdb().execSql("update wq_client set member_no='A1' where id=40");
    addRow(store_, 1, 40, "M", -12, "A20260101001");
    addRow(store_, 2, 40, "M", -8, "A20260101002");
    addRow(store_, 3, 40, "M", 100);
    auto f = open();
    core::SetBookHistoryOpener({});
    f->Btn_HistoryClick();
    EXPECT_EQ(prompts->lastText(), "请检索，选中零售扣费记录");
    query(*f, "M");
    ASSERT_EQ(f->TQ_PayOther.recordCount(), 3);
    // The last row holds +100 and no order number, so it does not qualify as a retail deduction.
    f->TQ_PayOther.last();
    f->Btn_HistoryClick();
    EXPECT_EQ(prompts->lastText(), "请选中零售扣费记录：金额为负，备注里有相关零售单号");
    f->TQ_PayOther.first();
    f->Btn_HistoryClick();
    EXPECT_EQ(prompts->lastText(), "图书交易历史窗口不可用");

    QWidget history;
    std::vector<std::pair<core::BookHistoryRequest, QWidget*>> seen;
    core::SetBookHistoryOpener([&](QWidget*, const core::BookHistoryRequest& r) -> QWidget* {
        seen.emplace_back(r, r.existing);
        return &history;
    });
    f->Btn_HistoryClick();
    // With the link on, moving to another row is enough to send a new request; the button is not
    // pressed again.
    f->cbx_Link->setChecked(true);
    f->TQ_PayOther.next();
    // The opener is global and its lambda refers to local variables of this test, so it must be
    // removed before they go out of scope.
    core::SetBookHistoryOpener({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first.selType, 8);
    EXPECT_EQ(seen[0].first.orderNo, "A20260101001");
    EXPECT_FALSE(seen[0].first.useStartDate);
    EXPECT_TRUE(seen[0].first.run);
    // The first request has no window to reuse. The second one carries the widget returned by the
    // first, so one history window is queried again instead of another being opened.
    EXPECT_EQ(seen[0].second, nullptr);
    EXPECT_EQ(seen[1].first.orderNo, "A20260101002");
    EXPECT_EQ(seen[1].second, &history);
}

// A new window starts at index 1. Once 0 is stored as the default, a window created afterwards
// starts at 0, which shows that the value is read back from the configuration.
TEST_F(PayOtherTest, DefaultMemberListKindIsStored) {
    auto f = open();
    EXPECT_EQ(f->cb_QryType->currentIndex(), 1);
    f->cb_QryType->setCurrentIndex(0);
    f->Btn_SetDefaultClick();
    EXPECT_EQ(scalar("select myvalue from wq_configure where name='INPUTMEMBERTYPE'").toString().trimmed(),
              "0");
    EXPECT_EQ(open()->cb_QryType->currentIndex(), 0);
}

namespace {

// Adds a second database that plays the member share server, with one member and one row of 300 on
// it. The local database does not know the member, so finding A1 proves that the server was asked.
class SharedMembersTest : public PayOtherTest {
protected:
    void SetUp() override {
        PayOtherTest::SetUp();
        server_ =
            std::make_unique<test::MembShareServer>(tempPath("server.fdb"), "80009", "mfptmbvnok", "k9");
        // The network settings must be written before TMembDM is created, as it has to come up
        // enabled.
        server_->writeNetworkIni(2);
        dm_ = std::make_unique<exchange::TMembDM>();
        ASSERT_TRUE(dm_->isEnabled());
        core::G().USESALEMONEYPRESHARE = QStringLiteral("1");
        server_->database().execSql("insert into wq_client(store_no,id,ctype,name,member_no,sts) "
                                    "values('80009',40,'M','会员甲','A1','0')");
        server_->database().execSql(
            "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,"
            "remark,trans_flag,member_no) values('80009',1,40,4,'M',300,current_timestamp,"
            "'',  '0','A1')");
        // A local row with the same store and number that a local change would hit.
        addRow(store_, 1, 5, "C", 70);
        // The row above was inserted without the counter. Raising the counter to 1 keeps the next
        // new entry from taking the same number.
        WQdb().execSql("update wq_maxid set max_id=1 where ctype='PAYOTHER'");
    }
    // Undoes SetUp in reverse: the client module goes before the server, and the base fixture
    // comes last.
    void TearDown() override {
        dm_.reset();
        server_.reset();
        PayOtherTest::TearDown();
    }
    std::unique_ptr<test::MembShareServer> server_;
    std::unique_ptr<exchange::TMembDM> dm_;
};

} // namespace

// The query shows the server's 300, not the local 70. Opening for change, deleting and setting a
// remark are each refused, because the listed row's store and number also fit a local row, which
// would be hit instead.
TEST_F(SharedMembersTest, TheListIsTheServersAndChangesAreRefused) {
    auto f = open();
    query(*f, "M");
    ASSERT_EQ(f->TQ_PayOther.recordCount(), 1);
    EXPECT_DOUBLE_EQ(f->TQ_PayOther.asFloat("money_m"), 300);
    EXPECT_EQ(f->TQ_PayOther.asString("member_no").trimmed(), "A1");
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { f->DBGrid1DblClick(); }, [&] { f->Button2Click(); }, [&] { f->Btn_SetRemarkClick(); }}) {
        prompts->clear();
        action();
        EXPECT_EQ(prompts->lastText(), "会员预收款在会员共享服务器上，请新增一笔冲正");
    }
    // The local row still holds its 70 and the server still has its single row, so the refused
    // actions wrote to neither side.
    EXPECT_EQ(rows(), 1);
    EXPECT_DOUBLE_EQ(scalar("select money_m from jx_payother").toDouble(), 70);
    EXPECT_EQ(server_->database().scalar("select count(*) from jx_payother").toInt(), 1);
}

// A correction is entered as a new negative amount. It must be stored once in the local database
// and once on the server, and not twice on either side.
TEST_F(SharedMembersTest, ANewMemberEntryArrivesOnce) {
    auto f = open();
    f->SetInKind("M");
    // A number the server does not have is reported at once, before an amount is entered. The same
    // window then accepts A1.
    partner(*f, "A404");
    EXPECT_EQ(prompts->lastText(), "没有此会员编号!");
    partner(*f, "A1");
    EXPECT_EQ(f->Ii_ClientId, 40);
    f->CT_Money->setText("-20");
    f->CT_Remark->setText("冲正");
    prompts->answer(ui::Answer::Yes);
    f->Btn_SaveClick();
    EXPECT_EQ(prompts->lastText(), "保存完毕！");
    EXPECT_EQ(scalar("select count(*) from jx_payother where member_no='A1' and money_m=-20").toInt(), 1);
    EXPECT_EQ(
        server_->database()
            .scalar("select count(*) from jx_payother where member_no='A1' and money_m=-20 and remark='冲正'")
            .toInt(),
        1);
}
