// The order query's buttons as the operator presses them: questions, refusals, rows mirrored.
#include "stock/BookInFindForm.h"

#include "core/PackLabelOpener.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "masterdata/StoresAndWarehouses.h"
#include "printing/FM_PrnLabel.h"
#include "stock/StockFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

using namespace stock;

namespace {

// Drives the order query form through its click handlers against a small database and reads the
// result back from the tables, the grid rows and the recorded prompts. SetUp stores one client,
// three one-line sales orders and one payment voucher; a test then grants or withdraws rights,
// opens the form with query(), makes a row current with select() and calls a handler. Answers to
// questions must be queued in prompts before the handler that asks them runs. The form keeps rows
// read at query time, so several tests change the tables behind it to see whether the stored state
// is consulted.
class BookInFindActionsTest : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the inserts below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        core::G().Gi_StoreCnt = 1;
        core::G().USEORDERINUPTSTS = QStringLiteral("1");
        // Stock starts at 100 in warehouse 1, and the sales below are inserted straight into the
        // tables without booking it. Deleting one order therefore gives its single copy back and
        // shows as 101.
        addBook(1, "红楼梦", 30);
        addStock(1, 1, 100);
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,sts,trans_flag,sub_lib,sub_money,tot_money,"
            "ibdiscount) values(:s,102,'C','书店甲','0','0',0,0,0,1)",
            {{"s", store_}});
        for (const char* no : {"S1", "S2", "S3"}) {
            WQdb().execSql(
                "insert into wq_sell(store_no,order_no,ctype,client_id,order_date,money_m,money_s,"
                "money_no,book_sum,rec_num,other_fee,print_num,trans_flag,sts,operator,discount,remark,"
                "sts_time) values(:s,:o,'S',102,current_timestamp,30,24,24,1,1,0,0,'0','0','管理员',0.8,"
                "'旧',current_timestamp)",
                {{"s", store_}, {"o", QLatin1String(no)}});
            // The line agrees with its header: 1 copy at 30 with discount 0.8 gives 24, the
            // money_s of both.
            WQdb().execSql(
                "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,"
                "book_num,discount,money_m,money_s,exch_rate,lib_no,ctype,client_id,sts) values(:s,:o,1,1,"
                "'红楼梦','9787','人民',30,1,0.8,30,24,0,1,'S',102,'0')",
                {{"s", store_}, {"o", QLatin1String(no)}});
        }
        // cflag '3' makes G1 a voucher that belongs to an order, which the deletion test relies
        // on; the invoice test resets it to '0'.
        WQdb().execSql(
            "insert into wq_pay(store_no,order_no,client_id,order_date,ctype,money_sum,money_pay,"
            "money_no,operator,sts_time,cflag) values(:s,'G1',102,current_timestamp,'G',24,24,0,'管理员',"
            "current_timestamp,'3')",
            {{"s", store_}});
    }
    // The matching clause makes a repeated call overwrite the stored right instead of adding a
    // second row, so a test can switch the same right off and on again.
    void setRight(const char* right, bool on) {
        WQdb().execSql(
            "update or insert into wq_operatormemo(id,yourright,cflag,store_no) values('01',:r,:f,:s) "
            "matching(store_no,id,yourright)",
            {{"r", QLatin1String(right)}, {"f", on ? "Y" : "N"}, {"s", store_}});
    }
    // Opens the form on one entry of its kind list and runs the query. The tests use 5 for sales
    // orders, 2, 4, 16 and 17 for vouchers and 14 for voided orders.
    std::unique_ptr<TBookInFindForm> query(int kind) {
        auto f = std::make_unique<TBookInFindForm>();
        // The unique_ptr owns the form; if closing it also deleted it, the pointer would free it a
        // second time.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->LB_ItemSel->setCurrentRow(kind);
        f->FromDateCheck->setChecked(false);
        f->ToDateCheck->setChecked(false);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns the form.
        EXPECT_TRUE(f->BitBtn2Click());
        // select() and the tests walk rowCount(), so the rows have to be loaded before an order
        // can be looked up.
        f->Headers().loadAll();
        return f;
    }
    // Makes the row of the given order current, which is the row the handlers act on. Order
    // numbers are compared trimmed, so padding from the database does not matter. A missing order
    // records a failure but does not stop the test, which then goes on with whatever row was
    // current.
    void select(TBookInFindForm& f, const QString& no) {
        db::ResultList& h = f.Headers();
        for (int r = 0; r < h.rowCount(); ++r)
            if (h.asString(r, "order_no").trimmed() == no) {
                f.DBGrid1()->setCurrentIndex(h.index(r, 0));
                return;
            }
        ADD_FAILURE() << "no row " << no.toStdString();
    }
    QString sts(const char* no) {
        return WQdb()
            .scalar("select sts from wq_sell where order_no=:o", {{"o", QLatin1String(no)}})
            .toString();
    }
};

