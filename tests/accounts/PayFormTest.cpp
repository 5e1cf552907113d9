/*
 * Drives the voucher window TPayForm against a real test database and compares what it shows with
 * the rows it leaves. Orders and prepayments are seeded by SQL, a partner number loads the open
 * orders into TQ_left, picks and deductions become lines in TQ_right, and AddBtnClick turns those
 * lines into header, line, order, movement and log rows. The order of calls matters: the partner
 * comes first, a plan and deductions come before picking because they decide how much is picked,
 * and prompt answers are queued before the click that asks. The fixture, its database, the
 * scripted prompts and the global settings in core::G() are shared by a test's steps.
 */
#include "accounts/PayForm.h"
#include "accounts/Balances.h"
#include "accounts/MenuWiring.h"
#include "accounts/VoucherKinds.h"
#include "accounts/VoucherSave.h"
#include "core/OrderQuery.h"
#include "core/RunState.h"
#include "core/Upgrade.h"
#include "core/WindowFactory.h"
#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "printing/FM_PrintOrder.h"
#include "printing/PdfText.h"
#include "support/DbFixture.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

using namespace accounts;

namespace {

// One order to seed. The two texts are borrowed pointers, so they must outlive the addOrders call;
// literals do, and so does a temporary made inside the same call expression.
struct Order {
    const char* no;
    const char* kind;
    double open; // money_no, or invoice_mno for invoice vouchers
};

// Seeds customer 5 and supplier 6, numbers the tests below rely on, and wraps the window's
// handlers so that a test reads as a user's steps. A test that adds partners of its own has to use
// other numbers within this store.
class PayFormTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        // Read after the base SetUp and kept for binding as :s. Rows under store 80009 in the
        // tests belong to another store.
        store_ = core::G().Gs_StoreNo;
        core::G().Gs_Operator = QStringLiteral("管理员");
        core::G().Gs_OperatorId = QStringLiteral("01");
        addClient(5, "C", "新华书店");
        addClient(6, "P", "人民供应社");
    }
    // The kind is an ASCII code, so Latin-1 is enough, while the name holds Chinese and has to be
    // decoded as UTF-8 or it would be stored garbled.
    void addClient(int id, const char* kind, const char* name) {
        WQdb().execSql(
            "insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:s,:id,:k,:n,'','0')",
            {{"s", store_}, {"id", id}, {"k", QLatin1String(kind)}, {"n", QString::fromUtf8(name)}});
    }
    // Orders of the partner dated one day apart in the order given, oldest first.
    void addOrders(int client, const std::vector<Order>& orders) {
        // Starts again at 1 January 2026 on each call, so orders added by a second call share
        // dates with those of the first. A list of more than 31 orders would run into invalid
        // dates.
        int day = 1;
        for (const Order& o : orders) {
            const QString kind = QLatin1String(o.kind);
            // The kinds I, B and E are kept in wq_loading, and the rest go to wq_sell. A test that
            // reads an amount back must ask the same table.
            const bool purchase = kind == u"I" || kind == u"B" || kind == u"E";
            // The table name cannot be a bound parameter, so it is put in as text. The open amount
            // is bound once and used for both money_no and invoice_mno, which lets one list serve
            // payment and invoice vouchers; money_m is a quarter higher, so an order open for 100
            // has 125 there.
            WQdb().execSql(
                QStringLiteral("insert into %1(store_no,order_no,client_id,ctype,order_date,money_m,money_s,"
                               "money_no,invoice_mno,sts) values(:s,:o,:c,:k,:d,:m,:v,:n,:n,'0')")
                    .arg(purchase ? "wq_loading" : "wq_sell"),
                {{"s", store_},
                 {"o", QLatin1String(o.no)},
                 {"c", client},
                 {"k", kind},
                 {"d", QDateTime(QDate(2026, 1, day++), QTime(9, 0))},
                 {"m", o.open * 1.25},
                 {"v", o.open},
                 {"n", o.open}});
        }
    }
    // A positive amount pays in and a negative one spends. The kind selects the balance the row
    // counts towards: partner 6 given P 50 and C 70 has two separate balances. Tests that need
    // more than one movement pass their own recNo instead of the default.
    void addPrepayment(int client, const char* kind, double money, int recNo = 900) {
        WQdb().execSql(
            "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,"
            "trans_flag) values(:s,:r,:c,4,:k,:m,current_timestamp,'','0')",
            {{"s", store_}, {"r", recNo}, {"c", client}, {"k", QLatin1String(kind)}, {"m", money}});
    }
    // Calls the Enter handler directly, so the window need not be shown. The check is an EXPECT
    // because ASSERT returns without a value and does not compile in a function that returns one.
    std::unique_ptr<TPayForm> open(const char* kind, int client) {
        auto f = std::make_unique<TPayForm>(QLatin1String(kind));
        f->CT_ClientID->setText(QString::number(client));
        f->CT_ClientIDEnter();
        EXPECT_EQ(f->Ii_ClientId, client);
        return f;
    }
    // Fills both boxes before running the exit handler once, since setText moves no focus and
    // would not trigger it. A prepayment becomes a negative line and a fee a positive one: 30 and
    // 5 give -30 and 5.
    static void setDeduction(TPayForm& f, const QString& pre, const QString& fee = QStringLiteral("0.00")) {
        f.Et_SubPreMoney->setText(pre);
        f.Et_SubPayother->setText(fee);
        f.DeductionsExit();
    }
    // The amounts come in line order, so comparing them with an expected list checks the sequence
    // of the lines as well as their values.
    static std::vector<double> linePays(TPayForm& f) {
        std::vector<double> out;
        for (int row = 0; row < f.TQ_right.recordCount(); ++row)
            out.push_back(f.TQ_right.valueAt(row, f.TQ_right.fieldIndex("money_pay")).toDouble());
        return out;
    }
    // Saves with Yes to the question; the voucher's number. With the standard print type nobody
    // is asked to print and the window starts the next voucher.
    QString save(TPayForm& f) {
        // Both answers must be waiting before the click, because the save asks while AddBtnClick
        // is still running. An answer left over afterwards means that the save stopped before its
        // second box, and the failure then prints the texts that were shown.
        prompts->answer(ui::Answer::Yes);
        prompts->answer(ui::Answer::Ok); // 成功生成…
        f.AddBtnClick();
        EXPECT_EQ(prompts->pendingAnswers(), 0u) << prompts->texts().join(" | ").toStdString();
        EXPECT_FALSE(prompts->sawText(QStringLiteral("打印单据吗？")));
        // The label still holds the number just saved although the window has gone on to the next
        // voucher, so callers can look the voucher up by it.
        return f.Lbl_OrderNo->text();
    }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return WQdb().scalar(sql, params); }
    // One text for each table or pair of amounts a save touches, so two equal snapshots stand for
    // a save that wrote nothing. The coalesce is needed because a sum over no rows is null, and
    // joining null to the count would lose the count too.
    QStringList snapshot() {
        QStringList out;
        for (const char* sql :
             {"select count(*)||'/'||coalesce(sum(money_pay),0) from wq_pay",
              "select count(*)||'/'||coalesce(sum(money_pay),0) from wq_paymemo",
              "select coalesce(sum(money_no),0)||'/'||coalesce(sum(invoice_mno),0) from wq_sell",
              "select coalesce(sum(money_no),0)||'/'||coalesce(sum(invoice_mno),0) from wq_loading",
              "select count(*)||'/'||coalesce(sum(money_m),0) from jx_payother",
              "select count(*) from wq_log"})
            out << scalar(QLatin1String(sql)).toString();
        return out;
    }
    // Makes the next matching write raise an error inside the database, as a real failure in the
    // middle of a save would. The exception is created first because the trigger refers to it.
    // Both names are fixed, so one failure can be installed at a time and stopFailing must run
    // before the next.
    void failOn(const QString& table, const QString& event) {
        WQdb().execSql("create exception e_injected 'injected failure'");
        WQdb().execSql(
            QStringLiteral("create trigger t_injected for %1 before %2 as begin exception e_injected; end")
                .arg(table, event));
    }
    void stopFailing() {
        // The trigger goes first, since the exception cannot be dropped while a trigger still
        // depends on it.
        WQdb().execSql("drop trigger t_injected");
        WQdb().execSql("drop exception e_injected");
    }

    QString store_;
};

} // namespace

