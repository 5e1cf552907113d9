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

// How long a program that was told to end may take before it counts as hung: what ends a wait is
// the program ending; the bound is far above what a loaded machine takes, and only stops a hang.
constexpr int kHangBoundMs = 30000;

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
        const bool ended = p.waitForFinished(kHangBoundMs);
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

namespace {

// An X server of its own for one test, on the first free display; stopped on request or at the
// end. Empty display() when Xvfb cannot start here.
class OwnXServer {
public:
    OwnXServer() {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        if (!server_.waitForStarted(10000))
            return;
        QByteArray out;
        for (QDeadlineTimer deadline(20000); !out.contains('\n') && !deadline.hasExpired();) {
            server_.waitForReadyRead(100);
            out += server_.readAllStandardOutput();
        }
        if (out.trimmed().isEmpty())
            return;
        display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    ~OwnXServer() { stop(); }
    const QString& display() const { return display_; }
    void stop() {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.kill();
        server_.waitForFinished(5000);
    }
    // The names of the windows on the screen.
    QString windowNames() const {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-display"), display_, QStringLiteral("-root"), QStringLiteral("-tree")});
        tree.waitForFinished(10000);
        return QString::fromUtf8(tree.readAllStandardOutput());
    }

private:
    QProcess server_;
    QString display_;
};

} // namespace

// The program loses its display while a box waits (the first-login notice of a new database):
// whether it was asked to end first or not, it detaches from the database and ends (rather than
// spinning on), and the embedded engine serves the next program on the machine at once. (The display
// plugin ends the process through exit(); the client library's exit handler used to shut the
// engine down under the open attachment and spin there, holding the engine's machine-wide lock.)
TEST_F(StartupEndToEndTest, LosingTheDisplayWithTheNoticeOpenEndsTheProgramAndFreesTheEngine) {
    for (const bool terminatedFirst : {true, false}) {
        SCOPED_TRACE(terminatedFirst ? "SIGTERM, then the X server goes" : "the X server goes");
        OwnXServer x;
        if (x.display().isEmpty())
            GTEST_SKIP() << "Xvfb cannot start here";
        QProcessEnvironment env = environment(false);
        env.remove("CORVEX_NONINTERACTIVE");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", x.display());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program(), {});
        ASSERT_TRUE(p.waitForStarted());
        // The notice box carries the program's title; the login window behind it has its own.
        bool noticeShown = false;
        for (QDeadlineTimer deadline(60000); !noticeShown && !deadline.hasExpired();) {
            p.waitForFinished(200);
            // The main window, made before the login, carries the title too.
            const QString names = x.windowNames();
            noticeShown = names.count(QStringLiteral("\"Corvex书业管理系统\"")) >= 2 &&
                          names.contains(QStringLiteral("登陆窗体"));
            ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        }
        ASSERT_TRUE(noticeShown) << x.windowNames().toStdString();
        if (terminatedFirst) {
            // The box does not hold the signal up: the program ends as asked, display or not.
            ::kill(pid_t(p.processId()), SIGTERM);
            const bool asked = p.waitForFinished(kHangBoundMs);
            EXPECT_TRUE(asked) << "SIGTERM left the program waiting behind its notice";
            if (asked) {
                EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(p.exitCode(), 0);
            }
        }
        x.stop();
        const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(kHangBoundMs);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the program was still running 30 s after losing its display";

        // Another program of the machine gets the engine at once.
        QProcess initdb;
        initdb.start(QDir(test::BuildDir()).filePath("corvex-initdb"),
                     {home_.filePath("other.fdb"), "--force"});
        const bool created = initdb.waitForFinished(60000);
        if (!created) {
            initdb.kill();
            initdb.waitForFinished();
        }
        ASSERT_TRUE(created) << "corvex-initdb waited for the engine";
        EXPECT_EQ(initdb.exitCode(), 0) << initdb.readAllStandardError().toStdString();
        db::Connection after(QStringLiteral("after"));
        after.params() = test::EmbeddedParams(databasePath());
        EXPECT_NO_THROW(after.open()) << "the database is free again";
    }
}