TEST_F(BookInFindActionsTest, AuditingAllAsksForEveryRowAndStopsAtNo) {
    auto f = query(5);
    // The caption comes from the dictionary row for status 8, so the test does not depend on the
    // wording stored there.
    f->cb_OrderSts->setCurrentText(
        WQdb().scalar("select key_word from wq_dict where name='WQ_BOOKIN_STS' and key_id=8").toString());
    f->cb_OrderStsUptType->setCurrentText("全部");
    select(*f, "S1");
    // Two answers for three rows: the first row is set, the second is refused, and the third must
    // not be asked about.
    prompts->answer(ui::Answer::Yes);
    prompts->answer(ui::Answer::No);
    f->Btn_SetStsClick();
    int audited = 0;
    // Only the number of audited orders is checked, so the test does not depend on the order in
    // which the rows are visited.
    for (const char* no : {"S1", "S2", "S3"})
        audited += sts(no) == u"8";
    EXPECT_EQ(audited, 1);
    // Both answers are used up, so the refusal came from a second question and not from stopping
    // after the first row.
    EXPECT_EQ(prompts->pendingAnswers(), 0u);
    // The grid shows the stored status of the row that was set.
    const db::ResultList& h = f->Headers();
    for (int r = 0; r < h.rowCount(); ++r)
        EXPECT_EQ(h.asString(r, "sts").trimmed(),
                  sts(h.asString(r, "order_no").trimmed().toLatin1().constData()));
}

TEST_F(BookInFindActionsTest, AuditedMeanwhileByAnotherWorkstationIsNotChangedWithoutTheRight) {
    setRight("CHECKEDORDER_MODI", false);
    auto f = query(5);
    select(*f, "S2");
    // The loaded row still shows status 0 while the table says 8. A check made on the grid alone
    // would let the change through.
    WQdb().execSql("update wq_sell set sts='8' where order_no='S2'"); // after the query
    f->cb_OrderSts->setCurrentText(
        WQdb().scalar("select key_word from wq_dict where name='WQ_BOOKIN_STS' and key_id=0").toString());
    f->Btn_SetStsClick();
    EXPECT_EQ(sts("S2"), "8");
    EXPECT_EQ(prompts->lastText(), "已核状态不能再修改状态或没有修改权限!");
}