// Picking one by one and picking all, with and without a planned total, deductions, returns and
// invoice amounts.
TEST_F(PayFormTest, PicksFollowThePlannedTotalAndTheSignRule) {
    // A case gives the voucher kind, the partner's side and the lines expected in order, the
    // deduction's included. With 300 planned over 100, 250 and 80, the first is taken whole, the
    // second gives the remaining 200 and the third is not picked. With 1000 planned and 300
    // deducted, the orders must make up 1300: 500, 600 and 200 of the 400. With 50 planned, a
    // return of 40 makes room for 90 of the next order.
    struct Case {
        const char* what;
        const char* kind;
        const char* side;
        std::vector<Order> orders;
        const char* planned;
        const char* deduction;
        std::vector<double> pays;
    } cases[] = {
        {"planned 300 over 100, 250, 80",
         "G",
         "C",
         {{"S1", "S", 100}, {"S2", "S", 250}, {"S3", "S", 80}},
         "300",
         "0.00",
         {100, 200}},
        {"a deduction first: the orders make up planned plus deduction",
         "G",
         "C",
         {{"S4", "S", 500}, {"S5", "S", 600}, {"S6", "S", 400}},
         "1000",
         "300",
         {-300, 500, 600, 200}},
        {"a return is negated and never limited",
         "G",
         "C",
         {{"C1", "C", 40}, {"S7", "S", 100}},
         "50",
         "0.00",
         {-40, 90}},
        {"purchase payment with return and opening order",
         "P",
         "P",
         {{"I1", "I", 70}, {"B1", "B", 20}, {"E1", "E", 30}},
         "",
         "0.00",
         {70, -20, 30}},
        {"purchase invoice takes invoice amounts",
         "M",
         "P",
         {{"I2", "I", 55}, {"B2", "B", 5}},
         "0.00",
         "0.00",
         {55, -5}},
        {"sales invoice: opening order not negated",
         "N",
         "C",
         {{"F1", "F", 30}, {"C2", "C", 10}},
         "0.00",
         "0.00",
         {30, -10}},
    };
    // Each case gets a partner of its own, from 21 up and clear of 5 and 6, so that its list holds
    // just its own orders. The order numbers differ between the cases too, as all of them share
    // the same tables.
    int client = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++client;
        addClient(client, c.side, "客户");
        addOrders(client, c.orders);
        // The partner's number doubles as the movement's number, which keeps the rows of the cases
        // apart. The 1000 paid in covers the largest deduction, 300.
        addPrepayment(client, c.side, 1000, client);
        auto f = open(c.kind, client);
        ASSERT_EQ(f->TQ_left.recordCount(), int(c.orders.size()));
        // An empty plan or 0.00 sets no limit, and the open amounts are then picked in full.
        f->Et_MoneyPay->setText(QLatin1String(c.planned));
        setDeduction(*f, QLatin1String(c.deduction));
        f->Btn_AllClick();
        EXPECT_EQ(linePays(*f), c.pays);
        // The footer counts the deduction line as well: -300 + 500 + 600 + 200 shows 1000.00,
        // which is the plan again.
        double sum = 0;
        for (double p : c.pays)
            sum += p;
        EXPECT_EQ(f->Lbl_MoneyPaySum->text(), QString::number(sum, 'f', 2));
        // Picking the same orders again adds nothing.
        f->TQ_left.first();
        f->SpeedButton1Click();
        EXPECT_EQ(linePays(*f), c.pays);
    }
}

