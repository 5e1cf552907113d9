// A backup into the second database killed in the middle, then run again: the second run takes
// up after what the first committed, and in the end the second database holds every order and
// every line once, however many of them share one moment.
#include "admin/Backup.h"

#include "AdminFixture.h"
#include "core/Counters.h"
#include "core/Upgrade.h"
#include "core/WQdata.h"
#include "support/Workers.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

namespace {

constexpr int kOrders = 1500;

// Backs the orders of the main database args[0] up into args[2], committing every 100 rows;
// prints "done" at the end.
int BackUpOrders(const QStringList& args) {
    auto data = test::OpenWorkstation(args.value(0), args.value(1));
    if (!data)
        return 2;
    db::Connection target(QStringLiteral("backup-target"));
    target.params() = test::EmbeddedParams(args.value(2));
    target.open();
    admin::BackupOptions o;
    o.groups = {admin::BackupGroup::Order};
    o.storeNo = core::G().Gs_StoreNo;
    o.commitEvery = 100;
    admin::BackupData(data->WQdb, target, o, {});
    QTextStream(stdout) << "done\n";
    return 0;
}
const bool kBackupWorker = test::RegisterWorker("backup-orders", BackUpOrders);

class KilledBackupTest : public test::AdminTest {};

} // namespace

// Orders saved thirty to a second (their lines sharing their moment too) are backed up; the run
// is killed twice at different points and then run to its end.
TEST_F(KilledBackupTest, ABackupRunAgainAfterAKillHoldsEveryOrderOnce) {
    const QStringList shared = test::SharedEmbeddedFirebird(tempPath("fb"));
    ASSERT_FALSE(shared.isEmpty()) << "no installed Firebird to share the file with";
    WQdb().startTransaction();
    for (int n = 0; n < kOrders; ++n)
        addOrder("wq_sell", "wq_sellmemo", store_, QString("S%1").arg(n, 5, 10, QChar('0')), "S", 4, {1, 2},
                 QDateTime(QDate(2024, 3, 1), QTime(10, 0)).addSecs(n / 30));
    WQdb().commit();
    const QString target = tempPath(makeSecond());
    const QStringList env = shared + QStringList{"CORVEX_REGISTRY=" + tempPath("registry.ini")};

    auto targetCount = [&](const QString& sql) {
        db::Connection c("target-check");
        c.params() = test::EmbeddedParams(target);
        c.open();
        const int n = c.scalar(sql).toInt();
        c.close();
        return n;
    };
    // Killed while it writes a header, then, in the run started again, while it writes the lines.
    const test::StopPoint stops[] = {{"wq_sell", "insert", "new.order_no='S00250'"},
                                     {"wq_sellmemo", "insert", "1=1", 200}};
    for (const test::StopPoint& stop : stops) {
        SCOPED_TRACE(stop.table.toStdString());
        {
            db::Connection c("target-stop");
            c.params() = test::EmbeddedParams(target);
            c.open();
            test::SetStopPoint(c, stop);
        }
        WQdb().close();
        core::CloseCounterConnection();
        QProcess backup;
        // The driver talks on stderr; unread, a full pipe would stall the worker.
        backup.setStandardErrorFile(tempPath("backup.err"));
        const auto outcome = test::KillAtStopPoint(
            backup,
            [&] {
                test::StartWorker(backup, "backup-orders", {databasePath(), dir_.path(), target}, env);
            },
            target, env);
        if (outcome == test::StopOutcome::StillRunning)
            return; // the file is left to the process that did not end
        WQdb().open();
        EXPECT_FALSE(core::UpgradeDatabase(WQdb()).isEmpty());
        if (outcome != test::StopOutcome::Killed)
            return; // the set-up failure says why; the data tells nothing then
        EXPECT_LT(targetCount("select count(*) from wq_sellmemo"), 2 * kOrders);
    }
    {
        db::Connection c("target-stop");
        c.params() = test::EmbeddedParams(target);
        c.open();
        test::ClearStopPoint(c);
    }
    WQdb().close();
    QProcess backup;
    test::Reaper reaper({&backup});
    backup.setStandardErrorFile(tempPath("backup.err"));
    test::StartWorker(backup, "backup-orders", {databasePath(), dir_.path(), target}, env);
    EXPECT_TRUE(test::WaitForEvents({&backup}, [&] { return backup.state() == QProcess::NotRunning; }))
        << "the backup hung";
    ASSERT_TRUE(reaper.reap()) << "the backup did not end: its files are left alone";
    EXPECT_EQ(QString::fromUtf8(backup.readAllStandardOutput()).trimmed(), "done");
    WQdb().open();
    EXPECT_EQ(targetCount("select count(*) from wq_sell"), kOrders);
    EXPECT_EQ(targetCount("select count(*) from wq_sellmemo"), 2 * kOrders);
}
