// Two tills or rental counters, each in its own process, spending one member's prepaid money at
// the same moment: the balance is spent once, never below zero. A third workstation holds the
// counter row that every prepaid booking takes after reading the balance, and lets go only once
// both came to the member's lock, so both are under way before either books. Where nothing else of the two
// touches one row (returns, withdrawals, a till sale beside a return) only the member's lock keeps
// the second from spending the money too; a till's sale also updates the member's spending row,
// which orders two tills by itself. Another store with a lower number keeps a copy of the member
// (same id and number, written first), the copy the till's lookup loads: the counters still take
// one lock. Two rental counters lending to one member at once stay within the member's deposit the
// same way, met by a holder of the lent books' stock rows.
#include "core/Counters.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "retail/BookRentForm.h"
#include "retail/BookSaleForm.h"
#include "retail/RentalWork.h"
#include "retail/TillMembers.h"
#include "support/DbFixture.h"
#include "support/SharedDbTest.h"
#include "support/WindowKeys.h"
#include "support/Workers.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <functional>
#include <memory>

using namespace retail;

namespace {

// A till that loads member M001, scans book 1 (60.00) and, once the file args[2] appears, saves.
// Prints "saved" when the sale landed, else "refused " and the message the cashier saw.
int SellFromPrepaid(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    core::G().Gs_Ctype = QStringLiteral("S");
    core::G().SALEUSEPREMONEY = QStringLiteral("1"); // start-up reads it from the store's settings
    QTextStream out(stdout);
    test::ScriptedPromptsGuard prompts;
    TBookSaleForm f(QStringLiteral("S"));
    f.Et_MemberNo->setText(QStringLiteral("M001"));
    f.Et_MemberNoKeyPress();
    f.CT_ISBN->setText(QStringLiteral("9787000000001"));
    f.CT_ISBNKeyPress();
    if (f.Lbl_PreMoney->text() != u"100.00" || f.TQ_BookSInfo.recordCount() != 1) {
        out << "not ready " << f.Lbl_PreMoney->text() << '\n';
        return 3;
    }
    out << "ready\n";
    out.flush();
    while (!QFile::exists(args.value(2)))
        QThread::msleep(2);
    if (core::GetConfigValue(QStringLiteral("SALEPREMONEYTYPE"), QStringLiteral("0")) == u"1")
        prompts->answer(ui::Answer::Ok); // 有预收款 … 实际应收
    prompts->answer(ui::Answer::Yes);    // 确认保存吗？
    f.SaveBtnClick();
    if (f.TQ_BookSInfo.isEmpty())
        out << "saved\n";
    else
        out << "refused " << prompts->lastText() << '\n';
    return 0;
}
const bool kPrepaidTill = test::RegisterWorker("till-prepaid", SellFromPrepaid);

// Prints "ready", saves the rental once the file goFile appears, then prints "saved", or "refused " and
// the message of the refusal Refusal.
template <typename Refusal> int SaveOnceReleased(const RentalSaveRequest& r, const QString& goFile) {
    QTextStream out(stdout);
    out << "ready\n";
    out.flush();
    while (!QFile::exists(goFile))
        QThread::msleep(2);
    try {
        SaveRental(r);
        out << "saved\n";
    } catch (const Refusal& e) {
        out << "refused " << e.text() << '\n';
    }
    return 0;
}

// A rental counter that takes back member 30's (M001) loan args[3] of book args[3], its fee of
// 60.00 paid from the prepaid money, once the file args[2] appears. Prints "ready", then "saved" or
// "refused " and the message.
int ReturnPaidFromPrepaid(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    RentalSaveRequest r;
    r.storeNo = core::G().Gs_StoreNo;
    r.member.id = 30;
    r.member.member_no = QStringLiteral("M001");
    RentalLine back;
    back.store_no = r.storeNo;
    back.order_no = QStringLiteral("R1");
    back.seq_no = back.book_id = args.value(3).toInt();
    back.money_s = 60;
    back.lib_no = 1;
    back.sts = kBackSts;
    r.lines = {back};
    r.usePreMoney = true;
    r.operatorName = QStringLiteral("收银员");
    return SaveOnceReleased<PrepaidBalanceError>(r, args.value(2));
}
const bool kPrepaidRental = test::RegisterWorker("rental-prepaid", ReturnPaidFromPrepaid);

// A rental counter that lends book args[3] (list value 60.00, no fee) to member args[4] (its id; no
// member number when args[5] is empty) once the file args[2] appears. Prints "ready", then "saved" or
// "refused " and the message.
int LendWithoutAFee(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    RentalSaveRequest r;
    r.storeNo = core::G().Gs_StoreNo;
    r.member.id = args.value(4).toInt();
    r.member.member_no = args.value(5);
    RentalLine loan;
    loan.book_id = args.value(3).toInt();
    loan.price = loan.money_m = 60;
    loan.lib_no = 1;
    loan.sts = kRentSts;
    r.lines = {loan};
    r.operatorName = QStringLiteral("收银员");
    return SaveOnceReleased<RentalDepositError>(r, args.value(2));
}
const bool kLending = test::RegisterWorker("rental-lend", LendWithoutAFee);

// A till or a rental counter (made by open, once the workstation runs) that loads member M001
// and, once the file args[2] appears, withdraws 60.00 of the prepaid money through the top-up
// box. Prints "ready", then "saved" or "refused " and the message the cashier saw.
template <typename Counter>
int WithdrawAt(const QStringList& args, const std::function<std::unique_ptr<Counter>()>& open) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    QTextStream out(stdout);
    test::ScriptedPromptsGuard prompts;
    const std::unique_ptr<Counter> f = open();
    f->Et_MemberNo->setText(QStringLiteral("M001"));
    f->Et_MemberNoKeyPress();
    if (f->Lbl_PreMoney->text() != u"100.00") {
        out << "not ready " << f->Lbl_PreMoney->text() << '\n';
        return 3;
    }
    out << "ready\n";
    out.flush();
    while (!QFile::exists(args.value(2)))
        QThread::msleep(2);
    prompts->clear();
    prompts->answer(ui::Answer::Yes); // 确认加减预收款吗？ / 确认追加预收款吗？
    f->Et_AddPreMoney->setText(QStringLiteral("-60"));
    f->Et_AddPreMoneyKeyPress();
    if (prompts->shown().size() == 1 && f->Lbl_PreMoney->text() == u"40.00")
        out << "saved\n";
    else
        out << "refused " << prompts->lastText() << '\n';
    return 0;
}
const bool kTillWithdrawal = test::RegisterWorker("till-withdraw", [](const QStringList& args) {
    return WithdrawAt<TBookSaleForm>(args, [] {
        core::G().Gs_Ctype = QStringLiteral("S");
        core::G().SALEUSEPREMONEY = QStringLiteral("1"); // start-up reads it from the store's settings
        return std::make_unique<TBookSaleForm>(QStringLiteral("S"));
    });
});
const bool kRentalWithdrawal = test::RegisterWorker("rental-withdraw", [](const QStringList& args) {
    return WithdrawAt<TBookRentForm>(args, [] { return std::make_unique<TBookRentForm>(); });
});