// A part payment typed into a line: the footer follows at once, the amount column is the second
// one seen, and the partner's Enter leaves no list dropped down over the window.
TEST_F(PayFormTest, ATypedPartPaymentMovesTheFooterAtOnce) {
    // Another store's open order of a partner of the same number, stored first, is not offered.
    WQdb().execSql(
        "insert into wq_sell(store_no,order_no,client_id,ctype,order_date,money_m,money_s,money_no,"
        "invoice_mno,sts) values('80009','S0',5,'S',current_timestamp,99,99,99,99,'0')");
    addOrders(5, {{"S1", "S", 316.80}, {"S2", "S", 50}});
    auto f = std::make_unique<TPayForm>(QStringLiteral("G"));
    f->show();
    f->activateWindow();
    // Key events sent to the window reach a control through the focus, which needs an active
    // window; without one the checks below would mean nothing, so the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QWindow* window = f->windowHandle(); // keys go to its focused control, as a keyboard's do
    f->CT_ClientID->setFocus();
    QTest::keyClick(window, '5');
    QTest::keyClick(window, Qt::Key_Return);
    QCoreApplication::processEvents(); // a drop-down the focus asked for would open now
    ASSERT_EQ(f->Ii_ClientId, 5);
    EXPECT_FALSE(f->CT_Client->view()->isVisible());
    EXPECT_FALSE(f->CT_Client->hasFocus());

    f->Btn_AllClick();
    // Both orders are picked in full, 316.80 + 50, so nothing stays open in the second footer.
    EXPECT_EQ(f->Lbl_MoneyPaySum->text(), "366.80");
    EXPECT_EQ(f->Lbl_MoneyNoSum->text(), "0.00");
    // The cast is not checked at run time and relies on the grid showing its lines through a
    // DatasetModel.
    auto* lines = static_cast<db::DatasetModel*>(f->DBGrid2->model());
    const QHeaderView* header = f->DBGrid2->horizontalHeader();
    const int pay = lines->columnOfField(QStringLiteral("money_pay"));
    // The visual index is the position on the screen, which may differ from the model's column. It
    // counts from 0, so 1 is the second column.
    EXPECT_EQ(header->visualIndex(pay), 1);
    EXPECT_EQ(lines->headerData(pay, Qt::Horizontal).toString(), "本次付款");

    f->DBGrid2->setFocus();
    f->DBGrid2->setCurrentIndex(lines->index(0, pay));
    // The digits go to the current cell as typing would, replacing the 316.80, and Return commits
    // the edit.
    for (char key : {'2', '0', '0'})
        QTest::keyClick(window, key);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(f->TQ_right.valueAt(0, f->TQ_right.fieldIndex("money_pay")).toDouble(), 200);
    // 200 + 50 are paid now, and 316.80 - 200 stays open.
    EXPECT_EQ(f->Lbl_MoneyPaySum->text(), "250.00");
    EXPECT_EQ(f->Lbl_MoneyNoSum->text(), "116.80");
}

// One sales receipt: header dated by the picker, lines, order amounts, the prepayment movement
// and the log; then the same through a retry after a failure at each late step.
TEST_F(PayFormTest, SaleReceiptBooksEverythingInOneTransaction) {
    addOrders(5, {{"S100", "S", 100}, {"C100", "C", 40}});
    addPrepayment(5, "C", 200);
    auto f = open("G", 5);
    setDeduction(*f, "50");
    f->Btn_AllClick();
    f->CT_Remark->setText("三月货款");
    // A fixed time, so that a voucher stamped from the clock instead of the picker would show.
    const QDateTime date(QDate(2026, 3, 2), QTime(10, 30));
    f->DTP_PayDate->setDateTime(date);
    ASSERT_EQ(linePays(*f), (std::vector<double>{-50, 100, -40}));

    const QString no = save(*f);
    ASSERT_FALSE(no.isEmpty());
    EXPECT_TRUE(prompts->sawText("成功生成销售收款单"));
    // Nothing to print with the standard print type: the next voucher begins.
    EXPECT_TRUE(f->BtnSave->isEnabled());
    EXPECT_EQ(f->TQ_right.recordCount(), 0);

    db::Query h =
        WQdb().exec("select client_id,ctype,money_pay,money_sum,rec_num,sts_time,remark,operator,money_no "
                    "from wq_pay where order_no=:o",
                    {{"o", no}});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toInt(), 5);
    EXPECT_EQ(h.value(1).toString().trimmed(), "G");
    // The header keeps two totals: money_pay is the net of all three lines, -50 + 100 - 40 = 10,
    // while money_sum leaves the deduction out, 100 - 40 = 60.
    EXPECT_DOUBLE_EQ(h.value(2).toDouble(), 10);
    EXPECT_DOUBLE_EQ(h.value(3).toDouble(), 60);
    EXPECT_EQ(h.value(4).toInt(), 3);
    EXPECT_EQ(h.value(5).toDateTime(), date);
    EXPECT_EQ(h.value(6).toString(), "三月货款");
    EXPECT_EQ(h.value(7).toString(), "管理员");
    EXPECT_DOUBLE_EQ(h.value(8).toDouble(), 0);
    h.finish();

    db::Query l = WQdb().exec("select seq_no,sub_order_no,ctype,money_pay,money_no,money_sum,order_type from "
                              "wq_paymemo where order_no=:o order by seq_no",
                              {{"o", no}});
    // The deduction line has a fixed text in place of an order number and no order amount, so its
    // sum is 0. The return's sum is negative like its payment. The first and third lines both have
    // type C, but the first is the deduction and the third a return order.
    const struct {
        const char* sub;
        const char* ctype;
        double pay, no, sum;
    } lines[] = {{"预收款扣除", "C", -50, 0, 0}, {"S100", "S", 100, 0, 100}, {"C100", "C", -40, 0, -40}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(l.next());
        EXPECT_EQ(l.value(0).toInt(), i + 1);
        EXPECT_EQ(l.value(1).toString(), QString::fromUtf8(lines[i].sub));
        EXPECT_EQ(l.value(2).toString().trimmed(), QLatin1String(lines[i].ctype));
        EXPECT_DOUBLE_EQ(l.value(3).toDouble(), lines[i].pay);
        EXPECT_DOUBLE_EQ(l.value(4).toDouble(), lines[i].no);
        EXPECT_DOUBLE_EQ(l.value(5).toDouble(), lines[i].sum);
        EXPECT_EQ(l.value(6).toString().trimmed(), "G");
    }
    EXPECT_FALSE(l.next());
    l.finish();
    EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no='S100'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no='C100'").toDouble(), 0);
    // The movement is tied to its voucher by the remark, the voucher's caption followed by its
    // number, and its amount is negative because it spends: 200 - 50 leaves the 150 checked next.
    EXPECT_DOUBLE_EQ(
        scalar("select money_m from jx_payother where remark=:r", {{"r", "销售收款单" + no}}).toDouble(),
        -50);
    EXPECT_DOUBLE_EQ(PrepaidBalance(store_, 5, "C"), 150);
    EXPECT_EQ(
        scalar("select count(*) from wq_log where op_type='新增销售收款单' and order_no=:o", {{"o", no}})
            .toInt(),
        1);
}

