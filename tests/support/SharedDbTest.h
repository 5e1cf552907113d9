#pragma once

#include "core/Counters.h"
#include "core/Upgrade.h"
#include "support/DbFixture.h"
#include "support/Workers.h"

#include <QProcess>
#include <QStringList>
#include <functional>
#include <optional>

namespace test {

// A database test whose file worker processes open beside it, as other workstations would,
// through the embedded engine. workerEnvironment() is what StartWorker needs for that: the
// shared Firebird configuration and the test's own registry file.
class SharedDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        shared_ = SharedEmbeddedFirebird(tempPath("fb"));
        ASSERT_FALSE(shared_.isEmpty()) << "no installed Firebird to share the file with";
    }

    QStringList workerEnvironment() const {
        return shared_ + QStringList{"CORVEX_REGISTRY=" + tempPath("registry.ini")};
    }

    // Runs a worker (start starts it) while the test's own connection is closed: with a stop
    // point on the test's database, kills it there; without, lets it run to its end. The worker
    // is killed and reaped whatever happened before the file is opened again, the way the program
    // starts: connect, then the schema upgrade. False when it could not be killed at the stop
    // point (a set-up failure, reported as such) or did not end (the file is then left alone).
    bool runWorkerOnTheFile(QProcess& worker, const std::function<void()>& start,
                            const std::optional<StopPoint>& stop) {
        if (stop)
            SetStopPoint(WQdb(), *stop);
        else
            ClearStopPoint(WQdb());
        WQdb().close();
        core::CloseCounterConnection();
        Reaper reaper({&worker});
        bool killed = true;
        if (stop) {
            killed =
                KillAtStopPoint(worker, start, databasePath(), workerEnvironment()) == StopOutcome::Killed;
        } else {
            start();
            EXPECT_TRUE(WaitForEvents({&worker}, [&] { return worker.state() == QProcess::NotRunning; }))
                << "the worker hung";
            EXPECT_TRUE(worker.exitStatus() == QProcess::NormalExit && worker.exitCode() == 0)
                << "exit " << worker.exitCode();
        }
        if (!reaper.reap()) {
            ADD_FAILURE() << "the worker did not end: its database file is left alone";
            return false;
        }
        WQdb().open();
        EXPECT_FALSE(core::UpgradeDatabase(WQdb()).isEmpty());
        return killed;
    }

private:
    QStringList shared_;
};

} // namespace test