TEST_F(BookInFindActionsTest, InvoiceNumberNeedsTheRightOfItsSide) {
    // All eight cases reuse the single voucher G1. It is turned into an ordinary one here, and the
    // loop gives it the ctype that the queried kind lists.
    WQdb().execSql("update wq_pay set cflag='0'");
    struct Case {
        int kind;
        const char* ctype;
        bool pay, receive, written;
    } const cases[] = {
        {2, "P", true, false, true},   {2, "P", false, true, false},  {16, "M", true, false, true},
        {16, "M", false, true, false}, {4, "G", false, true, true},   {4, "G", true, false, false},
        {17, "N", false, true, true},  {17, "N", true, false, false},
    };
    // Exactly one of the two rights is on in each case, so a refusal also shows that the other
    // side's right does not help. Kinds 2 and 16 go by PAYMONEY_MODI, kinds 4 and 17 by
    // RECEIVEMONEY_MODI.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Clearing the number keeps a value written by the previous case from passing as this
        // one's; a null reads back as the empty string expected after a refusal.
        WQdb().execSql("update wq_pay set ctype=:t,invoice_nbr=null", {{"t", QLatin1String(c.ctype)}});
        setRight("PAYMONEY_MODI", c.pay);
        setRight("RECEIVEMONEY_MODI", c.receive);
        auto f = query(c.kind);
        select(*f, "G1");
        // The quote would end a string literal early if the value were pasted into the SQL text,
        // so it has to come back unchanged.
        f->Et_PayInvoiceNbr->setText("F'9");
        f->Btn_UptPayInvoiceNbrClick();
        EXPECT_EQ(WQdb().scalar("select invoice_nbr from wq_pay").toString(), c.written ? "F'9" : "");
        EXPECT_EQ(f->Headers().asString(0, "invoice_nbr").trimmed(), c.written ? "F'9" : "");
    }
    // An order kind has no invoice number: refused with the rights message.
    auto f = query(5);
    select(*f, "S1");
    // The refused cases above may have left a message behind; clearing makes the text checked
    // below come from this call.
    prompts->clear();
    f->UpdateOrderHeaderField("4", "X");
    EXPECT_TRUE(prompts->lastText().startsWith("对不起，你没有[")) << prompts->lastText().toStdString();
}

TEST_F(BookInFindActionsTest, RemarkForAllIsPrependedForOneReplaced) {
    setRight("ORDERADDMESG_MODI", true);
    auto f = query(5);
    select(*f, "S2");
    f->cb_RemarkUptType->setCurrentText("全部");
    // Choosing all orders limits the field to 4 characters. The text typed next has 2, so it is
    // stored whole.
    EXPECT_EQ(f->Et_UptOrderRemark->maxLength(), 4);
    f->Et_UptOrderRemark->setText("急'");
    f->Btn_SetOrderRemarkClick();
    // The fixture's remark is kept behind the new text, separated by one space, in all three
    // orders and not just in the selected S2.
    for (const char* no : {"S1", "S2", "S3"})
        EXPECT_EQ(WQdb()
                      .scalar("select remark from wq_sell where order_no=:o", {{"o", QLatin1String(no)}})
                      .toString(),
                  "急' 旧");
    f->cb_RemarkUptType->setCurrentText("本单");
    select(*f, "S3");
    f->Et_UptOrderRemark->setText("只改这张");
    f->Btn_SetOrderRemarkClick();
    EXPECT_EQ(WQdb().scalar("select remark from wq_sell where order_no='S3'").toString(), "只改这张");
    // S1 still has its text from the first round, so the single-order mode wrote to S3 alone.
    EXPECT_EQ(WQdb().scalar("select remark from wq_sell where order_no='S1'").toString(), "急' 旧");
}

TEST_F(BookInFindActionsTest, DeletingAsksThenReversesAndRequeries) {
    setRight("BOOKOUT_DELE", true);
    auto f = query(5);
    select(*f, "S1");
    // Answering no must leave the order unreversed, so the stock stays at 100.
    prompts->answer(ui::Answer::No);
    f->DeleteBtnClick();
    EXPECT_EQ(stock(1).toInt(), 100);
    // Changed in its window after the query: refused.
    WQdb().execSql("insert into wq_log(op_type,order_no,op_name,op_date) values('修改批销单','S1','李四',"
                   "dateadd(1 minute to current_timestamp))");
    prompts->answer(ui::Answer::Yes);
    f->DeleteBtnClick();
    EXPECT_TRUE(prompts->lastText().contains("李四")) << prompts->lastText().toStdString();
    EXPECT_EQ(stock(1).toInt(), 100);
    select(*f, "S2");
    prompts->answer(ui::Answer::Yes);
    f->DeleteBtnClick();
    // S2 sold one copy, so its reversal takes 100 to 101; the refused attempts on S1 added
    // nothing.
    EXPECT_EQ(stock(1).toInt(), 101);
    // Three orders less S2: the handler ran the query again, without the test asking for it.
    EXPECT_EQ(f->Headers().rowCount(), 2);
    // An automatic voucher is deleted with its order, not by itself.
    setRight("RECEIVEMONEY_DELE", true);
    auto v = query(4);
    select(*v, "G1");
    prompts->answer(ui::Answer::Yes);
    v->DeleteBtnClick();
    EXPECT_EQ(prompts->lastText(), "此单为自动生成,请删除或修改对应单据的支付方式为[挂帐]即可.");
    EXPECT_EQ(scalarInt("select count(*) from wq_pay"), 1);
}

