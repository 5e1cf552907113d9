// The built program, started as a separate process the way a user starts it.
#include "db/Connection.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

namespace {

class StartupEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
        ASSERT_TRUE(QDir().mkpath(home_.filePath("data")));
        ASSERT_TRUE(QFile::copy(test::TemplateDatabasePath(), databasePath()));
        QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
        QFile registry(home_.filePath("registry.ini"));
        ASSERT_TRUE(registry.open(QIODevice::WriteOnly)); // an installed machine: the key exists
    }

    static QString program() { return QDir(test::BuildDir()).filePath("corvex"); }
    QString databasePath() const { return home_.filePath("data/jxlib"); }

    struct Run {
        int exitCode = -1;
        QString err;
    };
    QProcessEnvironment environment(bool exitAfterLogin = true) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("CORVEX_HOME", home_.path());
        env.insert("CORVEX_REGISTRY", home_.filePath("registry.ini"));
        env.insert("CORVEX_NONINTERACTIVE", "1");
        if (exitAfterLogin)
            env.insert("CORVEX_EXIT_AFTER_LOGIN", "1");
        return env;
    }
    Run run() {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program(), {});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        Run r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir home_;
};

} // namespace

TEST_F(StartupEndToEndTest, StartsAndReachesTheLoginHandOff) {
    const Run r = run();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("login hand-off")) << r.err.toStdString();
    // The login window of a new database has been shown, with its first-login hint.
    const qsizetype hint = r.err.indexOf("第一次登录书业管理系统");
    EXPECT_GE(hint, 0) << r.err.toStdString();
    EXPECT_LT(hint, r.err.indexOf("login hand-off"));
}

TEST_F(StartupEndToEndTest, MissingDatabaseShowsTheLocalMessageAndFails) {
    ASSERT_TRUE(QFile::remove(databasePath()));
    const Run r = run();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("无法连接到本机数据库,请确认服务是否正常启动")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("login hand-off"));
}

TEST_F(StartupEndToEndTest, SecondProgramOnTheSameDatabaseIsTold) {
    // This process holds the database, as a running program would.
    db::Connection holder(QStringLiteral("holder"));
    holder.params() = test::EmbeddedParams(databasePath());
    holder.open();
    const Run r = run();
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("数据库文件正被另一个程序使用")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("login hand-off"));
}

// The embedded engine takes SIGTERM and SIGINT for itself at the first attach; the program must
// still end on them, as its exit command ends it, and leave the database free.
TEST_F(StartupEndToEndTest, TerminationSignalsEndTheProgram) {
    for (const int signo : {SIGTERM, SIGINT}) {
        QProcess p;
        p.setProcessEnvironment(environment(false));
        p.start(program(), {});
        ASSERT_TRUE(p.waitForStarted());
        // The first-login hint goes to stderr once the login window is up, the database attached.
        QByteArray err;
        for (QDeadlineTimer deadline(30000); !err.contains("第一次登录") && !deadline.hasExpired();) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("第一次登录")) << err.toStdString();
        ::kill(pid_t(p.processId()), signo);
        const bool ended = p.waitForFinished(5000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(ended) << "signal " << signo << " left the program running";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    db::Connection after(QStringLiteral("after"));
    after.params() = test::EmbeddedParams(databasePath());
    EXPECT_NO_THROW(after.open()) << "the database is free again";
}
