// Test entry: the program's own application object (offscreen), so widgets can be created and
// an exception escaping an event handler reaches the error box as in the program; the menu's
// windows registered as the program's composition root registers them; then every test, each
// leaving the process as it found it (support/CaseIsolation.h), or the worker process a test started.
#include "app/MenuWindows.h"
#include "db/TimeZone.h"
#include "support/CaseIsolation.h"
#include "support/Workers.h"
#include "ui/Application.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// A shuffled run says how to run its cases again in the same order: gtest's note gives the seed,
// this line the whole command, shard included (gtest picks a shard's cases before it shuffles).
class ReplayLine final : public ::testing::EmptyTestEventListener {
public:
    explicit ReplayLine(const char* program) : program_(program) {}
    void OnTestIterationStart(const ::testing::UnitTest& unit, int) override {
        if (!GTEST_FLAG_GET(shuffle))
            return;
        std::string shard;
        if (const char* total = std::getenv("GTEST_TOTAL_SHARDS"), *index = std::getenv("GTEST_SHARD_INDEX");
            total && index)
            shard = std::string("GTEST_TOTAL_SHARDS=") + total + " GTEST_SHARD_INDEX=" + index + " ";
        std::printf("Replay this order: %s%s --gtest_shuffle --gtest_random_seed=%d\n", shard.c_str(),
                    program_, unit.random_seed());
        std::fflush(stdout);
    }

private:
    const char* program_;
};

} // namespace

int main(int argc, char** argv) {
    db::UseCachedTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The registry of a folder of the run's own, never that of the user running the tests (a
    // worker process inherits its parent's).
    QTemporaryDir registryFolder;
    if (qEnvironmentVariableIsEmpty("CORVEX_REGISTRY"))
        qputenv("CORVEX_REGISTRY", registryFolder.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    // The embedded engine's lock files in a folder of this test process's own, so that shards and
    // parallel runs share nothing of the engine's (its machine-wide lock among them); the programs
    // and workers a test starts inherit it, or are given the folder of the database they share.
    // Removed only once the engine has shut down, at the very end of the process.
    if (!test::IsWorkerProcess()) {
        static QTemporaryDir* engineFolder =
            new QTemporaryDir(QDir::tempPath() + QStringLiteral("/corvex-engine-XXXXXX"));
        std::atexit([] { delete engineFolder; });
        qputenv("FIREBIRD_LOCK", engineFolder->path().toLocal8Bit());
    }
    ui::Application app(argc, argv);
    app::RegisterMenuWindows();
    // Run again as another workstation's process by a test of work across processes.
    if (const int code = test::RunRequestedWorker(); code >= 0)
        return code;
    ::testing::InitGoogleTest(&argc, argv);
    test::InstallCaseIsolation();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReplayLine(argv[0]));
    return RUN_ALL_TESTS();
}
