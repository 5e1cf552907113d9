// The harness's worker processes (support/Workers.h): a wait on their events ends at the event it
// waits for, and whatever a case left running is killed and reaped at the end of its scope.
#include "support/Workers.h"

#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <signal.h>

namespace {

// Waits for input that never comes: it ends only when killed (or when its input closes).
const bool kWaitsForInput = test::RegisterWorker("waits-for-input", [](const QStringList&) {
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    return 0;
});
const bool kEndsAtOnce = test::RegisterWorker("ends-at-once", [](const QStringList&) { return 7; });

bool Ended(const QProcess& p) {
    return p.state() == QProcess::NotRunning;
}

} // namespace

TEST(WorkersTest, AWaitEndsAtTheEventItWaitsForAndTheReaperEndsTheRest) {
    QProcess waiting, quick;
    qint64 pid = 0;
    {
        test::Reaper reaper({&waiting, &quick});
        test::StartWorker(waiting, "waits-for-input", {});
        test::StartWorker(quick, "ends-at-once", {});
        ASSERT_TRUE(waiting.waitForStarted());
        pid = waiting.processId();
        // One process's end is the event; the other still runs. No bound: a wait that missed the
        // event would hang here, for the runner's time-out to name.
        EXPECT_TRUE(test::WaitForEvents(
            {&waiting, &quick}, [&] { return Ended(quick); }, std::numeric_limits<int>::max()));
        EXPECT_EQ(quick.exitCode(), 7);
        EXPECT_FALSE(Ended(waiting));
    }
    // Killed at the end of the scope and waited for: no process of that id is left, not even one
    // the parent has still to collect.
    EXPECT_TRUE(Ended(waiting));
    EXPECT_EQ(waiting.exitStatus(), QProcess::CrashExit);
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
    EXPECT_EQ(quick.exitCode(), 7);
}