// A third workstation: runs `hold` in an open transaction, prints "holding", and once both counters,
// started by the file args[1], have come to where the test's arrival trigger tells (each before it
// waits on the held rows), ends the transaction (commit or rollback) and prints "released", or "never
// met" when they had not after a while (a bound only for a run gone wrong, so that the counters still
// end).
int HoldRowsUntilBothArrive(const QStringList& args, const QString& hold, bool commit) {
    QTextStream out(stdout);
    db::Connection holder(QStringLiteral("holder")), arrivals(QStringLiteral("arrivals"));
    holder.params() = test::EmbeddedParams(args.value(0));
    arrivals.params() = test::EmbeddedParams(args.value(0));
    try {
        holder.open();
        arrivals.open();
        holder.startTransaction();
        holder.execSql(hold);
        out << "holding\n";
        out.flush();
        while (!QFile::exists(args.value(1)))
            QThread::msleep(2);
        const bool met = test::WaitForArrivals(arrivals, 2);
        if (commit)
            holder.commit();
        else
            holder.rollback();
        out << (met ? "released\n" : "never met\n");
    } catch (const db::DbError& e) {
        QTextStream(stderr) << e.text() << '\n';
        return 2;
    }
    return 0;
}

// Holds the PAYOTHER counter row until both counters have come to the member's lock, then commits.
const bool kHolder = test::RegisterWorker("booking-counter-holder", [](const QStringList& args) {
    return HoldRowsUntilBothArrive(
        args, QStringLiteral("update wq_maxid set max_id=max_id where ctype='PAYOTHER'"), true);
});