// The save writes to five tables, and each round makes the write to one of them fail. The error
// must undo the writes made before it and leave the window with its lines, so that the same
// voucher can be saved again without being entered anew.
TEST_F(PayFormTest, AFailureAtAnyLateStepLeavesNothingAndTheRetryBooksOnce) {
    const struct {
        const char* table;
        const char* event;
    } steps[] = {{"wq_sell", "update"},
                 {"wq_pay", "insert"},
                 {"wq_paymemo", "insert"},
                 {"jx_payother", "insert"},
                 {"wq_log", "insert"}};
    // Numbers the order and the prepayment of each round, S1 with 801, S2 with 802 and so on,
    // because the retry of the round before has booked its own for good.
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.table);
        const QString order = QStringLiteral("S%1").arg(++n);
        // The temporary byte array lives until the end of this statement, which covers the call.
        // Keeping the Order in a variable would leave its pointer dangling.
        addOrders(5, {{order.toLatin1().constData(), "S", 100}});
        addPrepayment(5, "C", 30, 800 + n);
        auto f = open("G", 5);
        setDeduction(*f, "30");
        f->TQ_left.first();
        // SpeedButton1Click picks the current record, so the list has to stand on this round's
        // order first.
        ASSERT_TRUE(f->TQ_left.locate("order_no", order));
        f->SpeedButton1Click();
        const QStringList before = snapshot();
        failOn(QLatin1String(step.table), QLatin1String(step.event));
        // One answer is enough here: the error comes after the question and before the box that
        // reports success.
        prompts->answer(ui::Answer::Yes);
        EXPECT_THROW(f->AddBtnClick(), db::DbError);
        // Removed before the retry, which would otherwise fail the same way, and before the next
        // round creates the same names again.
        stopFailing();
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(f->BtnSave->isEnabled());
        // The lines must still count as unsaved, or the retry would have no lines to write.
        EXPECT_TRUE(f->TQ_right.updatesPending());

        const QString no = save(*f);
        EXPECT_EQ(scalar("select count(*) from wq_pay where order_no=:o", {{"o", no}}).toInt(), 1);
        // The deduction and the order make two lines; a failed attempt that had left its own
        // behind would raise the count.
        EXPECT_EQ(scalar("select count(*) from wq_paymemo where order_no=:o", {{"o", no}}).toInt(), 2);
        EXPECT_EQ(
            scalar("select count(*) from jx_payother where remark=:r", {{"r", "销售收款单" + no}}).toInt(),
            1);
        EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no=:o", {{"o", order}}).toDouble(),
                         0);
        // Each finished round paid in 30 and spent 30, so the balance returns to 0. The tolerance
        // allows for rounding in the sum.
        EXPECT_NEAR(PrepaidBalance(store_, 5, "C"), 0, 1e-9);
    }
}