// The query's time is taken once its rows were read: a change logged at that instant is one the
// rows do not show and refuses the deletion; one logged a moment before is what they show.
TEST_F(BookInFindActionsTest, AChangeAtTheQuerysOwnInstantIsOneTheRowsDoNotShow) {
    setRight("BOOKOUT_DELE", true);
    auto f = query(5);
    const struct {
        const char* order;
        int msecs; // from the query's time
        bool refused;
    } cases[] = {{"S1", 0, true}, {"S2", -1, false}};
    // S1 is logged exactly at the query's time and must be refused, S2 one millisecond earlier and
    // must go, so the comparison has to include equality. S1's entry is still in the log during
    // the second pass and must not hold up S2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        WQdb().execSql(
            "insert into wq_log(op_type,order_no,op_name,op_date) values('修改批销单',:o,'李四',:d)",
            {{"o", QLatin1String(c.order)}, {"d", f->Id_QryTime.addMSecs(c.msecs)}});
        select(*f, c.order);
        prompts->answer(ui::Answer::Yes);
        f->DeleteBtnClick();
        EXPECT_EQ(prompts->lastText().contains("李四"), c.refused) << prompts->lastText().toStdString();
        EXPECT_EQ(
            WQdb()
                .scalar("select count(*) from wq_sell where order_no=:o", {{"o", QLatin1String(c.order)}})
                .toInt(),
            c.refused ? 1 : 0);
    }
}

// The row takes back the stamp of its own change: deleting it next is not refused as changed
// by another workstation.
TEST_F(BookInFindActionsTest, AFieldChangedFromTheRowDoesNotBlockItsDeletion) {
    setRight("ORDERADDMESG_MODI", true);
    setRight("BOOKOUT_DELE", true);
    auto f = query(5);
    select(*f, "S1");
    WQdb().execSql("update wq_sell set sts_time=dateadd(-1 minute to sts_time)"); // queried a while ago
    // The table's stamp and the row's are moved back together, so they agree before the remark is
    // written. The remark then stamps the order about a minute later than the row's copy, a gap
    // that would refuse the deletion if the row kept its old value.
    f->Headers().setValue(f->CurrentRow(), "sts_time",
                          WQdb().scalar("select sts_time from wq_sell where order_no='S1'"));
    f->Et_UptOrderRemark->setText("改");
    f->Btn_SetOrderRemarkClick();
    // Fatal, because if no remark was written the deletion below would prove nothing.
    ASSERT_EQ(WQdb().scalar("select remark from wq_sell where order_no='S1'").toString(), "改");
    prompts->answer(ui::Answer::Yes);
    f->DeleteBtnClick();
    EXPECT_TRUE(WQdb().scalar("select order_no from wq_sell where order_no='S1'").isNull())
        << prompts->lastText().toStdString();
    EXPECT_EQ(stock(1).toInt(), 101);
}