// Beside two lendings: holds the stock rows of books 1 and 2, which each lending writes right after its
// loan line, until both counters have written their loan, then rolls back, so that neither meets a
// change of its own there. Both are then past the start of their transactions before either reads
// the deposit.
const bool kStockHolder = test::RegisterWorker("lent-stock-holder", [](const QStringList& args) {
    return HoldRowsUntilBothArrive(args, QStringLiteral("update wq_libup set lib=lib where book_id in (1,2)"),
                                   false);
});

class ConcurrentTillTest : public test::SharedDbTest {
protected:
    void SetUp() override {
        test::SharedDbTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString store = core::G().Gs_StoreNo;
        WQdb().execSql(
            "insert into wq_bookinfo(store_no,id,isbn,name,name_jp,publish,price,in_price,"
            "sale_discount,fst_price,busi_class,self_class,cover) values(:s,1,'9787000000001','书',"
            "'','人民',60,30,1,1,'图书','',0)",
            {{"s", store}});
        for (int id = 1; id <= 2; ++id)
            WQdb().execSql(
                "insert into wq_libup(store_no,book_id,lib_no,lib,lib_position) values(:s,:b,1,100,'A1')",
                {{"s", store}, {"b", id}});
        for (const QString& s : {kCopyStore, store})
            WQdb().execSql(
                "insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
                "values(:s,30,'M','M001','会员',1,0,:e)",
                {{"s", s}, {"e", QDateTime(QDate(2099, 1, 1), {})}});
        core::SetConfigValue("NOTPRNSALE", "1");
        core::SetConfigValue("SALEPREMONEYCCLASS", "免扣"); // members without a class pay from the balance
        // The counter waits for its row while the holder holds it, however slow the machine.
        core::RegValue("CounterLockTimeout", "600", "1");
    }

    // The lower-numbered store that keeps a copy of member M001.
    inline static const QString kCopyStore = QStringLiteral("00001");

