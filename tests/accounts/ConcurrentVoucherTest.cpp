// Two workstations at the voucher window spending one customer's prepayment at the same moment.
#include "accounts/Balances.h"
#include "accounts/PayForm.h"
#include "accounts/VoucherSave.h"
#include "core/Counters.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "support/SharedDbTest.h"
#include "support/Workers.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTextStream>
#include <QThread>

using namespace accounts;

namespace {

void WaitForFile(const QString& path) {
    while (!QFile::exists(path))
        QThread::msleep(2);
}

// A workstation with a sales receipt of customer 5 on screen: the order args[3] picked and
// args[4] of the prepayment deducted, saved once the file args[2] appears. Prints "ready" once the
// receipt is on screen, then "saved" or "refused <text>".
int SaveReceipt(const QStringList& args) {
    QTextStream out(stdout);
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    test::ScriptedPromptsGuard prompts;
    prompts->answerCautiously(); // 打印单据吗？ No
    TPayForm f(QStringLiteral("G"));
    f.CT_ClientID->setText(QStringLiteral("5"));
    f.CT_ClientIDEnter();
    f.Et_SubPreMoney->setText(args.value(4));
    f.Et_SubPayother->setText(QStringLiteral("0.00"));
    f.DeductionsExit();
    f.TQ_left.first();
    if (!f.TQ_left.locate(QStringLiteral("order_no"), args.value(3)))
        return 3;
    f.SpeedButton1Click();
    out << "ready\n";
    out.flush();
    WaitForFile(args.value(2));
    prompts->answer(ui::Answer::Yes); // 确认保存吗？
    try {
        f.AddBtnClick();
        if (prompts->sawText(QStringLiteral("成功生成销售收款单")))
            out << "saved\n";
        else
            out << "refused " << prompts->lastText() << '\n';
    } catch (const db::DbError& e) {
        out << "refused " << e.text().simplified() << '\n';
    }
    return 0;
}
const bool kReceiptWorker = test::RegisterWorker("prepaid-receipt", SaveReceipt);

// Holds the PAYOTHER counter from the start until both saves, started by the file args[1], are
// under way (the first then waits for the counter, the second for the partner the first holds),
// so that both have read the balance before either can book its deduction: the moment two
// workstations meet, made certain. Prints "held" once it holds the row.
int HoldPayOtherCounter(const QStringList& args) {
    db::Connection c(QStringLiteral("holder")), arrivals(QStringLiteral("arrivals"));
    c.params() = test::EmbeddedParams(args.value(0));
    arrivals.params() = test::EmbeddedParams(args.value(0));
    try {
        c.open();
        arrivals.open();
        test::HoldWithoutArriving(c);
        c.startTransaction();
        c.execSql(QStringLiteral("update wq_maxid set max_id=max_id where ctype='PAYOTHER'"));
        QTextStream(stdout) << "held\n";
        WaitForFile(args.value(1));
        if (!test::WaitForArrivals(arrivals, 2))
            QTextStream(stderr) << "the saves never got under way\n";
        c.rollback();
    } catch (const db::DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return 2;
    }
    return 0;
}
const bool kHolderWorker = test::RegisterWorker("hold-payother", HoldPayOtherCounter);

class ConcurrentVoucherTest : public test::SharedDbTest {};

} // namespace

// A customer with 100.00 prepaid; two workstations each save a receipt deducting 100.00 at the
// same moment. The first books its deduction; the second waits for it and is refused, writing
// nothing: the balance ends at 0, never below.
TEST_F(ConcurrentVoucherTest, TwoWorkstationsCannotSpendOnePrepaymentTwice) {
    const QString store = core::G().Gs_StoreNo;
    const QVariantMap s{{"s", store}};
    WQdb().execSql(
        "insert into wq_client(store_no,id,ctype,name,name_jp,sts) values(:s,5,'C','新华书店','','0')", s);
    for (const char* no : {"S1", "S2"})
        WQdb().execSql(
            "insert into wq_sell(store_no,order_no,client_id,ctype,order_date,money_m,money_s,money_no,"
            "invoice_mno,sts) values(:s,:o,5,'S',current_timestamp,100,100,100,100,'0')",
            {{"s", store}, {"o", QLatin1String(no)}});
    WQdb().execSql("insert into jx_payother(store_no,rec_no,client_id,pay_id,ctype,money_m,log_time,remark,"
                   "trans_flag) values(:s,900,5,4,'C',100,current_timestamp,'','0')",
                   s);
    core::NewMaxId(QStringLiteral("PAYOTHER")); // the counter row the holder takes
    // A save arrives when it settles its order, just before it takes the partner's lock.
    test::MarkArrivals(WQdb(), "wq_sell", "update", "1=1");
    // The first save waits at the counter for as long as the second takes to arrive.
    core::RegValue("CounterLockTimeout", "600", "1");
    WQdb().close();
    core::CloseCounterConnection();

    const QString go = tempPath("go");
    QProcess holder, first, second;
    QStringList outcomes;
    {
        // Every workstation is killed and reaped, whatever failed, before the file is opened here.
        test::Reaper reaper({&holder, &first, &second});
        holder.setStandardErrorFile(tempPath("holder.err"));
        test::StartWorker(holder, "hold-payother", {databasePath(), go}, workerEnvironment());
        ASSERT_TRUE(test::WaitForLine(holder, "held")) << "the holder never held the counter";
        int n = 0;
        for (QProcess* w : {&first, &second}) {
            w->setStandardErrorFile(tempPath(QStringLiteral("receipt%1.err").arg(++n)));
            test::StartWorker(*w, "prepaid-receipt",
                              {databasePath(), dir_.path(), go, n == 1 ? "S1" : "S2", "100"},
                              workerEnvironment());
        }
        // Both workstations started, the receipts on screen.
        for (QProcess* w : {&first, &second})
            ASSERT_TRUE(test::WaitForLine(*w, "ready")) << "set-up: a receipt never came on screen";
        QFile(go).open(QIODevice::WriteOnly);
        // The holder lets go once both saves are under way; then the two end. Nothing here waits
        // on the case.
        const auto ended = [](const QProcess& p) { return p.state() == QProcess::NotRunning; };
        EXPECT_TRUE(test::WaitForEvents({&holder, &first, &second}, [&] {
            return ended(holder) && ended(first) && ended(second);
        })) << "a workstation hung";
        for (QProcess* w : {&first, &second}) {
            EXPECT_TRUE(ended(*w) && w->exitStatus() == QProcess::NormalExit && w->exitCode() == 0)
                << "exit " << w->exitCode();
            outcomes << QString::fromUtf8(w->readAllStandardOutput()).trimmed();
        }
        EXPECT_TRUE(ended(holder) && holder.exitCode() == 0) << "the holder failed";
        ASSERT_TRUE(reaper.reap()) << "a workstation did not end: its database file is left alone";
    }
    WQdb().open();

    outcomes.sort();
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0], "refused " + PrepaymentShortMessage()) << outcomes.join(" | ").toStdString();
    EXPECT_EQ(outcomes[1], "saved") << outcomes.join(" | ").toStdString();
    EXPECT_NEAR(PrepaidBalance(store, 5, "C"), 0, 1e-9);
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_pay").toInt(), 1);
    // The refused receipt left its order open.
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_no) from wq_sell").toDouble(), 100);
}
