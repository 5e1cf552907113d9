/*
 * Checks start-up in two layers. The value tests follow the settings from the registry file and
 * network.ini through ReadConnectionValues to BuildConnectionParams, and a failed connection
 * through ConnectFailureMessage to RunConnectFailurePath, without opening a database. The others
 * call RunStartup in this process, on a copy of the template database where one is needed, while a
 * timer accepts the login window. Results are read from the recorded prompts, the registry file
 * and globals such as WQdata and MainForm, so the order of writing files, queueing answers and
 * starting matters.
 */
#include "app/Startup.h"
#include "app/LoginForm.h"
#include "app/MainForm.h"
#include "app/WelcomeForm.h"
#include "core/AppPaths.h"
#include "core/DateFormat.h"
#include "core/Registry.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Connection.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

using namespace core;
using namespace app;

namespace {

// Compared in full by the message, failure path and start-up tests, so a change of wording or
// punctuation has to be made here too.
const QString kLocalFailure =
    QStringLiteral("无法连接到本机数据库,请确认服务是否正常启动,去控制面板-性能和维护-管理工具-服务,"
                   "查询列表中:Firebird Guardian - "
                   "DefaultInstance 是否启动,另外启动类型请设为:自动(右键点此服务,选属性)");

// Encrypts with the key "0", the form in which these tests put passwords into the registry,
// network.ini and ConnectionValues.
QString scrambled(const QString& plain) {
    return EncryptStr(plain, QStringLiteral("0"));
}

// Sets the given values and leaves others in place, so a later call adds to what the test or the
// program stored before. A failed ASSERT ends this helper, not the test that called it.
void writeRegistry(const QMap<QString, QString>& values) {
    RegistryKey key;
    ASSERT_TRUE(key.open(RegistryKey::Access::Write));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        key.write(it.key(), it.value());
}

// The marker text keeps a key that cannot be opened apart from a value that is merely empty.
QString readRegistry(const QString& name) {
    RegistryKey key;
    return key.open(RegistryKey::Access::Read) ? key.read(name) : QStringLiteral("<unreadable>");
}

// Replaces any earlier content. The ASSERT is possible because the function returns void, and it
// ends just this helper.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StartupValuesTest : public test::NoDbTest {
protected:
    QString folder() const { return ProgramFolder(); }
};

} // namespace