    // Runs the holder and the two workers on the closed database file, each step decided by what
    // they print or by their end. What the two workers said after "ready", or nothing when the run
    // went wrong (the failure added).
    QStringList meet(QProcess& holder, QProcess (&workers)[2], const char* worker, const QString& tag,
                     const char* second, const char* holderWorker = "booking-counter-holder",
                     const QStringList& workerArgs = {}) {
        const QString go = tempPath("go" + tag);
        auto errors = [&](const QString& name) {
            QFile file(tempPath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
        };
        holder.setStandardErrorFile(tempPath("holder" + tag + ".err"));
        test::StartWorker(holder, holderWorker, {databasePath(), go}, workerEnvironment());
        if (!test::WaitForLine(holder, "holding")) {
            ADD_FAILURE() << "set-up: the holder never held the counter: " << errors("holder" + tag + ".err");
            return {};
        }
        for (int i = 0; i < 2; ++i) {
            workers[i].setStandardErrorFile(tempPath(QStringLiteral("%1%2.err").arg(tag).arg(i)));
            // The rental counters each take back their own book, so that no stock row orders them.
            test::StartWorker(workers[i], i == 0 || !second ? worker : second,
                              QStringList{databasePath(), dir_.path(), go, QString::number(i + 1)} +
                                  workerArgs,
                              workerEnvironment());
        }
        // Both up, the member loaded and the book taken, before either saves.
        for (int i = 0; i < 2; ++i)
            if (!test::WaitForLine(workers[i], "ready")) {
                ADD_FAILURE() << "set-up: workstation " << i
                              << " never got ready: " << errors(QStringLiteral("%1%2.err").arg(tag).arg(i));
                return {};
            }
        QFile(go).open(QIODevice::WriteOnly);
        // The holder lets go once both came to the member's lock, or says that they never did; the
        // two counters then end. Nothing here waits on the case.
        const auto ended = [](QProcess& p) { return p.state() == QProcess::NotRunning; };
        EXPECT_TRUE(test::WaitForEvents({&holder, &workers[0], &workers[1]}, [&] {
            return ended(holder) && ended(workers[0]) && ended(workers[1]);
        })) << "a workstation hung";
        const QStringList held = test::OutputLines(holder);
        if (!ended(holder) || holder.exitCode() != 0 || held != QStringList{"released"}) {
            ADD_FAILURE() << "the two did not meet; the holder said " << held.join(u' ').toStdString()
                          << " (its errors: " << errors("holder" + tag + ".err") << ")"
                          << ", the workstations: " << workers[0].readAllStandardOutput().toStdString()
                          << " / " << workers[1].readAllStandardOutput().toStdString();
            return {};
        }
        QStringList said;
        for (QProcess& w : workers) {
            EXPECT_TRUE(ended(w) && w.exitStatus() == QProcess::NormalExit && w.exitCode() == 0)
                << "exit " << w.exitCode();
            said << QString::fromUtf8(w.readAllStandardOutput()).trimmed();
        }
        return said;
    }

    // Gives member M001 a balance of 100.00 in this store and runs the two workers named at once,
    // beside the holder (the second of one name when only one is given); returns what each said,
    // sorted, and empty when they did not meet.
    QString spendTwice(const char* worker, const QString& tag, const char* second = nullptr) {
        const QString store = core::G().Gs_StoreNo;
        WQdb().execSql("delete from jx_payother");
        WQdb().execSql("delete from wq_sellmemo where ctype='S'");
        WQdb().execSql("delete from wq_sell");
        WQdb().execSql("update wq_libup set lib=100");
        WQdb().execSql("update wq_sellmemo set sts='6' where ctype='R'");
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values(900,30,1,'M',:s,100,'M001')",
                       {{"s", store}});
        WQdb().execSql(
            "update or insert into wq_maxid(ctype,max_id) values('PAYOTHER',1000) matching (ctype)");

        // A counter arrives at the member's lock row (its update, or the insert that makes it).
        test::MarkArrivals(WQdb(), "wq_maxid", "insert or update", "new.ctype starting with 'MEMB'");
        return runTwice(worker, tag, second);
    }

    // Gives the member of id memberId (member number memberNo, may be empty) a deposit of 100.00
    // and no loan, and lends book 1 at one counter and book 2 at the other at once, 60.00 each and no
    // fee, beside the holder of their stock rows; returns what each said, sorted.
    QString lendTwice(int memberId, const QString& memberNo, const QString& tag) {
        WQdb().execSql("delete from wq_sellmemo");
        WQdb().execSql("update wq_libup set lib=100");
        WQdb().execSql("update wq_client set tot_money=100 where store_no=:s and id=:id",
                       {{"s", core::G().Gs_StoreNo}, {"id", memberId}});
        // A counter arrives once it has written its loan, before it moves the book's stock.
        test::MarkArrivals(WQdb(), "wq_sellmemo", "insert", "new.ctype='R'");
        return runTwice("rental-lend", tag, nullptr, "lent-stock-holder",
                        {QString::number(memberId), memberNo});
    }

    // Runs the holder and the two workers on the closed database file; what each worker said,
    // sorted and joined, and empty when they did not meet.
    QString runTwice(const char* worker, const QString& tag, const char* second,
                     const char* holderWorker = "booking-counter-holder",
                     const QStringList& workerArgs = {}) {
        WQdb().close(); // the file goes to the workstations meanwhile
        core::CloseCounterConnection();
        QProcess holder;
        QProcess workers[2];
        test::Reaper reaper({&holder, &workers[0], &workers[1]});
        QStringList said = meet(holder, workers, worker, tag, second, holderWorker, workerArgs);
        if (!reaper.reap()) {
            ADD_FAILURE() << "a workstation did not end: its database file is left alone";
            return {};
        }
        // Only now, every workstation ended, is the file this process's again.
        WQdb().open();
        said.sort();
        return said.join(u'|');
    }
};

} // namespace

