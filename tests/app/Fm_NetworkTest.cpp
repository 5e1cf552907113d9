/*
 * Drives the connection window against a test database and checks what each attempt leaves behind:
 * the connection's parameters, the stored registry values, the run state and the main window's
 * status panels. An attempt goes through the checks on the input, then sets the parameters and
 * connects, and stores its values only when that succeeds. A refused input therefore changes
 * nothing, while a failed connect leaves the new parameters on a closed connection. The main
 * window takes no part in this and shows a new state only after RefreshFromRunState.
 */
#include "app/Fm_Network.h"
#include "app/MainForm.h"
#include "core/AppPaths.h"
#include "core/Registry.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace core;
using namespace app;

namespace {

// A key that cannot be opened reads as an empty string, the same as an empty value.
QString readRegistry(const QString& name) {
    RegistryKey key;
    return key.open(RegistryKey::Access::Read) ? key.read(name) : QString();
}

// Keeps the parameters the connection had before the window touched it, so the tests can tell
// whether it was left alone or put back.
class Fm_NetworkTest : public test::DbTest {
protected:
    void SetUp() override {
        test::DbTest::SetUp();
        mainForm_ = std::make_unique<TMainForm>();
        originalParams_ = WQdb().params();
    }
    // The main window goes before the base class takes down the database it was created on.
    void TearDown() override {
        mainForm_.reset();
        test::DbTest::TearDown();
    }
    std::unique_ptr<TMainForm> mainForm_;
    QStringList originalParams_;
};

} // namespace

