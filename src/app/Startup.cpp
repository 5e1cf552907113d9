#include "app/Startup.h"

#include "app/LoginForm.h"
#include "app/LoginHandOff.h"
#include "app/MainForm.h"
#include "app/SignalExit.h"
#include "app/WelcomeForm.h"
#include "core/AppPaths.h"
#include "core/DateFormat.h"
#include "core/IniFile.h"
#include "core/Registry.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/DbError.h"
#include "exchange/MembDM.h"
#include "ui/Application.h"
#include "ui/Prompts.h"
#include "ui/StderrPromptService.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>

namespace app {

using namespace core;

namespace {

const QString kScrambleKey = QStringLiteral("0");

// A stored password that DecryptStr cannot read would only fail later, deep in the connect.
void checkScrambled(const QString& password, const QString& source) {
    try {
        DecryptStr(password, kScrambleKey);
    } catch (const std::exception&) {
        throw StartupError(QStringLiteral("数据库密码的保存格式不正确，无法解密：") + source);
    }
}

bool isLockError(const QString& driverText) {
    return driverText.contains(QStringLiteral("\"lock\""), Qt::CaseInsensitive) ||
           driverText.contains(QStringLiteral("already opened"), Qt::CaseInsensitive);
}

} // namespace

QString NetworkIniPath() {
    return ProgramFolder() + QStringLiteral("network.ini");
}

ConnectionValues ReadConnectionValues() {
    ConnectionValues v;
    v.password = EncryptStr(DefaultDbPassword(), kScrambleKey);

    if (RegistryKey::exists()) {
        RegistryKey key;
        if (!key.open(RegistryKey::Access::Read))
            throw StartupError(key.errorText());
        v.netType = key.read(QStringLiteral("nettype")) == u"network" ? QStringLiteral("network")
                                                                      : QStringLiteral("local");
        v.dbType = key.read(QStringLiteral("databasetype"));
        v.database = key.read(QStringLiteral("databasename"));
        if (v.dbType.isEmpty())
            v.dbType = QStringLiteral("Intrbase");
        if (!v.isNetwork()) {
            v.database = ProgramFolder() + QStringLiteral("data/jxlib");
        } else if (v.dbType == u"Intrbase") {
            v.server = key.read(QStringLiteral("serverip")).trimmed();
            v.database = key.read(QStringLiteral("interbasepath")).trimmed();
        } else if (v.dbType == u"Mssql") {
            v.server = key.read(QStringLiteral("serverip"));
            v.user = key.read(QStringLiteral("username"));
            v.password = key.read(QStringLiteral("userpass"));
            checkScrambled(v.password, RegistryFilePath());
        }
        key.close();
    }

    const QString iniPath = NetworkIniPath();
    if (!RegistryKey::exists() && !QFileInfo::exists(iniPath)) {
        // A machine that was never configured uses the local database in the program folder,
        // the file the installation creates there.
        v.netType = QStringLiteral("local");
        v.database = ProgramFolder() + QStringLiteral("data/jxlib");
    }
    if (QFileInfo::exists(iniPath)) {
        IniFile ini;
        if (!ini.load(iniPath))
            throw StartupError(QStringLiteral("无法读取network.ini文件：") + iniPath);
        const QString section = QStringLiteral("network");
        v.fromNetworkIni = true;
        v.netType = QStringLiteral("network");
        v.dbType = ini.readString(section, QStringLiteral("databasetype"));
        v.server = ini.readString(section, QStringLiteral("server name")).trimmed();
        v.user = ini.readString(section, QStringLiteral("user name"));
        v.password = ini.readString(section, QStringLiteral("password"));
        if (v.dbType == u"Intrbase") {
            v.database = ini.readString(section, QStringLiteral("datafile")).trimmed();
            if (v.database.isEmpty())
                v.database = ProgramFolder() + QStringLiteral("data/jxlib");
            if (v.password.startsWith(u'm'))
                v.password = EncryptStr(ReplacementDbPassword(), kScrambleKey);
        }
        checkScrambled(v.password, iniPath);
    }
    return v;
}

QStringList BuildConnectionParams(const ConnectionValues& v) {
    QStringList params;
    if (v.isNetwork())
        params << QStringLiteral("SERVER=") + v.server;
    if (v.dbType == u"Intrbase")
        params << QStringLiteral("DriverID=FB") << QStringLiteral("DATABASE=") + v.database;
    else if (v.dbType == u"Mssql")
        params << QStringLiteral("DriverID=MSSQL") << QStringLiteral("OSAuthent=No")
               << QStringLiteral("MARS=Yes");
    params << QStringLiteral("USER_NAME=") + v.user;
    // A server-side alias (no drive letter) is the shared server installation with its own
    // fixed password; a drive path is a database the user set up with the stored password.
    if (v.isNetwork() && v.dbType == u"Intrbase" && v.database.mid(1, 1) != u":")
        params << QStringLiteral("PASSWORD=") + FixedServerPassword();
    else
        params << QStringLiteral("password=") + DecryptStr(v.password, kScrambleKey);
    params << QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT");
    return params;
}

QString ConnectFailureMessage(const ConnectionValues& v, const QString& driverText) {
    if (!v.isNetwork()) {
        // The embedded engine gives the file to one process: the usual cause here is a program
        // already running, which the service advice below would not explain.
        if (isLockError(driverText))
            return QStringLiteral("数据库文件正被另一个程序使用（本机数据库同一时间只能由一个程序打开），"
                                  "请先关闭已经运行的程序。\r\n") +
                   driverText;
        return QStringLiteral(
            "无法连接到本机数据库,请确认服务是否正常启动,去控制面板-性能和维护-管理工具-服务,查询列表中:"
            "Firebird Guardian - DefaultInstance 是否启动,另外启动类型请设为:自动(右键点此服务,选属性)");
    }
    if (v.dbType == u"Intrbase") {
        const QString shown = v.server.section(u':', 0, 0);
        return QStringLiteral("无法连接到后台服务器\r\n") +
               QStringLiteral("请确认服务器IP是否准确，服务器IP：") + shown +
               QStringLiteral("，服务器IP不应设为自动获取。若为127.0.0.1表示连接本机。") +
               QStringLiteral("\r\n") +
               QStringLiteral("请确认服务是否正常启动，去主机控制面板-性能和维护-管理工具-服务,查询列表中:"
                              "Firebird Guardian - DefaultInstance "
                              "是否启动,另外启动类型请设为:自动(右键点此服务,选属性)");
    }
    return QStringLiteral("无法连接到后台服务器\r\n") + QStringLiteral("请确认服务器IP是否准确，服务器IP：") +
           v.server + QStringLiteral("，服务器IP不应设为自动获取。若为127.0.0.1表示连接本机");
}

void RunConnectFailurePath(const ConnectionValues& v, const QString& driverText) {
    ui::ShowMessage(ConnectFailureMessage(v, driverText));
    if (!v.isNetwork())
        return;
    const QString iniPath = NetworkIniPath();
    if (QFileInfo::exists(iniPath)) {
        ui::ShowMessage(QStringLiteral("请在network.ini中输入正确的主机IP后，重新登录。文件所在位置：") +
                        iniPath);
        return;
    }
    // Cancelling gives the default back, which is stored like a typed answer.
    const QString answer = ui::InputBox(QStringLiteral("设置主机IP"),
                                        QStringLiteral("请输入正确的主机IP后，重新登录"), v.server);
    if (answer.isEmpty())
        return;
    RegistryKey key;
    if (!key.open(RegistryKey::Access::Write)) {
        ui::ShowError(key.errorText());
        return;
    }
    try {
        key.write(QStringLiteral("serverip"), answer.trimmed());
    } catch (const std::exception& e) {
        ui::ShowError(QString::fromUtf8(e.what()));
    }
}

void ReadStoreNo() {
    G().Gs_StoreNo = MainDb()
                         .scalar(QStringLiteral("select myvalue from wq_configure where name='STORE_NO'"))
                         .toString()
                         .trimmed();
}

StartupModules::StartupModules() = default;
StartupModules::~StartupModules() {
    // The main window goes first: it may still refer to the data modules.
    mainForm.reset();
    membDM.reset();
    data.reset();
}

void EndOnSignal() {
    // A termination signal is not a request that someone at the screen can refuse: from now on
    // every question takes its safe answer without waiting, and the boxes already open (a notice,
    // an upgrade question, the login) close as if Esc were pressed, innermost first. During the
    // login the program ends as when the login is given up; afterwards the exit command closes
    // the windows, and the program ends even when one of them stays open (its unsaved entry is
    // lost; saved orders are whole, since every save is one transaction). Either way main()
    // returns and the data module closes the database, rolling back what is open.
    // The service it replaces stays alive: one of its dialogs may be open further up the stack.
    static std::unique_ptr<ui::PromptService> interrupted;
    interrupted = ui::setPromptService(std::make_unique<ui::StderrPromptService>());
    for (int open = 0; open < 32; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            break;
    }
    if (LoginForm)
        LoginForm->reject();
    if (MainForm)
        MainForm->N82Click();
    // exit(), not quit(): quit() first asks the top-level windows to close, and a window that
    // declines would cancel it. It also ends every dialog loop still running, and start-up that
    // has not reached the message loop yet stops there (ExitRequested).
    QCoreApplication::exit(0);
}

bool DetachMainDatabase() {
    if (!WQdata || !WQdata->WQdb.connected())
        return false;
    WQdata->WQdb.close();
    return true;
}

std::optional<int> RunStartup(StartupModules& m) {
    // The splash window lives until the login hand-off, and goes on every way out.
    std::unique_ptr<TWelcomeForm> splash = std::make_unique<TWelcomeForm>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    try {
        m.data = std::make_unique<TWQdata>();
        m.membDM = std::make_unique<exchange::TMembDM>();

        const ConnectionValues values = ReadConnectionValues();
        db::Connection& WQdb = m.data->WQdb;
        WQdb.close();
        WQdb.params() = BuildConnectionParams(values);
        try {
            WQdb.open();
        } catch (const db::DbError& e) {
            splash->hide();
            RunConnectFailurePath(values, e.text());
            return 1;
        }
        G().Gs_NetType = values.netType;
        G().Gs_DbType = values.dbType;
        InstallExitSignals(EndOnSignal);
        InstallExitDetach(DetachMainDatabase);

        ReadStoreNo();

        const QString sep(LocaleDateSeparator());
        SetShortDateFormat(QStringLiteral("yyyy") + sep + QStringLiteral("MM") + sep + QStringLiteral("dd"));

        m.mainForm = std::make_unique<TMainForm>();
        splash.reset();
        // A signal during the upgrade's questions (while the main window was made) or during the
        // login ends start-up here: the message loop would otherwise run on as if nothing came.
        if (ExitRequested() || !RunLogin(*m.mainForm) || ExitRequested())
            return 0;
    } catch (const StartupError& e) {
        splash.reset();
        ui::ShowError(e.text());
        return 1;
    } catch (...) {
        splash.reset();
        ui::ShowCurrentException();
        return 1;
    }
    return std::nullopt;
}

} // namespace app