TEST_F(ConcurrentTillTest, TwoTillsSpendOneMembersPrepaidMoneyOnce) {
    struct Case {
        const char* mode;
        const char* refusal;
    } cases[] = {
        {"0", "预收款不够,请追加预收款!"},
        {"1", "此会员余额已发生变化，最新余额为:40.00,请在会员编号处回车读取最新数据!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        core::SetConfigValue("SALEPREMONEYTYPE", c.mode);
        EXPECT_EQ(spendTwice("till-prepaid", c.mode),
                  QStringLiteral("refused ") + QString::fromUtf8(c.refusal) + QStringLiteral("|saved"));
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sell").toInt(), 1);
        EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother where client_id=30").toDouble(),
                         40);
        EXPECT_EQ(WQdb().scalar("select lib from wq_libup where book_id=1").toInt(), 99);
    }
}

// Two counters each take back one of the member's loans, its fee paid from the prepaid money.
TEST_F(ConcurrentTillTest, TwoRentalCountersSpendOneMembersPrepaidMoneyOnce) {
    for (int b = 1; b <= 2; ++b)
        WQdb().execSql(
            "insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,money_m,"
            "money_s,book_num,lib_no,sts,sts_time,client_id,ctype) values(:s,'R1',:b,:b,'','书',60,60,"
            "0,1,1,'6',current_timestamp,30,'R')",
            {{"s", core::G().Gs_StoreNo}, {"b", b}});
    EXPECT_EQ(spendTwice("rental-prepaid", "R"), "refused 预收款不够,请追加预收款!当前余额为:40.00|saved");
    EXPECT_EQ(WQdb().scalar("select count(*) from wq_sellmemo where ctype='R' and sts='7'").toInt(), 1);
    EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother where client_id=30").toDouble(), 40);
    EXPECT_EQ(WQdb().scalar("select sum(lib) from wq_libup").toInt(), 201);
}

// Two counters each lend the member a book of 60.00 without a fee against a deposit of 100.00: the
// second save reads the deposit the first left and is refused, whether the member has a number or
// was found by name without one; nothing else of the two touches one row.
TEST_F(ConcurrentTillTest, TwoRentalCountersLendingToOneMemberStayWithinTheDeposit) {
    WQdb().execSql("insert into wq_client(store_no,id,ctype,member_no,name,ibdiscount,sub_money,in_date) "
                   "values(:s,32,'M','','无号会员',1,0,:e)",
                   {{"s", core::G().Gs_StoreNo}, {"e", QDateTime(QDate(2099, 1, 1), {})}});
    const struct {
        int memberId;
        const char* memberNo;
    } cases[] = {{30, "M001"}, {32, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memberId);
        EXPECT_EQ(lendTwice(c.memberId, QString::fromUtf8(c.memberNo), QStringLiteral("L%1").arg(c.memberId)),
                  "refused 押金不够,请追加押金!|saved");
        EXPECT_EQ(WQdb().scalar("select count(*) from wq_sellmemo where ctype='R' and sts='6'").toInt(), 1);
        EXPECT_EQ(WQdb().scalar("select sum(lib) from wq_libup").toInt(), 199);
    }
}