TEST_F(Fm_NetworkTest, FormCreateFillsFromTheRegistry) {
    {
        // The key lives in a block of its own, so it is gone before the window is built and reads
        // the values.
        RegistryKey key;
        ASSERT_TRUE(key.open(RegistryKey::Access::Write));
        key.write("databasetype", "Mssql");
        key.write("serverip", "sql1");
        key.write("ConnectionName", "books");
        key.write("interbasepath", "/srv/jxlib");
        key.write("username", "sa");
        // The password is stored encrypted; the box must hold the decrypted text and show it
        // masked.
        key.write("userpass", EncryptStr("secret", "0"));
        key.write("serverport", "1433");
        key.write("nettype", "local");
    }
    TFm_Network w;
    EXPECT_EQ(Fm_Network, &w);
    EXPECT_EQ(w.windowTitle(), "设置窗口");
    EXPECT_EQ(w.CBX_DatabaseType->currentText(), "Mssql");
    EXPECT_EQ(w.Et_ServerIP->text(), "sql1");
    EXPECT_EQ(w.Et_DatabaseName->text(), "books");
    EXPECT_EQ(w.Et_SetupPath->text(), "/srv/jxlib");
    EXPECT_EQ(w.Et_UserName->text(), "sa");
    EXPECT_EQ(w.Et_UserPass->text(), "secret");
    EXPECT_EQ(w.Et_UserPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.Et_ServerPort->text(), "1433");
    EXPECT_TRUE(w.Rbn_local->isChecked());
    // The window remembers the parameters in force when it was opened, and Btn_Disconnect later
    // goes back to them.
    EXPECT_EQ(w.ITS_DbParms, originalParams_);
    // The window is never shown, so isVisible would be false for any label. isVisibleTo asks
    // whether the label would appear if its window were shown.
    EXPECT_FALSE(w.Lbl_result->isVisibleTo(&w));
    for (const char* name : {"CBX_DatabaseType", "Rbn_local", "Rbn_network", "Et_ServerIP", "Et_SetupPath",
                             "cbx_defaultpath", "Et_DatabaseName", "Et_UserName", "Et_UserPass",
                             "Et_ServerPort", "Lbl_result", "Btn_connect", "Btn_Disconnect", "Btn_quit"})
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(Fm_NetworkTest, DefaultsWithoutARegistryKey) {
    // No test data is written first, so these are the window's built-in values: network mode, with
    // the default path ticked.
    TFm_Network w;
    EXPECT_EQ(w.CBX_DatabaseType->currentText(), "Intrbase");
    EXPECT_TRUE(w.Rbn_network->isChecked());
    EXPECT_TRUE(w.cbx_defaultpath->isChecked());
    EXPECT_EQ(w.Et_SetupPath->text(), "c:\\program files\\vazaze\\data\\jxlib");
}

TEST_F(Fm_NetworkTest, ChecksStopBeforeConnecting) {
    struct Case {
        const char* name;
        bool local;
        QString kind, ip, path;
        QString message;
    };
    // Each row stops at one check. Blanks count as empty, a server is demanded in network mode but
    // not in local mode, and the Firebird path is needed in both. A local path may hold one colon,
    // so d:\data:\jxlib is refused.
    const std::vector<Case> cases = {
        {"network without server", false, "Intrbase", "  ", "/srv/jxlib", "服务器IP地址不能为空！"},
        {"Firebird without path", true, "Intrbase", "", "  ", "Interbase安装路径不能为空！"},
        {"network Firebird without path", false, "Intrbase", "10.0.0.5", "", "Interbase安装路径不能为空！"},
        {"local path with two colons", true, "Intrbase", "", "d:\\data:\\jxlib", "不正确的安装路径"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->clear();
        TFm_Network w;
        (c.local ? w.Rbn_local : w.Rbn_network)->setChecked(true);
        w.CBX_DatabaseType->setCurrentText(c.kind);
        w.Et_ServerIP->setText(c.ip);
        w.Et_SetupPath->setText(c.path);
        // With the default path ticked, a local connection uses the database beside the program
        // and not the typed path, so the box is unticked to put the typed one to the test.
        w.cbx_defaultpath->setChecked(false);
        w.Btn_connect->click();
        EXPECT_EQ(prompts->texts(), QStringList({c.message}));
        // The refusal comes before the connection is touched: same parameters, still open, and no
        // registry file made.
        EXPECT_EQ(WQdb().params(), originalParams_);
        EXPECT_TRUE(WQdb().connected());
        EXPECT_FALSE(QFile::exists(core::RegistryFilePath()));
    }

    // A drive-letter path is no mapped network drive here: it passes the checks and is tried.
    prompts->clear();
    TFm_Network w;
    w.Rbn_local->setChecked(true);
    w.cbx_defaultpath->setChecked(false);
    w.Et_SetupPath->setText("x:\\nowhere\\jxlib");
    // The handler is called directly, not through a click, because Qt does not support exceptions
    // thrown out of a slot it has called.
    EXPECT_THROW(w.Btn_connectClick(), db::DbError);
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_TRUE(WQdb().params().contains("DATABASE=x:\\nowhere\\jxlib"));
}

TEST_F(Fm_NetworkTest, FailingNetworkConnectsWriteNothing) {
    struct Case {
        const char* name;
        QString kind, ip, path, dbName, user, pass;
        QStringList params;
    };
    const QString tail = "SQLPASSTHRU MODE=SHARED AUTOCOMMIT";
    // The rows differ in what they do with the input. Firebird trims the server and path and
    // ignores the typed user and password for fixed ones, with another password when the path is
    // linuxjxlib. SQL Server passes the texts on with their blanks, so " sa" gives "USER_NAME=
    // sa". Oracle gets an empty server and no database.
    const std::vector<Case> cases = {
        {"Oracle has no settings of its own",
         "Oracle",
         " 127.0.0.1:1 ",
         "/srv/jxlib",
         "orcl",
         "sa",
         "pw",
         {"DriverID=MSSQL", "SERVER=", "USER_NAME=SYSDBA", "password=qd8273", tail}},
        {"Firebird path",
         "Intrbase",
         " 127.0.0.1:1 ",
         " /srv/jxlib ",
         "",
         "sa",
         "pw",
         {"DriverID=FB", "SERVER=127.0.0.1:1", "DATABASE=/srv/jxlib", "USER_NAME=SYSDBA", "password=qd8273",
          tail}},
        {"Firebird on the Linux server",
         "Intrbase",
         "127.0.0.1:1",
         "linuxjxlib",
         "",
         "",
         "",
         {"DriverID=FB", "SERVER=127.0.0.1:1", "DATABASE=linuxjxlib", "USER_NAME=SYSDBA", "password=pK4wZr9N",
          tail}},
        {"SQL Server with its database",
         "Mssql",
         " 127.0.0.1:1",
         "",
         " books ",
         " sa",
         " pw ",
         {"DriverID=MSSQL", "SERVER= 127.0.0.1:1", "DATABASE= books ", "USER_NAME= sa", "password= pw ", tail,
          "OSAuthent=No", "MARS=Yes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marker values that no connect would set: if they are still there afterwards, the failed
        // attempt did not write to the run state.
        G().Gs_NetType = QStringLiteral("before");
        G().Gs_DbType = QStringLiteral("before");
        G().Gs_StoreNo = QStringLiteral("before");
        TFm_Network w;
        w.Rbn_network->setChecked(true);
        w.CBX_DatabaseType->setCurrentText(c.kind);
        w.Et_ServerIP->setText(c.ip);
        w.Et_SetupPath->setText(c.path);
        w.Et_DatabaseName->setText(c.dbName);
        w.Et_UserName->setText(c.user);
        w.Et_UserPass->setText(c.pass);
        EXPECT_THROW(w.Btn_connectClick(), db::DbError);
        EXPECT_EQ(WQdb().params(), c.params);
        EXPECT_FALSE(WQdb().connected());
        // The exception leaves the handler before a result is shown, so the label still says that
        // it is connecting.
        EXPECT_EQ(w.Lbl_result->text(), "正在连接，请稍候...");
        EXPECT_FALSE(QFile::exists(core::RegistryFilePath()));
        EXPECT_EQ(G().Gs_NetType, "before");
        EXPECT_EQ(G().Gs_DbType, "before");
        EXPECT_EQ(G().Gs_StoreNo, "before");
        mainForm_->RefreshFromRunState();
        EXPECT_EQ(mainForm_->panelText(2), "");

        // Back to where the window started.
        w.Btn_Disconnect->click();
        // Going back reconnects with the remembered parameters, which also gives the next case an
        // open connection to start from.
        EXPECT_TRUE(WQdb().connected());
        EXPECT_EQ(WQdb().params(), originalParams_);
        EXPECT_EQ(w.Lbl_result->text(), "已连接到原数据库...");
    }
}

TEST_F(Fm_NetworkTest, LocalConnectStoresTheValues) {
    // This value sits in the database and must appear in panel 3, which shows that the settings
    // are read again after connecting.
    SetConfigValue("LIBWINSIGN", "总店库");
    const QString store = G().Gs_StoreNo;
    // The store number is emptied so that connecting has to fill it in again; the copy above is
    // what it must come back as.
    G().Gs_StoreNo.clear();
    G().Gs_NetType = QStringLiteral("network");
    mainForm_->RefreshFromRunState();

    TFm_Network w;
    w.Rbn_local->setChecked(true);
    w.CBX_DatabaseType->setCurrentText("Mssql"); // local always means Firebird
    w.cbx_defaultpath->setChecked(false);
    // Every text is typed with blanks around it. The connection and the registry are both expected
    // to get the trimmed form.
    w.Et_SetupPath->setText("  " + databasePath() + " ");
    w.Et_ServerIP->setText(" 10.0.0.5 ");
    w.Et_DatabaseName->setText(" books ");
    w.Et_UserName->setText(" sa ");
    w.Et_UserPass->setText(" pw ");
    w.Et_ServerPort->setText(" 3050 ");
    w.Btn_connect->click();

    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(WQdb().connected());
    // A local connect leaves the server empty and uses the fixed user, although an address and a
    // user were typed. Those are not lost: the registry checks below find them stored.
    EXPECT_EQ(WQdb().params(),
              QStringList({"DriverID=FB", "SERVER=", "DATABASE=" + databasePath(), "USER_NAME=SYSDBA",
                           "password=qd8273", "SQLPASSTHRU MODE=SHARED AUTOCOMMIT"}));
    EXPECT_EQ(w.Lbl_result->text(), "已连接到本地数据库...");
    // The window leaves the main window alone; it shows the new state once it refreshes.
    EXPECT_EQ(mainForm_->panelText(2), "网络");
    mainForm_->RefreshFromRunState();
    EXPECT_EQ(mainForm_->panelText(2), "*");
    EXPECT_EQ(mainForm_->panelText(3), "总店库");
    EXPECT_EQ(G().Gs_NetType, "local");
    EXPECT_EQ(G().Gs_DbType, "Intrbase");
    EXPECT_EQ(G().Gs_StoreNo, store);

    // The type stored is the one really used, not the Mssql picked in the box.
    EXPECT_EQ(readRegistry("databasetype"), "Intrbase");
    EXPECT_EQ(readRegistry("serverip"), "10.0.0.5");
    EXPECT_EQ(readRegistry("nettype"), "local");
    EXPECT_EQ(readRegistry("ConnectionName"), "books");
    EXPECT_EQ(readRegistry("username"), "sa");
    // The blanks are cut off before encrypting, so the stored text equals the encrypted form of pw
    // alone.
    EXPECT_EQ(readRegistry("userpass"), EncryptStr("pw", "0"));
    EXPECT_EQ(readRegistry("serverport"), "3050");
    EXPECT_EQ(readRegistry("interbasepath"), databasePath());

    // The window reads back what it stored.
    TFm_Network again;
    EXPECT_EQ(again.Et_UserPass->text(), "pw");
    EXPECT_TRUE(again.Rbn_local->isChecked());
}

TEST_F(Fm_NetworkTest, DefaultPathIsTheDatabaseBesideTheProgram) {
    ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "data"));
    ASSERT_TRUE(QFile::copy(test::TemplateDatabasePath(), ProgramFolder() + "data/jxlib"));
    // QFile::copy takes over the permissions of its source, so the copy is made writable in case
    // the template is not.
    QFile::setPermissions(ProgramFolder() + "data/jxlib", QFile::ReadOwner | QFile::WriteOwner);
    G().Gs_NetType = "network";
    mainForm_->RefreshFromRunState();
    ASSERT_EQ(mainForm_->panelText(2), "网络");

    TFm_Network w;
    w.Rbn_local->setChecked(true);
    // With no registry values the default path is ticked, so this path is not used to connect. It
    // is still trimmed and stored, as the last check shows.
    w.Et_SetupPath->setText(" d:\\old\\jxlib ");
    w.Btn_connect->click();

    EXPECT_TRUE(WQdb().connected());
    EXPECT_EQ(WQdb().settings().databaseName, ProgramFolder() + "data/jxlib");
    mainForm_->RefreshFromRunState();
    // The panel stays empty for the default database, where a local database at a typed path shows
    // a star.
    EXPECT_EQ(mainForm_->panelText(2), "");
    EXPECT_EQ(readRegistry("interbasepath"), "d:\\old\\jxlib");
}

TEST_F(Fm_NetworkTest, ConnectReopensTheOwnCompanyOfTheStore) {
    // A second store's own company must not be picked up, nor a customer of this store.
    WQdb().execSql("delete from wq_client where ctype='U'");
    // Of the three rows, this one alone has both the current store and type U. The next has the
    // type but another store, the last the store but type C.
    WQdb().execSql("insert into wq_client (store_no, id, name, ctype) values "
                   "(:s, 9001, '本公司', 'U')",
                   {{"s", G().Gs_StoreNo}});
    WQdb().execSql("insert into wq_client (store_no, id, name, ctype) values "
                   "('OTHER', 9002, '别的公司', 'U')");
    WQdb().execSql("insert into wq_client (store_no, id, name, ctype) values "
                   "(:s, 9003, '客户', 'C')",
                   {{"s", G().Gs_StoreNo}});
    // Closed beforehand, so finding it open after the connect proves that connecting opened it.
    WQdata->TQ_Corp.close();

    TFm_Network w;
    w.Rbn_local->setChecked(true);
    w.cbx_defaultpath->setChecked(false);
    // This is the database the test already uses, so the rows inserted above are there again after
    // the reconnect.
    w.Et_SetupPath->setText(databasePath());
    w.Btn_connect->click();

    ASSERT_TRUE(WQdata->TQ_Corp.isOpen());
    // A count of 1 shows that the query filters on store and type together; dropping either
    // condition would bring in a second row.
    ASSERT_EQ(WQdata->TQ_Corp.recordCount(), 1);
    EXPECT_EQ(WQdata->TQ_Corp.asString("name").trimmed(), "本公司");
}