TEST_F(BookInFindActionsTest, TypedLineNumbersAreCheckedBeforeAnythingIsWritten) {
    // A second line with 2 copies (30 × 2 × 0.8 = 48) gives S1 two numbers to exchange, and
    // book_num tells the lines apart once their numbers have changed.
    WQdb().execSql(
        "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,book_num,"
        "discount,money_m,money_s,exch_rate,lib_no,ctype,client_id,sts) values(:s,'S1',2,1,'红楼梦',"
        "'9787','人民',30,2,0.8,60,48,0,1,'S',102,'0')",
        {{"s", store_}});
    auto f = query(5);
    select(*f, "S1");
    f->Cb_UptSeqNoType->setCurrentText("手工修改");
    // The same button works in two steps: the first click makes the numbers editable and changes
    // its caption, the next one checks and saves them.
    f->Btn_UptSeqNoClick();
    EXPECT_EQ(f->Btn_UptSeqNo->text(), "保存序号");
    QAbstractItemModel* m = f->DBGrid2()->model();
    const int col = f->Lines().fieldIndex("seq_no");
    ASSERT_TRUE(m->flags(m->index(0, col)) & Qt::ItemIsEditable);
    // Not a number: the save is refused with a message naming the line by its original number, and
    // the grid stays editable for the correction below.
    m->setData(m->index(0, col), "x");
    f->Btn_UptSeqNoClick();
    EXPECT_TRUE(prompts->lastText().contains("原序号 1")) << prompts->lastText().toStdString();
    // The two numbers are swapped. Updating row by row on seq_no alone would turn 1 into 2 and
    // then both 2s into 1, so the lines must be kept apart while saving.
    m->setData(m->index(0, col), 2);
    m->setData(m->index(1, col), 1);
    f->Btn_UptSeqNoClick();
    EXPECT_EQ(f->Btn_UptSeqNo->text(), "修改明细序号");
    EXPECT_EQ(scalarInt("select seq_no from wq_sellmemo where order_no='S1' and book_num=2"), 1);
    EXPECT_EQ(scalarInt("select seq_no from wq_sellmemo where order_no='S1' and book_num=1"), 2);
}

TEST_F(BookInFindActionsTest, RenumberingNeedsTheRightToChangeTheKind) {
    // Sales orders are changed under BOOKOUT_MODI; the right of another kind does not do.
    setRight("BOOKOUT_MODI", false);
    setRight("BOOKIN_MODI", true);
    auto f = query(5);
    select(*f, "S1");
    f->Cb_UptSeqNoType->setCurrentText("手工修改");
    prompts->clear();
    f->Btn_UptSeqNoClick();
    EXPECT_EQ(f->Btn_UptSeqNo->text(), "修改明细序号");
    EXPECT_FALSE(prompts->lastText().isEmpty());
    // Granted while the form stays open on the same row: the next click succeeds without a new
    // query, so the right is looked up at the click.
    setRight("BOOKOUT_MODI", true);
    f->Btn_UptSeqNoClick();
    EXPECT_EQ(f->Btn_UptSeqNo->text(), "保存序号");
}

TEST_F(BookInFindActionsTest, PrintingRefusals) {
    core::G().PRN_ORDERTYPE = 0;
    auto f = query(5);
    select(*f, "S1");
    f->Btn_PrnSingleClick();
    EXPECT_TRUE(prompts->lastText().startsWith("打印类型为“标准单”")) << prompts->lastText().toStdString();
    // The fixture holds no voided order, so the refusal has to come from the kind queried and not
    // from a selected row.
    auto voided = query(14);
    voided->Btn_PrnSingleClick();
    EXPECT_EQ(prompts->lastText(), "废单恢复了才能打印");
    auto empty = query(0);
    empty->BitBtn3Click();
    EXPECT_EQ(prompts->lastText(), "请检索记录");
    // Without the label window's opener the button says so.
    core::SetPackLabelOpener({});
    f->Btn_PrnLabelClick();
    EXPECT_EQ(prompts->lastText(), "打印标签窗口不可用");
    // The opener is shared by the whole process, so it is registered again for tests that run
    // afterwards.
    printing::RegisterOpeners();
}

} // namespace

