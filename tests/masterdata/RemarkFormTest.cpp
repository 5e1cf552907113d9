/*
 * Works the memo window through its own boxes and buttons and checks wq_remark after each stage:
 * writing, searching, changing the status or text, and deleting. A partner is chosen by typing a
 * number and pressing Return, which sets Ii_ClientID for the memos saved next. A search loads
 * TQ_Remark and puts the current memo into the boxes, so the same boxes serve as filter and as
 * editor, and tests clear them before an independent search. One test goes below the window and
 * measures the reads of the statement that supplies the grid's columns.
 */
#include "masterdata/RemarkForm.h"

#include "core/RunState.h"
#include "db/Dataset.h"
#include "masterdata/Remarks.h"
#include "support/DbFixture.h"
#include "support/RecordReads.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using masterdata::TRemarkForm;

namespace {

class RemarkFormTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // Customer 21 is looked up by id, member 31 by the member number M001.
        const QString s = core::G().Gs_StoreNo;
        WQdb().execSql("insert into wq_client (store_no, id, ctype, name) values (:s, 21, 'C', '城东书店')",
                       {{"s", s}});
        WQdb().execSql("insert into wq_client (store_no, id, ctype, name, member_no) values (:s, 31, 'M', "
                       "'王五', 'M001')",
                       {{"s", s}});
        // The same member number in another store: the lookup stays in this one.
        WQdb().execSql("insert into wq_client (store_no, id, ctype, name, member_no) values ('80002', 77, "
                       "'M', '别店', 'M002')");
    }
    // The partner is not set here: the memo is saved with whatever the caller chose in the window
    // before.
    void enter(TRemarkForm& f, const QString& title, const QString& man, const QString& content) {
        f.Et_Title->setText(title);
        f.Et_RemarkMan->setText(man);
        f.MM_Content->setPlainText(content);
        f.SaveBtn->click();
    }
    // The flag is trimmed so that padding in the column does not spoil the comparison with a
    // single digit.
    QString flag(int recNo) {
        return WQdb()
            .scalar("select trans_flag from wq_remark where rec_no=:r", {{"r", recNo}})
            .toString()
            .trimmed();
    }
    int count(const QString& sql) { return WQdb().scalar(sql).toInt(); }
    // The period ends on the day the newest memo was written: a memo written past midnight is of the
    // day after the one the window opened with.
    void endOnNewestMemo(TRemarkForm& f) {
        f.DateTimePicker2->setDate(
            WQdb().scalar("select max(remarkdate) from wq_remark").toDateTime().date());
    }
};

} // namespace

// The steps build on each other: three memos are written, one is found and changed, and that same
// one is deleted at the end, so the counts run 0, 3, 3, 2.
TEST_F(RemarkFormTest, AddSearchChangeStatusAndDelete) {
    TRemarkForm f;
    // Without a partner, for a customer, for a member found by number.
    f.SaveBtn->click();
    EXPECT_EQ(prompts->lastText(), "标题和留言人不能为空");
    EXPECT_EQ(count("select count(*) from wq_remark"), 0);
    enter(f, "无单位", "小李", "记一下");
    EXPECT_EQ(prompts->lastText(), "保存完毕");
    f.CT_Client_ID->setText("21");
    // Return in the number box runs the lookup; setting the text alone does not choose the
    // partner.
    QTest::keyClick(f.CT_Client_ID, Qt::Key_Return);
    EXPECT_EQ(f.Ii_ClientID, 21);
    // The content would close the statement and empty the table if it were pasted into the SQL.
    // The count of 3 below and the unchanged text read back later show that it was stored as plain
    // text.
    enter(f, "催款", "小王", "下周回款'); delete from wq_remark; --");
    // With the member kind chosen the box takes a member number instead of an id, and its label
    // changes to say so.
    f.RG_ClientType->button(2)->click();
    EXPECT_EQ(f.LbL_CTypeName->text(), "会员编号");
    f.CT_Client_ID->setText("M002");
    QTest::keyClick(f.CT_Client_ID, Qt::Key_Return);
    EXPECT_EQ(prompts->lastText(), "没有此编号的会员") << "a member of another store is not found";
    f.CT_Client_ID->setText("M001");
    QTest::keyClick(f.CT_Client_ID, Qt::Key_Return);
    EXPECT_EQ(f.Ii_ClientID, 31);
    enter(f, "会员回访", "小王", "满意");
    EXPECT_EQ(count("select count(*) from wq_remark"), 3);
    EXPECT_EQ(count("select count(*) from wq_remark where client_id=2 and sts='0' and trans_flag='0'"), 1);
    endOnNewestMemo(f);

    // Every memo is listed, the one without a partner row too; newest first.
    f.Btn_Query->click();
    EXPECT_EQ(f.TQ_Remark.recordCount(), 3);
    EXPECT_EQ(f.TQ_Remark.asString("title"), "会员回访");
    EXPECT_EQ(f.CT_Client_ID->text(), "M001") << "a member shows its number";
    // The shown memo's boxes filter the next search; a status filters too.
    f.Btn_Query->click();
    EXPECT_EQ(f.TQ_Remark.recordCount(), 1);
    f.Btn_Clear->click();
    // Part of a title is enough: 催 finds 催款.
    f.Et_Title->setText("催");
    f.Btn_Query->click();
    ASSERT_EQ(f.TQ_Remark.recordCount(), 1);
    EXPECT_EQ(f.TQ_Remark.asString("content"), "下周回款'); delete from wq_remark; --");
    const int recNo = f.TQ_Remark.asInteger("rec_no");

    // A memo already sent goes out again after a change or a status change.
    WQdb().execSql("update wq_remark set trans_flag='1' where rec_no=:r", {{"r", recNo}});
    f.Btn_SetSts->click();
    EXPECT_EQ(prompts->lastText(), "没选或选择状态不对");
    // 已处理 is stored as 1 in sts, and the same step turns the flag from 1 to 2.
    f.cb_RemarkSts->setCurrentText("已处理");
    f.Btn_SetSts->click();
    EXPECT_EQ(WQdb().scalar("select sts from wq_remark where rec_no=:r", {{"r", recNo}}).toString().trimmed(),
              "1");
    EXPECT_EQ(flag(recNo), "2");
    // A memo found by a search is current, so saving now updates it instead of adding a fourth.
    f.Et_Title->setText("催款(已回)");
    f.SaveBtn->click();
    EXPECT_EQ(prompts->lastText(), "修改完毕!注意看修改后内容,请重新按检索按钮.");
    EXPECT_EQ(WQdb().scalar("select title from wq_remark where rec_no=:r", {{"r", recNo}}).toString(),
              "催款(已回)");
    EXPECT_EQ(count("select count(*) from wq_remark"), 3) << "changed, not added";
    EXPECT_EQ(count("select count(*) from wq_remark where trans_flag='0'"), 2) << "never sent: stays new";

    // The boxes still hold the changed memo; they are cleared so that the status is the one filter
    // under test.
    f.Btn_Clear->click();
    f.cb_RemarkSts->setCurrentText("已处理");
    f.Btn_Query->click();
    ASSERT_EQ(f.TQ_Remark.recordCount(), 1);
    EXPECT_EQ(f.TQ_Remark.asString("sts_dict"), "已处理");

    // Delete asks first.
    prompts->answer(ui::Answer::No);
    f.DeleteBtn->click();
    EXPECT_EQ(count("select count(*) from wq_remark"), 3);
    prompts->answer(ui::Answer::Yes);
    // The list held just this memo, so it must be empty after the delete, while the two others
    // stay in the table.
    f.DeleteBtn->click();
    EXPECT_EQ(count("select count(*) from wq_remark"), 2);
    EXPECT_TRUE(f.TQ_Remark.isEmpty());
}