// Sets up the registry and network.ini of each case from scratch and compares all six connection
// values that come out.
TEST_F(StartupValuesTest, ConnectionValuesFromRegistryAndNetworkIni) {
    struct Case {
        const char* name;
        QMap<QString, QString> registry; // empty: no registry file at all
        QByteArray networkIni;           // empty: no network.ini
        QString netType, dbType, server, database, user, password;
    };
    // Expected in the local cases and in the registry cases for network kinds other than SQL
    // Server, even when a user name is configured. Like the other passwords in these values it is
    // carried scrambled.
    const QString defaultPass = scrambled(QStringLiteral("qd8273"));
    // The path is joined without a separator, so ProgramFolder has to end with one.
    const QString localDb = ProgramFolder() + QStringLiteral("data/jxlib");
    const std::vector<Case> cases = {
        {"no key, no ini: the local database of the program folder",
         {},
         {},
         "local",
         "Intrbase",
         "",
         localDb,
         "SYSDBA",
         defaultPass},
        {"unknown nettype is local; local ignores databasename",
         {{"nettype", "Network"}, {"databasename", "other"}, {"serverip", "10.0.0.5"}},
         {},
         "local",
         "Intrbase",
         "",
         localDb,
         "SYSDBA",
         defaultPass},
        {"network Firebird trims server and path",
         {{"nettype", "network"},
          {"serverip", " 10.0.0.5 "},
          {"interbasepath", " d:\\db\\jxlib "},
          {"username", "sa"}},
         {},
         "network",
         "Intrbase",
         "10.0.0.5",
         "d:\\db\\jxlib",
         "SYSDBA",
         defaultPass},
        {"network SQL Server keeps server untrimmed and password scrambled",
         {{"nettype", "network"},
          {"databasetype", "Mssql"},
          {"serverip", " sql1 "},
          {"username", "sa"},
          {"userpass", scrambled("secret")},
          {"databasename", "books"}},
         {},
         "network",
         "Mssql",
         " sql1 ",
         "books",
         "sa",
         scrambled("secret")},
        {"network other kind takes only the database name",
         {{"nettype", "network"}, {"databasetype", "Oracle"}, {"serverip", "ora"}, {"databasename", "orcl"}},
         {},
         "network",
         "Oracle",
         "",
         "orcl",
         "SYSDBA",
         defaultPass},
        {"network.ini forces network mode; empty datafile; 'm' password replaced",
         {{"nettype", "local"}},
         "[network]\r\ndatabasetype=Intrbase\r\nserver name = 10.1.1.1 \r\nuser "
         "name=SYSDBA\r\npassword=m123\r\n"
         "datafile=\r\n",
         "network",
         "Intrbase",
         "10.1.1.1",
         localDb,
         "SYSDBA",
         scrambled("zevovodav")},
        {"network.ini datafile and scrambled password kept",
         {},
         "[network]\ndatabasetype=Intrbase\nserver name=srv:3050\nuser name=u1\npassword=" +
             scrambled("abc").toUtf8() + "\ndatafile= /srv/jxlib \n",
         "network",
         "Intrbase",
         "srv:3050",
         "/srv/jxlib",
         "u1",
         scrambled("abc")},
        {"network.ini SQL Server: no datafile, no replacement",
         {},
         "[network]\ndatabasetype=Mssql\nserver name=sql2\nuser name=sa\npassword=" +
             scrambled("mx").toUtf8() + "\ndatafile=ignored\n",
         "network",
         "Mssql",
         "sql2",
         "",
         "sa",
         scrambled("mx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files written by one case would still be there for the next. A leftover network.ini, for
        // instance, would force network mode on a case that describes the registry alone.
        QFile::remove(RegistryFilePath());
        QFile::remove(NetworkIniPath());
        if (!c.registry.isEmpty())
            writeRegistry(c.registry);
        if (!c.networkIni.isEmpty())
            writeFile(NetworkIniPath(), c.networkIni);

        const ConnectionValues v = ReadConnectionValues();
        EXPECT_EQ(v.netType, c.netType);
        EXPECT_EQ(v.dbType, c.dbType);
        EXPECT_EQ(v.server, c.server);
        EXPECT_EQ(v.database, c.database);
        EXPECT_EQ(v.user, c.user);
        EXPECT_EQ(v.password, c.password);
    }
}

// Input that cannot be used must raise StartupError and leave the disk as it was. In the first two
// parts the message also has to name the file at fault, so that the user can find it.
TEST_F(StartupValuesTest, UnusableFilesGiveAClearErrorAndStayAsTheyWere) {
    // A folder where the registry file should be cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(RegistryFilePath()));
    try {
        ReadConnectionValues();
        // Reached when nothing was thrown. ADD_FAILURE, unlike an ASSERT, lets the test go on and
        // remove the folder.
        ADD_FAILURE() << "an unreadable registry file was accepted";
    } catch (const StartupError& e) {
        EXPECT_TRUE(e.text().contains(RegistryFilePath())) << e.text().toStdString();
    }
    EXPECT_TRUE(QFileInfo(RegistryFilePath()).isDir());
    // Removed before the next part, where the error has to come from network.ini and not from the
    // registry again.
    QDir(RegistryFilePath()).removeRecursively();

    // A password that is not in the scrambled form.
    const QByteArray ini = "[network]\ndatabasetype=Mssql\nserver name=sql2\npassword=plain!\n";
    writeFile(NetworkIniPath(), ini);
    try {
        ReadConnectionValues();
        ADD_FAILURE() << "an unscrambled network.ini password was accepted";
    } catch (const StartupError& e) {
        EXPECT_TRUE(e.text().contains(NetworkIniPath())) << e.text().toStdString();
    }
    // Compared byte by byte, so rewriting the file with the same settings in another layout would
    // fail as well.
    EXPECT_EQ(fileBytes(NetworkIniPath()), ini);
    // The folder was removed above, so this shows that the failed read did not create a registry
    // file either.
    EXPECT_FALSE(QFile::exists(RegistryFilePath()));

    // network.ini that is not a readable file.
    QFile::remove(NetworkIniPath());
    ASSERT_TRUE(QDir().mkpath(NetworkIniPath()));
    EXPECT_THROW(ReadConnectionValues(), StartupError);
    QDir(NetworkIniPath()).removeRecursively();
}

// QStringList equality depends on order, so each case pins the sequence of the parameters as well
// as their values. The end of the test passes two of the lists on to the driver mapping.
TEST_F(StartupValuesTest, ParametersInTheConnectionComponentsOrder) {
    struct Case {
        const char* name;
        ConnectionValues values;
        QStringList params;
    };
    // Takes the password in plain form and scrambles it, as ConnectionValues holds it. The
    // expected lists show it in plain form again, so the cases also cover the unscrambling.
    auto values = [](QString net, QString kind, QString server, QString database, QString user,
                     QString pass) {
        ConnectionValues v;
        v.netType = net;
        v.dbType = kind;
        v.server = server;
        v.database = database;
        v.user = user;
        v.password = scrambled(pass);
        return v;
    };
    const QString tail = QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT");
    // In the network cases the SERVER entry comes first; the local case leaves it out although a
    // server is set. SQL Server gets no DATABASE entry although "books" is configured, and a kind
    // such as Oracle gets neither DriverID nor DATABASE.
    const std::vector<Case> cases = {
        {"local file",
         values("local", "Intrbase", "ignored", "/p/data/jxlib", "SYSDBA", "qd8273"),
         {"DriverID=FB", "DATABASE=/p/data/jxlib", "USER_NAME=SYSDBA", "password=qd8273", tail}},
        {"nothing configured",
         values("", "Intrbase", "", "", "SYSDBA", "qd8273"),
         {"DriverID=FB", "DATABASE=", "USER_NAME=SYSDBA", "password=qd8273", tail}},
        {"network drive path uses the stored password",
         values("network", "Intrbase", "10.0.0.5", "d:\\db\\jxlib", "SYSDBA", "abc"),
         {"SERVER=10.0.0.5", "DriverID=FB", "DATABASE=d:\\db\\jxlib", "USER_NAME=SYSDBA", "password=abc",
          tail}},
        {"network alias uses the fixed server password",
         values("network", "Intrbase", "10.0.0.5", "jxlib", "SYSDBA", "abc"),
         {"SERVER=10.0.0.5", "DriverID=FB", "DATABASE=jxlib", "USER_NAME=SYSDBA", "PAFCLSNF=uN9uLp5V", tail}},
        {"network SQL Server passes no database",
         values("network", "Mssql", "sql1", "books", "sa", "secret"),
         {"SERVER=sql1", "DriverID=MSSQL", "OSAuthent=No", "MARS=Yes", "USER_NAME=sa", "password=secret",
          tail}},
        {"other kinds add no driver",
         values("network", "Oracle", "ora", "orcl", "SYSDBA", "qd8273"),
         {"SERVER=ora", "USER_NAME=SYSDBA", "password=qd8273", tail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildConnectionParams(c.values), c.params);
    }

    // What the drivers make of them: the local file opens embedded, SQL Server goes through FreeTDS
    // with the login's default database.
    const db::DriverSettings local = db::mapConnectionParams(BuildConnectionParams(cases[0].values));
    EXPECT_EQ(local.driver, "QIBASE");
    EXPECT_TRUE(local.host.isEmpty());
    EXPECT_EQ(local.databaseName, "/p/data/jxlib");
    // Index 4 is the SQL Server case and index 0, used above, the local file. Inserting or
    // reordering cases changes what is checked here.
    const db::DriverSettings mssql = db::mapConnectionParams(BuildConnectionParams(cases[4].values));
    EXPECT_EQ(mssql.driver, "QODBC");
    EXPECT_TRUE(mssql.databaseName.contains("DRIVER={FreeTDS}"));
    EXPECT_TRUE(mssql.databaseName.contains("SERVER={sql1}"));
    EXPECT_TRUE(mssql.databaseName.contains("UID={sa}"));
    EXPECT_TRUE(mssql.databaseName.contains("PWD={secret}"));
    EXPECT_FALSE(mssql.databaseName.contains("DATABASE="));
}

TEST_F(StartupValuesTest, FailureMessages) {
    // Sets the three values that the expected texts vary with; the rest stay at their defaults.
    auto values = [](QString net, QString kind, QString server) {
        ConnectionValues v;
        v.netType = net;
        v.dbType = kind;
        v.server = server;
        return v;
    };
    const QString firebirdTail =
        QStringLiteral("，服务器IP不应设为自动获取。若为127.0.0."
                       "1表示连接本机。\r\n请确认服务是否正常启动，去主机控制面板-性能和维护-"
                       "管理工具-服务,查询列表中:Firebird Guardian - DefaultInstance "
                       "是否启动,另外启动类型请设为:自动(右键点此服务,选属性)");
    // Common start of the network messages. The address follows directly, then the ending for the
    // kind of server.
    const QString head = QStringLiteral("无法连接到后台服务器\r\n请确认服务器IP是否准确，服务器IP：");
    struct Case {
        const char* name;
        ConnectionValues values;
        QString message;
    };
    const std::vector<Case> cases = {
        {"local", values("local", "Intrbase", "10.0.0.5"), kLocalFailure},
        {"nothing configured", values("", "Intrbase", ""), kLocalFailure},
        {"Firebird server", values("network", "Intrbase", "10.0.0.5"), head + "10.0.0.5" + firebirdTail},
        {"Firebird server with port", values("network", "Intrbase", "10.0.0.5:3050"),
         head + "10.0.0.5" + firebirdTail},
        {"SQL Server keeps the whole address, no full stop", values("network", "Mssql", "sql1:1433"),
         head + "sql1:1433" + "，服务器IP不应设为自动获取。若为127.0.0.1表示连接本机"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectFailureMessage(c.values), c.message);
    }

    // A database file held by another running program says so instead of blaming the service.
    const QString lock = QStringLiteral("I/O error during \"lock\" operation for file \"/p/data/jxlib\"");
    // The second argument carries the error text of the failed connection. A lock error selects
    // another message, which must still quote that text.
    const QString lockMessage = ConnectFailureMessage(values("local", "Intrbase", ""), lock);
    EXPECT_NE(lockMessage, kLocalFailure);
    EXPECT_TRUE(lockMessage.contains(QStringLiteral("另一个程序"))) << lockMessage.toStdString();
    EXPECT_TRUE(lockMessage.contains(lock));
}

// Without a network.ini, a network failure shows the message and then an input box, whose result
// is stored as serverip for the next start.
TEST_F(StartupValuesTest, FailurePathAsksForTheServerAndStoresIt) {
    ConnectionValues v;
    v.netType = QStringLiteral("network");
    v.dbType = QStringLiteral("Intrbase");
    v.server = QStringLiteral("10.0.0.5:3050");

    prompts->answerInput(QStringLiteral("  10.9.9.9 "));
    RunConnectFailurePath(v, {});
    // An ASSERT, because the entries 0 and 1 are indexed below.
    ASSERT_EQ(prompts->shown().size(), 2u);
    EXPECT_EQ(prompts->shown()[0].text, ConnectFailureMessage(v));
    EXPECT_EQ(prompts->shown()[1].caption, "设置主机IP");
    EXPECT_EQ(prompts->shown()[1].text, "请输入正确的主机IP后，重新登录");
    EXPECT_EQ(readRegistry("serverip"), "10.9.9.9");

    // Cancelling stores the value offered, as typing it would.
    prompts->clear();
    prompts->answer(ui::Answer::Ok); // the message box
    prompts->cancelInput();
    RunConnectFailurePath(v, {});
    EXPECT_EQ(prompts->shown().size(), 2u);
    EXPECT_EQ(readRegistry("serverip"), "10.0.0.5:3050");

    // The next start takes the stored address.
    writeRegistry({{"nettype", "network"}});
    // The write above put nettype beside the stored serverip. Without it the configuration would
    // count as local and the server would come back empty.
    EXPECT_EQ(ReadConnectionValues().server, "10.0.0.5:3050");
}

// With a network.ini present, the second message names that file and its place instead of asking
// for an address. A local failure ends after its one message.
TEST_F(StartupValuesTest, FailurePathPointsToNetworkIniOrEndsForLocal) {
    ConnectionValues v;
    v.netType = QStringLiteral("network");
    v.dbType = QStringLiteral("Mssql");
    v.server = QStringLiteral("sql1");
    writeFile(NetworkIniPath(), "[network]\n");
    RunConnectFailurePath(v, {});
    EXPECT_EQ(prompts->texts(), QStringList({ConnectFailureMessage(v),
                                             "请在network.ini中输入正确的主机IP后，重新登录。文件所在位置：" +
                                                 NetworkIniPath()}));

    // Drops the texts of the first run so that the next comparison sees the local run alone. The
    // network.ini is still there and must make no difference to it.
    prompts->clear();
    v.netType = QStringLiteral("local");
    RunConnectFailurePath(v, {});
    EXPECT_EQ(prompts->texts(), QStringList({kLocalFailure}));
    // Neither run asked for an address, so nothing may have been stored and no registry file
    // created.
    EXPECT_FALSE(QFile::exists(RegistryFilePath()));
}

// Start-up in this process, up to the login hand-off.
class RunStartupTest : public test::NoDbTest {
protected:
    // The modules of start-up are released before the base class cleans up. The short date format
    // is shared by the whole process and set by start-up, so it is put back for the tests that
    // follow.
    void TearDown() override {
        modules_.reset();
        SetShortDateFormat(QStringLiteral("yyyy/MM/dd"));
        test::NoDbTest::TearDown();
    }
    // The installation database beside the program; storeNo null: no STORE_NO row at all.
    void installDatabase(const QVariant& storeNo = QStringLiteral("80001")) {
        ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "data"));
        const QString path = ProgramFolder() + "data/jxlib";
        ASSERT_TRUE(QFile::copy(test::TemplateDatabasePath(), path));
        // QFile::copy takes over the permissions of the template, which may be read-only, and the
        // statements below have to write.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db::Connection c(QStringLiteral("setup"));
        c.params() = test::EmbeddedParams(path);
        c.open();
        // Removes a number the template may bring along, so that afterwards the table holds the
        // row asked for or none.
        c.execSql("delete from wq_configure where name='STORE_NO'");
        // Somebody has logged in here before: no first-login hint.
        c.execSql("insert into wq_configure (name, myvalue) values ('SYS_FSTLOGIN', '1')");
        if (!storeNo.isNull())
            c.execSql("insert into wq_configure (name, myvalue) values ('STORE_NO', :v)", {{"v", storeNo}});
    }
    // The login window is modal: here it counts as a successful login as soon as it shows, so
    // that start-up goes on. The login itself has tests of its own.
    std::optional<int> run() {
        // RunStartup does not return while the modal login window is open, so the acceptance has
        // to come from inside its event loop. The timer looks every 10 ms until the window is
        // there.
        QTimer operatorAtTheScreen;
        operatorAtTheScreen.setInterval(10);
        QObject::connect(&operatorAtTheScreen, &QTimer::timeout, [] {
            // The global may still be null, or the window not yet shown, while start-up is reading
            // settings and connecting, so both are checked on each tick.
            if (LoginForm && LoginForm->isVisible()) {
                // Set before accept, which ends the dialog and lets start-up continue.
                LoginForm->Ib_InOk = true;
                LoginForm->accept();
            }
        });
        operatorAtTheScreen.start();
        // Kept in a member so that the connection and the main window can still be examined after
        // this function returns; TearDown releases them.
        modules_ = std::make_unique<StartupModules>();
        // An empty optional means that start-up got as far as the login hand-off. A value is the
        // exit code of a start that ended early.
        return RunStartup(*modules_);
    }
    std::unique_ptr<StartupModules> modules_;
};

TEST_F(RunStartupTest, LocalStartReachesTheLoginHandOff) {
    installDatabase(QStringLiteral(" 80007  "));
    // The registry file exists but holds no values, so the connection settings are the defaults.
    writeFile(RegistryFilePath(), "");

    EXPECT_EQ(run(), std::nullopt);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    // A display name would be appended by the platform to every window title.
    EXPECT_EQ(QApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // An ASSERT, since the checks below dereference the pointer.
    ASSERT_NE(WQdata, nullptr);
    EXPECT_TRUE(WQdata->WQdb.connected());
    EXPECT_EQ(WQdata->WQdb.settings().databaseName, ProgramFolder() + "data/jxlib");
    // The row holds " 80007  ", so the blanks on both sides have been dropped.
    EXPECT_EQ(G().Gs_StoreNo, "80007");
    EXPECT_EQ(G().Gs_NetType, "local");
    EXPECT_EQ(G().Gs_DbType, "Intrbase");
    // The splash window must be gone by the hand-off, with the main window on the screen in its
    // place.
    EXPECT_EQ(WelcomeForm, nullptr);
    ASSERT_NE(MainForm, nullptr);
    EXPECT_TRUE(MainForm->isVisible());
    const QString format = ShortDateFormat();
    // The \1 demands the same separator in both places: yyyy-MM-dd matches, yyyy-MM/dd does not.
    // Index 4, checked next, is the character right after yyyy.
    EXPECT_TRUE(QRegularExpression("^yyyy(.)MM\\1dd$").match(format).hasMatch()) << format.toStdString();
    EXPECT_EQ(format.mid(4, 1), QString(LocaleDateSeparator()));
}

TEST_F(RunStartupTest, MissingStoreNumberStartsEmptyAndAddsNoRow) {
    installDatabase(QVariant());
    writeFile(RegistryFilePath(), "");
    // Planted so that the empty value checked below proves that start-up overwrote it.
    G().Gs_StoreNo = QStringLiteral("x");
    ASSERT_EQ(run(), std::nullopt);
    EXPECT_EQ(G().Gs_StoreNo, "");
    // Reading the missing number must not add a default row as a side effect.
    EXPECT_EQ(WQdata->WQdb.scalar("select count(*) from wq_configure where name='STORE_NO'").toInt(), 0);
}

TEST_F(RunStartupTest, NoRegistryKeyUsesTheLocalDatabaseOfTheProgramFolder) {
    installDatabase();
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(WQdata->WQdb.settings().databaseName, ProgramFolder() + "data/jxlib");
    EXPECT_FALSE(QFile::exists(RegistryFilePath())) << "start-up only reads the registry";
}

// Neither a registry file nor a database is set up here, so start-up has to give up with a nonzero
// code after one message.
TEST_F(RunStartupTest, NoRegistryKeyAndNoDatabaseEndsWithTheLocalMessage) {
    const auto code = run();
    // An ASSERT, because the optional is dereferenced on the next line.
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_EQ(prompts->texts(), QStringList({kLocalFailure}));
    // After a failed start both window pointers have to be null, so that no splash or main window
    // is left behind.
    EXPECT_EQ(WelcomeForm, nullptr);
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_FALSE(QFile::exists(ProgramFolder() + "data/jxlib")) << "a missing database is not created";
}

TEST_F(RunStartupTest, NetworkFailureAsksForTheServer) {
    // Port 1 of the local machine is an address where no database server is expected to answer, so
    // the connection fails without depending on a real network.
    writeRegistry({{"nettype", "network"}, {"serverip", "127.0.0.1:1"}, {"interbasepath", "jxlib"}});
    prompts->answerInput(QStringLiteral("192.168.7.7"));
    const auto code = run();
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    ASSERT_EQ(prompts->texts().size(), 2);
    EXPECT_TRUE(prompts->texts()[0].contains("服务器IP：127.0.0.1，")) << prompts->texts()[0].toStdString();
    EXPECT_EQ(readRegistry("serverip"), "192.168.7.7");
    // Storing the new address must leave the other values in the registry as they were.
    EXPECT_EQ(readRegistry("nettype"), "network");
    EXPECT_EQ(WelcomeForm, nullptr);
}

TEST_F(RunStartupTest, UnreadableRegistryEndsWithAMessage) {
    // The database is in place, so the registry is the one reason for this start to fail.
    installDatabase();
    ASSERT_TRUE(QDir().mkpath(RegistryFilePath()));
    const auto code = run();
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->texts()[0].contains(RegistryFilePath()));
    // The folder has to survive the failed start, which must not replace it with a file of its
    // own.
    EXPECT_TRUE(QFileInfo(RegistryFilePath()).isDir());
    EXPECT_EQ(MainForm, nullptr);
    QDir(RegistryFilePath()).removeRecursively();
}

// Builds the splash window directly, without RunStartup. The size tells which picture was loaded:
// 40 x 30 for the one named in the registry, 20 x 10 for the logo in the program folder.
TEST_F(RunStartupTest, SplashPictureFromRegistryOrProgramFolder) {
    const QString custom = ProgramFolder() + "custom.png";
    // The pixmaps are left unfilled, since their sizes alone are compared.
    QPixmap(40, 30).save(custom);
    ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "bmp"));
    QPixmap(20, 10).save(ProgramFolder() + "bmp/logo.bmp", "BMP");

    writeRegistry({{"welcome", custom}});
    {
        // The inner scope ends the life of the window, so that the global pointer can be checked
        // both while it exists and after it is gone.
        TWelcomeForm splash;
        EXPECT_EQ(WelcomeForm, &splash);
        EXPECT_EQ(splash.Image1->size(), QSize(40, 30));
    }
    EXPECT_EQ(WelcomeForm, nullptr);

    writeRegistry({{"welcome", ProgramFolder() + "missing.png"}});
    {
        // The registry now names a file that does not exist, so the logo of the program folder is
        // used instead.
        TWelcomeForm splash;
        EXPECT_EQ(splash.Image1->size(), QSize(20, 10));
    }

    // An unreadable picture leaves the window without one; nothing fails.
    writeFile(ProgramFolder() + "bmp/logo.bmp", "not a picture");
    // The registry still points to missing.png, so the damaged logo is the picture that gets tried
    // here.
    TWelcomeForm splash;
    EXPECT_TRUE(splash.Image1->pixmap().isNull());
}