// A sale with a second line in warehouse 2, voided from the query (CLEARORDERDATA "0"); warehouse 2
// deleted since, with its stock rows. 废单恢复 restores it whatever the setting says now ("0", or
// none: the default deletes outright, yet an order voided before stays restorable): warehouse 1
// books its line again, 2 gets no stock row back, and the clerk reads which line was left out.
TEST_F(BookInFindActionsTest, AVoidedSaleWithALineInADeletedWarehouseIsRestoredNamingThatLine) {
    setRight("BOOKOUT_DELE", true);
    WQdb().execSql("insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'2号仓',:s,'')",
                   {{"s", store_}});
    for (const char* no : {"S1", "S2"})
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,book_name,isbn,publish,price,"
            "book_num,discount,money_m,money_s,exch_rate,lib_no,ctype,client_id,sts) values(:s,:o,2,1,"
            "'红楼梦','9787','人民',30,2,0.8,60,48,0,2,'S',102,'0')",
            {{"s", store_}, {"o", QLatin1String(no)}});
    const struct {
        const char* order;
        const char* setting; // CLEARORDERDATA when restoring; null: none stored
    } cases[] = {{"S1", "0"}, {"S2", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        // The previous pass deleted warehouse 2, so the warehouse and its stock of 100 are put
        // back before each order is voided.
        WQdb().execSql(
            "update or insert into wq_lib_info(id,lib_name,store_no,remark) values(2,'2号仓',:s,'') "
            "matching(store_no,id)",
            {{"s", store_}});
        WQdb().execSql("update or insert into wq_libup(store_no,book_id,lib_no,lib,lib_low,lib_position,sts,"
                       "trans_flag) values(:s,1,2,100,0,'A-1','0','0') matching(store_no,book_id,lib_no)",
                       {{"s", store_}});
        // Both passes void under "0", which keeps the order as ctype Z; only the setting in force
        // at the restore differs.
        core::SetConfigValue(QStringLiteral("CLEARORDERDATA"), QStringLiteral("0"));
        {
            auto f = query(5);
            select(*f, QLatin1String(c.order));
            prompts->answer(ui::Answer::Yes);
            f->DeleteBtnClick();
        }
        ASSERT_EQ(WQdb()
                      .scalar("select ctype from wq_sell where order_no=:o", {{"o", QLatin1String(c.order)}})
                      .toString(),
                  "Z");
        // Voiding returned the 2 copies of the second line: 100 + 2 = 102, booked while the
        // warehouse still existed.
        ASSERT_EQ(stock(1, 2).toInt(), 102);
        masterdata::StoresAndWarehouses(WQdb()).DeleteLib(store_, 2);
        if (c.setting)
            core::SetConfigValue(QStringLiteral("CLEARORDERDATA"), QLatin1String(c.setting));
        else
            WQdb().execSql("delete from wq_configure where name='CLEARORDERDATA'");
        const int before = stock(1).toInt();

        auto f = query(14);
        select(*f, QLatin1String(c.order));
        // The list is compared whole below, so prompts from the voiding must be gone. It also
        // shows that the restore gives a single message.
        prompts->clear();
        f->cb_ReCover->click();
        EXPECT_EQ(prompts->texts(),
                  QStringList{QStringLiteral("此废单已恢复，请重新查询。\n"
                                             "第2行《红楼梦》的仓号不存在：2，没有动它在这个仓的库存。")});
        EXPECT_EQ(WQdb()
                      .scalar("select ctype from wq_sell where order_no=:o", {{"o", QLatin1String(c.order)}})
                      .toString(),
                  "S");
        EXPECT_EQ(stock(1).toInt(), before - 1) << "warehouse 1 books its line again";
        EXPECT_EQ(scalarInt("select count(*) from wq_libup where store_no=:s and lib_no=2", {{"s", store_}}),
                  0)
            << "a stock row of the deleted warehouse came back";
    }
}