// A second workstation settles a picked order or spends the prepayment meanwhile: the later save
// refuses and writes nothing.
TEST_F(PayFormTest, ChangesByAnotherWorkstationAreNeverOverwritten) {
    addOrders(5, {{"S1", "S", 100}});
    addPrepayment(5, "C", 100);
    auto other = secondConnection("other");
    {
        auto f = open("G", 5);
        f->SpeedButton1Click();
        // Done after the pick, so the window still holds 100 as the open amount while the database
        // already says 60.
        other->execSql("update wq_sell set money_no=60 where order_no='S1'");
        // Taken after the other workstation's change, so that a difference can come from this save
        // alone.
        const QStringList before = snapshot();
        // The question is asked before the order's amount is compared, so it needs its answer even
        // though the save is refused.
        prompts->answer(ui::Answer::Yes);
        try {
            f->AddBtnClick();
            ADD_FAILURE() << "saved over another settlement";
        } catch (const SettledMeanwhileError& e) {
            EXPECT_TRUE(e.text().contains("S1")) << e.text().toStdString();
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no='S1'").toDouble(), 60);
    }
    {
        // Spent after the window showed the balance: the check reads it again.
        auto f = open("G", 5);
        setDeduction(*f, "100");
        other->execSql(
            "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,"
            "trans_flag) values(:s,901,5,4,'C',-80,current_timestamp,'','0')",
            {{"s", store_}});
        const QStringList before = snapshot();
        // The balance is now 100 - 80 = 20 against a deduction of 100. No answer is queued,
        // because this check stops the save before the question.
        f->AddBtnClick();
        EXPECT_EQ(prompts->lastText(), PrepaymentShortMessage());
        EXPECT_EQ(snapshot(), before);

        // And inside the save's transaction, where the window's own check is passed by.
        VoucherSaveInput in;
        in.storeNo = store_;
        in.clientId = 5;
        in.voucherDate = QDateTime::currentDateTime();
        try {
            // Runs the save on the window's own datasets, which still hold the -100 line. The save
            // must read the balance again itself, since the window's check and the writing are
            // separate moments and the money can be spent between them.
            VoucherSave(*FindVoucherKind("G"), f->TQ_pay, f->TQ_right, in).run();
            ADD_FAILURE() << "a spent prepayment was deducted";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.text(), PrepaymentShortMessage());
        }
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(PayFormTest, DeductionBoundAndTinyRemaindersCountAsZero) {
    addPrepayment(5, "C", 100);
    addOrders(5, {{"S1", "S", 100.0005}});
    {
        auto f = open("G", 5);
        // One hundredth over the balance of 100 is refused, while the 100.0005 further down is let
        // through.
        setDeduction(*f, "100.01");
        f->AddBtnClick();
        EXPECT_EQ(prompts->lastText(), PrepaymentShortMessage());
        EXPECT_EQ(scalar("select count(*) from wq_pay").toInt(), 0);
    }
    auto f = open("G", 5);
    f->Et_MoneyPay->setText("100");
    setDeduction(*f, "100.0005");
    // The plan is taken away again before picking, so that it does not limit the order; the line
    // is then cut to 100 by hand.
    f->Et_MoneyPay->setText("0.00");
    f->TQ_left.first();
    f->SpeedButton1Click();
    // The line keeps 0.0005 open: within 0.001, stored as exactly 0 and no longer listed.
    f->TQ_right.last();
    f->TQ_right.setValue("money_pay", 100.0);
    f->TQ_right.post();
    const QString no = save(*f);
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(scalar("select money_no from wq_sell where order_no='S1'").toDouble(), 0.0);
    EXPECT_EQ(scalar("select money_no from wq_paymemo where sub_order_no='S1'").toDouble(), 0.0);
    f->BtnNewClick();
    f->CT_ClientID->setText("5");
    f->CT_ClientIDEnter();
    EXPECT_EQ(f->TQ_left.recordCount(), 0);
}

TEST_F(PayFormTest, InvoiceVouchersTouchOnlyInvoiceAmountsAndTakeNoDeductions) {
    addOrders(6, {{"I1", "I", 80}});
    // Gives the order different open amounts, 33 to pay and 80 to invoice, so that a save touching
    // the wrong column shows.
    WQdb().execSql("update wq_loading set money_no=33 where order_no='I1'");
    auto f = open("M", 6);
    EXPECT_FALSE(f->Et_SubPreMoney->isEnabled());
    EXPECT_FALSE(f->Et_SubPayother->isEnabled());
    f->Btn_AllClick();
    save(*f);
    EXPECT_DOUBLE_EQ(scalar("select invoice_mno from wq_loading where order_no='I1'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar("select money_no from wq_loading where order_no='I1'").toDouble(), 33);
}

TEST_F(PayFormTest, PlannedTotalCarriesOverAndChecksComeInOrder) {
    addOrders(5, {{"S1", "S", 100}, {"S2", "S", 250}, {"S3", "S", 80}});
    auto f = std::make_unique<TPayForm>(QStringLiteral("G"));
    // The checks run one after another and the first that fails is the one reported: the partner,
    // then the lines.
    f->AddBtnClick();
    EXPECT_EQ(prompts->lastText(), "单位不能为空");
    f->CT_ClientID->setText("5");
    f->CT_ClientIDEnter();
    f->AddBtnClick();
    EXPECT_EQ(prompts->lastText(), "请选择单据");
    // A lone minus sign is no number, so the pick stops with a message and adds no line instead of
    // taking the plan as 0, which would mean no limit.
    f->Et_MoneyPay->setText("-");
    f->Btn_AllClick();
    EXPECT_TRUE(prompts->lastText().contains("本次预计总额")) << prompts->lastText().toStdString();
    EXPECT_EQ(f->TQ_right.recordCount(), 0);
    // 100 and 250 are taken whole and 50 of the 80, which leaves S3 open for 30. The plan is used
    // up, so the box returns to 0.00.
    f->Et_MoneyPay->setText("400");
    f->Btn_AllClick();
    save(*f);
    EXPECT_EQ(f->Et_MoneyPay->text(), "0.00");
    EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no='S3'").toDouble(), 30);

    // A plan larger than what was settled keeps the rest for the next voucher.
    f->BtnNewClick();
    f->CT_ClientID->setText("5");
    f->CT_ClientIDEnter();
    f->Et_MoneyPay->setText("100");
    f->Btn_AllClick();
    ASSERT_EQ(linePays(*f), (std::vector<double>{30}));
    // Entered again after the pick, so that the save starts from a known plan: 100 less the 30
    // settled leaves 70.00 for the next voucher.
    f->Et_MoneyPay->setText("100");
    save(*f);
    EXPECT_EQ(f->Et_MoneyPay->text(), "70.00");
}

TEST_F(PayFormTest, VoucherNumberLookupAndCompareFilters) {
    addOrders(5, {{"S1", "S", 100}, {"S2", "S", 20}});
    // Another store's voucher of the same number, stored first, names another partner and, on its
    // line, an order number this partner has open here too.
    WQdb().execSql(
        "insert into wq_pay(store_no,order_no,client_id,ctype,money_pay) values('80009','N-1',7,'N',0)");
    WQdb().execSql("insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype) "
                   "values('80009','N-1',1,'S1','S')");
    WQdb().execSql("insert into wq_pay(store_no,order_no,client_id,ctype,money_pay) values(:s,'N-1',5,'N',0)",
                   {{"s", store_}});
    WQdb().execSql(
        "insert into wq_paymemo(store_no,order_no,seq_no,sub_order_no,ctype) values(:s,'N-1',1,'S2','S')",
        {{"s", store_}});
    auto f = std::make_unique<TPayForm>(QStringLiteral("G"));
    f->Et_QryInvoiceOrderNo->setText("N-404");
    f->Btn_SubQueryClick();
    EXPECT_EQ(prompts->lastText(), "没有此销售发票单号!");
    // The invoice voucher leads to its partner and to the orders on its lines, so S2 is listed and
    // S1, which is open for the same partner, is not.
    f->Et_QryInvoiceOrderNo->setText("N-1");
    f->Btn_SubQueryClick();
    EXPECT_EQ(f->Ii_ClientId, 5);
    ASSERT_EQ(f->TQ_left.recordCount(), 1);
    EXPECT_EQ(f->TQ_left.asString("order_no"), "S2");

    f->Et_QryInvoiceOrderNo->clear();
    // Not a number, so the query is refused with a message that names the amount compared.
    f->Et_MoneyComp->setText("5'0");
    f->Btn_SubQueryClick();
    EXPECT_TRUE(prompts->lastText().contains("未付款")) << prompts->lastText().toStdString();
    f->cb_CompMoney->setCurrentText(">");
    // The open amounts are 100 and 20, so more than 50 leaves S1.
    f->Et_MoneyComp->setText("50");
    f->Btn_SubQueryClick();
    ASSERT_EQ(f->TQ_left.recordCount(), 1);
    EXPECT_EQ(f->TQ_left.asString("order_no"), "S1");
}

TEST_F(PayFormTest, PrintingNeedsTheCustomPrintTypeAndMakesAPdf) {
    addOrders(5, {{"S1", "S", 100}, {"S2", "S", 60}});
    auto f = open("G", 5);
    f->SpeedButton1Click();
    save(*f); // the standard print type: nobody is asked to print

    // The custom type asks; Yes prints the saved voucher.
    core::G().PRN_ORDERTYPE = 1;
    // The first save began a new voucher, so the partner is entered again. S1 is settled by then,
    // and picking all takes S2 alone.
    f->CT_ClientID->setText("5");
    f->CT_ClientIDEnter();
    f->Btn_AllClick();
    // Forgets the texts of the first save, so that the print question found below belongs to this
    // one.
    prompts->clear();
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    prompts->answer(ui::Answer::Ok);  // 成功生成…
    prompts->answer(ui::Answer::Yes); // 打印单据吗？
    const QString pdf = tempPath("voucher.pdf");
    bool printed = false;
    // The print window opens inside AddBtnClick and holds it up until it closes, so the PDF has to
    // be made from a second function that runs while the window is open.
    const bool shown = test::DriveModal<printing::TFM_PrintOrder>(
        [&] { f->AddBtnClick(); }, [&](printing::TFM_PrintOrder& prn) { printed = prn.PrintToPdf(pdf); });
    ASSERT_TRUE(shown);
    ASSERT_TRUE(printed);
    EXPECT_TRUE(prompts->sawText("打印单据吗？"));
    const QString no = f->Lbl_OrderNo->text();
    const QString text = test::PdfPages(pdf).join('\n');
    EXPECT_TRUE(text.contains("收款单号:" + no)) << text.toStdString();
    EXPECT_TRUE(text.contains("新华书店")) << text.toStdString();
    EXPECT_TRUE(text.contains("S2")) << text.toStdString();
    EXPECT_FALSE(text.contains("S1")) << text.toStdString();
}

// A receipt prints its partner's class; another store's partner of the same number, found first in
// the table, has another.
TEST_F(PayFormTest, AReceiptTakesTheClassOfItsOwnStoresPartner) {
    // The list's order is the order of insertion. The other store's row must come first, or a
    // lookup that forgot the store could still find the right class by chance.
    for (const auto& [store, cclass] : {std::pair<QString, QString>{"80009", "乙类"}, {store_, "甲类"}})
        WQdb().execSql("insert into wq_client(store_no,id,ctype,name,name_jp,sts,cclass) "
                       "values(:s,9,'C','新华书店','','0',:c)",
                       {{"s", store}, {"c", cclass}});
    auto f = open("G", 9);
    EXPECT_EQ(f->Is_ClientClass, QStringLiteral("甲类"));
}

TEST_F(PayFormTest, SearchOpensTheOrderQueryOnTheKindsList) {
    auto f = std::make_unique<TPayForm>(QStringLiteral("N"));
    // An empty opener stands for a program without the query window; the button must then give a
    // message instead of calling it.
    core::SetOrderQueryOpener({});
    f->SearchBtnClick();
    EXPECT_EQ(prompts->lastText(), "单据查询窗口不可用");
    core::OrderQueryRequest seen;
    QWidget* owner = nullptr;
    core::SetOrderQueryOpener([&](QWidget* o, const core::OrderQueryRequest& r) -> QWidget* {
        owner = o;
        seen = r;
        return nullptr;
    });
    f->SearchBtnClick();
    // The opener holds references to seen and owner, so it is taken out before they go out of
    // scope at the end of the test.
    core::SetOrderQueryOpener({});
    EXPECT_EQ(owner, f.get());
    EXPECT_EQ(seen.itemSel, 17);
    EXPECT_FALSE(seen.run);
}

TEST_F(PayFormTest, MenuOpensEachKindByItsCaption) {
    // Fills the registry that FindWindowFactory looks in; without it there would be no factory to
    // call below.
    accounts::RegisterMenuWindows();
    for (const char* kind : {"P", "G", "M", "N"}) {
        // The factory takes no argument and the kind reaches the window through this global, so it
        // must be set before the factory is called.
        core::G().Gs_Ctype = QLatin1String(kind);
        std::unique_ptr<QWidget> w(core::FindWindowFactory("TPayForm")());
        EXPECT_EQ(w->windowTitle(), FindVoucherKind(QLatin1String(kind))->caption);
    }
    std::unique_ptr<QWidget> w(core::FindWindowFactory("TFM_PayOther")());
    EXPECT_EQ(w->windowTitle(), "预收预付/其它费用");
}

// An older database numbered its movements from REMARK: the counter PAYOTHER is seeded from it
// at start-up, once, and a voucher's deduction then gets the next number.
TEST_F(PayFormTest, PayOtherCounterIsSeededFromRemarkAtStartUp) {
    // Without its own counter the database looks like an older one to the upgrade.
    WQdb().execSql("delete from wq_maxid where ctype='PAYOTHER'");
    WQdb().execSql("update wq_maxid set max_id=500 where ctype='REMARK'");
    addPrepayment(5, "C", 100, 500);
    core::UpgradeDatabase();
    EXPECT_EQ(scalar("select max_id from wq_maxid where ctype='PAYOTHER'").toInt(), 500);
    // The old counter moves on, so a second upgrade that seeded again would give 600 instead of
    // leaving 500.
    WQdb().execSql("update wq_maxid set max_id=600 where ctype='REMARK'");
    core::UpgradeDatabase();
    EXPECT_EQ(scalar("select max_id from wq_maxid where ctype='PAYOTHER'").toInt(), 500);

    addOrders(5, {{"S1", "S", 100}});
    auto f = open("G", 5);
    setDeduction(*f, "40");
    f->Btn_AllClick();
    const QString no = save(*f);
    EXPECT_EQ(scalar("select rec_no from jx_payother where remark=:r", {{"r", "销售收款单" + no}}).toInt(),
              501);
}

TEST_F(PayFormTest, OtherFeeBalanceLessesTheFeeLinesOfVouchers) {
    // Movements booked under this account count as other fees. Of the two rows below, 80 is under
    // account 7 and counts; 999 is under account 4 and does not.
    core::G().CHARGEACCOUNTDEFID = 7;
    WQdb().execSql(
        "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,trans_flag) "
        "values(:s,1,5,7,'U',80,'2026-01-05 10:00:00','0')",
        {{"s", store_}});
    WQdb().execSql(
        "insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,trans_flag) "
        "values(:s,2,5,4,'U',999,'2026-01-05 10:00:00','0')",
        {{"s", store_}});
    addOrders(5, {{"S1", "S", 100}});
    auto f = open("G", 5);
    EXPECT_EQ(f->Et_PayOtherTot->text(), "80.00");
    setDeduction(*f, "0.00", "30");
    f->Btn_AllClick();
    // Dated after the period asked for at the end, so one voucher can be seen both ways: up to now
    // the balance is 80 - 30 = 50, while up to 31 January the fee line is left out and it is still
    // 80.
    f->DTP_PayDate->setDateTime(QDateTime(QDate(2026, 2, 1), QTime(8, 0)));
    save(*f);
    EXPECT_DOUBLE_EQ(OtherFeeBalance(store_, 5), 50);
    EXPECT_DOUBLE_EQ(OtherFeeBalance(store_, 5, {{}, QDateTime(QDate(2026, 1, 31), QTime(0, 0))}), 80);
}

// The deduction and fee lines as the boxes leave them, deleting lines, and the partner's lines
// kept or dropped when the partner is chosen again.
TEST_F(PayFormTest, DeductionLinesAndPartnerChanges) {
    addPrepayment(5, "C", 100);
    addOrders(5, {{"S1", "S", 60}});
    addClient(7, "C", "另一书店");
    auto f = open("G", 5);
    // A fee box left empty is set to 0.00 and writes no line.
    setDeduction(*f, "40", "");
    EXPECT_EQ(f->Et_SubPayother->text(), "0.00");
    ASSERT_EQ(linePays(*f), (std::vector<double>{-40}));
    // 0 leaves the written line alone; a new amount replaces it.
    setDeduction(*f, "0.00");
    EXPECT_EQ(linePays(*f), (std::vector<double>{-40}));
    setDeduction(*f, "30", "5");
    EXPECT_EQ(linePays(*f), (std::vector<double>{-30, 5}));
    f->TQ_right.first();
    // Deletes the current line and sets the box it came from back to 0.00, so that the box and the
    // lines agree and a later exit does not write the deduction again.
    f->SpeedButton2Click();
    EXPECT_EQ(f->Et_SubPreMoney->text(), "0.00");
    EXPECT_EQ(linePays(*f), (std::vector<double>{5}));
    f->SpeedButton2Click();
    EXPECT_EQ(f->Et_SubPayother->text(), "0.00");
    f->SpeedButton2Click(); // nothing left: nothing happens
    EXPECT_EQ(f->TQ_right.recordCount(), 0);

    f->SpeedButton1Click();
    ASSERT_EQ(f->TQ_right.recordCount(), 1);
    // Choosing the same partner again keeps the picked line. Another partner drops it, because a
    // voucher belongs to one partner and the order is not theirs.
    f->CT_ClientID->setText("5");
    f->CT_ClientIDEnter();
    EXPECT_EQ(f->TQ_right.recordCount(), 1);
    f->CT_ClientID->setText("7");
    f->CT_ClientIDEnter();
    EXPECT_EQ(f->TQ_right.recordCount(), 0);
    EXPECT_EQ(f->Lbl_MoneyPaySum->text(), "0.00");

    // A voucher of a prepayment line alone: its total is negative and the balance drops.
    f->CT_ClientID->setText("5");
    f->CT_ClientIDEnter();
    // No order is picked, so S1 stays open for 60 while the balance goes from 100 to 75.
    setDeduction(*f, "25");
    const QString no = save(*f);
    EXPECT_DOUBLE_EQ(scalar("select money_pay from wq_pay where order_no=:o", {{"o", no}}).toDouble(), -25);
    EXPECT_DOUBLE_EQ(PrepaidBalance(store_, 5, "C"), 75);
    EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no='S1'").toDouble(), 60);
}

// A purchase payment using the supplier's prepayment books a 预付 (P) row for its deduction, and
// a return settled only in part keeps the rest open: C open 40, line -30 leaves 10.
TEST_F(PayFormTest, PurchaseDeductionAndAPartlySettledReturn) {
    addPrepayment(6, "P", 50, 901);
    addPrepayment(6, "C", 70, 902); // the same number as a customer: another balance
    addOrders(6, {{"I1", "I", 80}});
    auto p = open("P", 6);
    setDeduction(*p, "30");
    p->Btn_AllClick();
    ASSERT_EQ(linePays(*p), (std::vector<double>{-30, 80}));
    const QString pay = save(*p);
    ASSERT_FALSE(pay.isEmpty());
    db::Query q = WQdb().exec("select ctype,money_m,client_id from jx_payother where remark=:r",
                              {{"r", "进货付款单" + pay}});
    ASSERT_TRUE(q.next());
    // The movement takes the supplier's kind, so 50 - 30 leaves 20 on the P balance and the C
    // balance of the same number stays at 70.
    EXPECT_EQ(q.value(0).toString().trimmed(), "P");
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), -30);
    EXPECT_EQ(q.value(2).toInt(), 6);
    EXPECT_FALSE(q.next());
    q.finish();
    EXPECT_DOUBLE_EQ(PrepaidBalance(store_, 6, "P"), 20);
    EXPECT_DOUBLE_EQ(PrepaidBalance(store_, 6, "C"), 70);

    addOrders(5, {{"C1", "C", 40}, {"S1", "S", 100}});
    auto g = open("G", 5);
    g->Btn_AllClick();
    // Moves to the return's line before it is changed; setValue acts on the current record.
    ASSERT_TRUE(g->TQ_right.locate("sub_order_no", "C1"));
    g->TQ_right.setValue("money_pay", -30.0);
    g->TQ_right.post();
    const QString receipt = save(*g);
    ASSERT_FALSE(receipt.isEmpty());
    // The order keeps its open rest as a positive 10, while the voucher's line below records it as
    // -10, with the sign of a return.
    EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no='C1'").toDouble(), 10);
    EXPECT_DOUBLE_EQ(scalar("select money_no from wq_sell where order_no='S1'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(
        scalar("select money_no from wq_paymemo where order_no=:o and sub_order_no='C1'", {{"o", receipt}})
            .toDouble(),
        -10);
    // Listed again with its 10 still open.
    g->BtnNewClick();
    g->CT_ClientID->setText("5");
    g->CT_ClientIDEnter();
    ASSERT_TRUE(g->TQ_left.locate("order_no", "C1"));
    EXPECT_DOUBLE_EQ(g->TQ_left.asFloat("money_no"), 10);
}

// The balance a voucher spends is read with the partner's row held to the end of the save, the
// row of this store or, for a partner listed from another store, the row there: another
// workstation cannot take it meanwhile.
TEST_F(PayFormTest, TheSpentBalanceIsReadWithThePartnersRowHeld) {
    // Partner 8 has its row in the other store, while its prepayment below is booked in this one,
    // so the balance and the row to hold lie in different stores.
    WQdb().execSql(
        "insert into wq_client(store_no,id,ctype,name,name_jp,sts) values('80009',8,'C','分店客户','','0')");
    addPrepayment(5, "C", 40, 901);
    addPrepayment(8, "C", 15, 902);
    auto other = secondConnection("other");
    for (const auto& [client, balance] : {std::pair{5, 40.0}, std::pair{8, 15.0}}) {
        SCOPED_TRACE(client);
        // The hold lasts as long as the transaction, so it must still be open when the other
        // connection tries to write.
        WQdb().startTransaction();
        EXPECT_DOUBLE_EQ(LockedPrepaidBalance(store_, client, "C"), balance);
        // The timeout is essential: both connections are used by the same thread, so an update
        // that waited without limit would never let this test reach the rollback that frees the
        // row.
        other->startTransactionWithLockTimeout(1);
        try {
            // Setting the name to itself changes no data but still needs the row for writing. The
            // update goes by the number alone, so it reaches the row in whichever store it lies.
            other->execSql("update wq_client set name=name where id=:id", {{"id", client}});
            ADD_FAILURE() << "the partner's row was not held";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(db::IsConcurrentWriteConflict(e)) << e.text().toStdString();
        }
        // Both transactions end before the next partner is tried, so no hold is carried over.
        other->rollback();
        WQdb().rollback();
    }
}