// The window's grid has its columns before the first search, from a statement that reads none of
// the memos.
TEST_F(RemarkFormTest, TheColumnsStatementReadsNoMemo) {
    // Three memos are present so that a statement that did scan the table would give a read count
    // above 0.
    for (int r = 1; r <= 3; ++r)
        WQdb().execSql("insert into wq_remark (title, remarkdate, markman, content, client_id, rec_no, "
                       "store_no, sts, trans_flag) values ('备忘', current_timestamp, '乙', '', 21, :r, :s, "
                       "'0', '0')",
                       {{"r", 800 + r}, {"s", core::G().Gs_StoreNo}});
    masterdata::RemarkSearch none;
    none.noRows = true;
    db::Dataset d;
    EXPECT_EQ(test::RecordReadsToOpen(WQdb(), d, masterdata::BuildRemarkSearch(none).text), 0);
    EXPECT_EQ(d.recordCount(), 0);
    // The column is known although no row came back, which is what the grid needs to build itself.
    EXPECT_GE(d.fieldIndex("sts_dict"), 0);
}

// Two rows sit on either side of the period's lower edge. If the from-day were 1 June, the memo of
// 31 May 23:59:59 would be left out and the one of 1 June 00:00:00 taken in, which with today's
// memo makes 2.
TEST_F(RemarkFormTest, PeriodCoversWholeDaysAndKindFilters) {
    TRemarkForm f;
    const QDate from = f.DateTimePicker1->date(); // the window's own from-day, as it opened
    f.CT_Client_ID->setText("21");
    QTest::keyClick(f.CT_Client_ID, Qt::Key_Return);
    enter(f, "今天", "甲", "");
    endOnNewestMemo(f);
    WQdb().execSql(
        "insert into wq_remark (title, remarkdate, markman, content, client_id, rec_no, store_no, sts, "
        "trans_flag) values ('很早', :d, '乙', '', 21, 900, :s, '0', '0')",
        {{"d", QDateTime(from.addDays(-1), QTime(23, 59, 59))}, {"s", core::G().Gs_StoreNo}});
    WQdb().execSql(
        "insert into wq_remark (title, remarkdate, markman, content, client_id, rec_no, store_no, sts, "
        "trans_flag) values ('月初', :d, '乙', '', 31, 901, :s, '0', '0')",
        {{"d", QDateTime(from, QTime(0, 0, 0))}, {"s", core::G().Gs_StoreNo}});
    f.Btn_Query->click();
    EXPECT_EQ(f.TQ_Remark.recordCount(), 2) << "from the start of the from-day";
    // The search filled the boxes from the memo it shows, so they are cleared before the kind is
    // tested.
    f.Btn_Clear->click();
    // With this box off the chosen kind filters: 月初 belongs to member 31 and drops out, 今天 belongs
    // to customer 21 and stays.
    f.cbx_AllDisp->setChecked(false);
    f.Btn_Query->click();
    EXPECT_EQ(f.TQ_Remark.recordCount(), 1) << "customers only";
    EXPECT_EQ(f.TQ_Remark.asString("title"), "今天");
}