// Two withdrawals of 60.00 from 100.00 through the top-up boxes, and a till's prepaid sale beside
// a return paid from the prepaid money: whatever the two counters, the second reads the balance
// the first left (the till's member loaded from the other store's copy) and is refused.
TEST_F(ConcurrentTillTest, TheTillAndTheRentalCounterTakeOneLockForOneMembersMoney) {
    WQdb().execSql("insert into wq_sellmemo(store_no,order_no,seq_no,book_id,isbn,book_name,price,money_m,"
                   "money_s,book_num,lib_no,sts,sts_time,client_id,ctype) values(:s,'R1',2,2,'','书',60,60,"
                   "0,1,1,'6',current_timestamp,30,'R')",
                   {{"s", core::G().Gs_StoreNo}});
    core::SetConfigValue("SALEPREMONEYTYPE", "0");
    // Either counter may be the one refused: each says it in its own words.
    struct Case {
        const char* first;
        const char* second;
        QStringList refusals;
    } cases[] = {
        {"till-withdraw", "till-withdraw", {"预收款不够,当前余额为:40.00"}},
        {"till-withdraw", "rental-withdraw", {"预收款不够,当前余额为:40.00"}},
        {"till-prepaid",
         "rental-prepaid",
         {"预收款不够,请追加预收款!", "预收款不够,请追加预收款!当前余额为:40.00"}},
    };
    for (const Case& c : cases) {
        const QString tag = QStringLiteral("%1-%2").arg(c.first, c.second);
        SCOPED_TRACE(tag.toStdString());
        const QString said = spendTwice(c.first, tag, c.second);
        QStringList expected;
        for (const QString& refusal : c.refusals)
            expected << QStringLiteral("refused ") + refusal + QStringLiteral("|saved");
        EXPECT_TRUE(expected.contains(said)) << said.toStdString();
        EXPECT_DOUBLE_EQ(WQdb().scalar("select sum(money_m) from jx_payother where client_id=30").toDouble(),
                         40);
        EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother").toInt(), 2);
    }
}

// A withdrawal typed after another till booked the balance away since the counter showed it: the
// balance read under the lock decides, not the one shown; refused naming it, nothing booked.
TEST_F(ConcurrentTillTest, AWithdrawalAfterTheBalanceWasSpentElsewhereIsRefused) {
    core::G().Gs_Ctype = QStringLiteral("S");
    core::G().SALEUSEPREMONEY = QStringLiteral("1");
    auto withdraw = [&](QWidget& counter, QLineEdit* memberBox, QLineEdit* amountBox, QLabel* balance) {
        WQdb().execSql("delete from jx_payother");
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values(900,30,1,'M',:s,100,'M001')",
                       {{"s", core::G().Gs_StoreNo}});
        test::ShowActive(&counter);
        ASSERT_TRUE(test::HasKeyboardSoon(&counter));
        memberBox->setFocus();
        test::TypeAndEnter("M001");
        ASSERT_EQ(balance->text(), QStringLiteral("100.00"));
        WQdb().execSql("insert into jx_payother(rec_no,client_id,pay_id,ctype,store_no,money_m,member_no) "
                       "values(901,30,1,'M',:s,-100,'M001')",
                       {{"s", core::G().Gs_StoreNo}});
        prompts->answer(ui::Answer::Yes); // 确认加减预收款吗？ / 确认追加预收款吗？
        amountBox->setFocus();
        test::TypeAndEnter("-60");
        EXPECT_EQ(prompts->lastText(), QStringLiteral("预收款不够,当前余额为:0.00"));
        EXPECT_EQ(balance->text(), QStringLiteral("0.00"));
        EXPECT_EQ(WQdb().scalar("select count(*) from jx_payother").toInt(), 2);
        EXPECT_EQ(prompts->pendingAnswers(), 0u);
    };
    {
        SCOPED_TRACE("till");
        // The operator may top up and withdraw at the till.
        WQdb().execSql("update or insert into wq_operatormemo(store_no,id,yourright,cflag) "
                       "values(:s,:id,'SALEPAYPRE_INPUT','Y') matching (store_no,id,yourright)",
                       {{"s", core::G().Gs_StoreNo}, {"id", core::G().Gs_OperatorId}});
        TBookSaleForm till(QStringLiteral("S"));
        withdraw(till, till.Et_MemberNo, till.Et_AddPreMoney, till.Lbl_PreMoney);
    }
    {
        SCOPED_TRACE("rental counter");
        core::SetConfigValue("RENTUSEPREMONEY", "1"); // the top-up box takes input
        TBookRentForm counter;
        withdraw(counter, counter.Et_MemberNo, counter.Et_AddPreMoney, counter.Lbl_PreMoney);
    }
}
