/*
 * Lets the user choose a database connection, tries it, and stores the choice in the registry once
 * it works. FormCreate loads the stored values into the controls and keeps the current connection
 * parameters in ITS_DbParms. Btn_connectClick checks the input, builds a parameter list, reopens
 * the main connection with it and then updates the run state and the registry, in that order.
 * Btn_DisconnectClick goes back to the kept parameters. The connection is the program's shared one
 * from MainDb, so a switch here takes effect everywhere it is used.
 */
#include "app/Fm_Network.h"

#include "app/Startup.h"
#include "core/AppPaths.h"
#include "core/Registry.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "core/SystemConfig.h"
#include "core/WQdata.h"
#include "ui/GuardedConnect.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace app {

using namespace core;

TFm_Network* Fm_Network = nullptr;

namespace {
const QString kScrambleKey = QStringLiteral("0");
const QString kIntrbase = QStringLiteral("Intrbase");
// These two spellings are compared with the combo box text and written to the registry, so they
// must stay equal to the entries added in buildControls.
const QString kMssql = QStringLiteral("Mssql");
} // namespace

TFm_Network::TFm_Network(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fm_Network"));
    setWindowTitle(QStringLiteral("设置窗口"));
    buildControls();
    // Controls first, then the global pointer, then the stored values: FormCreate writes into
    // widgets that buildControls has made.
    Fm_Network = this;
    FormCreate();
}

TFm_Network::~TFm_Network() {
    // A newer dialog may have taken over the pointer, and then it is left alone.
    if (Fm_Network == this)
        Fm_Network = nullptr;
}

void TFm_Network::buildControls() {
    // Sets the object name and returns the widget with its own type, so creation and naming fit in
    // one assignment.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    CBX_DatabaseType = named(new QComboBox(this), "CBX_DatabaseType");
    CBX_DatabaseType->addItems({QStringLiteral("Intrbase"), QStringLiteral("Mssql"), QStringLiteral("Sybase"),
                                QStringLiteral("Oracle"), QStringLiteral("Mysql"), QStringLiteral("Odbc")});
    CBX_DatabaseType->setCurrentText(kIntrbase);
    Rbn_local = named(new QRadioButton(QStringLiteral("本地"), this), "Rbn_local");
    Rbn_network = named(new QRadioButton(QStringLiteral("网络"), this), "Rbn_network");
    // Network is the starting choice; FormCreate changes it only when the stored type is exactly
    // "local".
    Rbn_network->setChecked(true);
    Et_ServerIP = named(new QLineEdit(this), "Et_ServerIP");
    Et_SetupPath =
        named(new QLineEdit(QStringLiteral("c:\\program files\\vazaze\\data\\jxlib"), this), "Et_SetupPath");
    cbx_defaultpath = named(new QCheckBox(QStringLiteral("默认"), this), "cbx_defaultpath");
    cbx_defaultpath->setChecked(true);
    Et_DatabaseName = named(new QLineEdit(this), "Et_DatabaseName");
    Et_UserName = named(new QLineEdit(this), "Et_UserName");
    Et_UserPass = named(new QLineEdit(this), "Et_UserPass");
    Et_UserPass->setEchoMode(QLineEdit::Password);
    Et_ServerPort = named(new QLineEdit(this), "Et_ServerPort");
    Lbl_result = named(new QLabel(QStringLiteral("正在连接，请稍候..."), this), "Lbl_result");
    Lbl_result->hide();
    Btn_connect = named(new QPushButton(QStringLiteral("连接"), this), "Btn_connect");
    Btn_Disconnect = named(new QPushButton(QStringLiteral("断开"), this), "Btn_Disconnect");
    Btn_quit = named(new QPushButton(QStringLiteral("返回"), this), "Btn_quit");

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(CBX_DatabaseType);
    kindRow->addWidget(Rbn_local);
    kindRow->addWidget(Rbn_network);
    kindRow->addStretch();
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(Et_SetupPath, 1);
    pathRow->addWidget(cbx_defaultpath);
    auto* form = new QFormLayout;
    form->addRow(kindRow);
    form->addRow(QStringLiteral("服务器IP："), Et_ServerIP);
    form->addRow(QStringLiteral("安装路径:"), pathRow);
    form->addRow(QStringLiteral("数据库名称："), Et_DatabaseName);
    form->addRow(QStringLiteral("用户名称："), Et_UserName);
    form->addRow(QStringLiteral("密码："), Et_UserPass);
    form->addRow(QStringLiteral("端口号："), Et_ServerPort);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_connect);
    buttons->addWidget(Btn_Disconnect);
    buttons->addWidget(Btn_quit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Lbl_result);
    layout->addLayout(buttons);

    ui::connectGuarded(Btn_connect, &QPushButton::clicked, this, &TFm_Network::Btn_connectClick);
    ui::connectGuarded(Btn_Disconnect, &QPushButton::clicked, this, &TFm_Network::Btn_DisconnectClick);
    ui::connectGuarded(Btn_quit, &QPushButton::clicked, this, &TFm_Network::Btn_quitClick);
}

void TFm_Network::FormCreate() {
    RegistryKey key;
    // With no stored settings the controls keep the defaults from buildControls.
    if (RegistryKey::exists() && key.open(RegistryKey::Access::Read)) {
        // An empty kind counts as Firebird, as at start-up.
        const QString kind = key.read(QStringLiteral("databasetype"));
        if (!kind.isEmpty())
            CBX_DatabaseType->setCurrentText(kind);
        Et_ServerIP->setText(key.read(QStringLiteral("serverip")));
        Et_DatabaseName->setText(key.read(QStringLiteral("ConnectionName")));
        Et_SetupPath->setText(key.read(QStringLiteral("interbasepath")));
        Et_UserName->setText(key.read(QStringLiteral("username")));
        try {
            // The key must be the one storeInRegistry encrypts with, or stored passwords can no
            // longer be read back.
            Et_UserPass->setText(DecryptStr(key.read(QStringLiteral("userpass")), kScrambleKey));
        } catch (const std::invalid_argument&) {
            // A damaged stored password is typed again rather than shown half-decoded.
            Et_UserPass->clear();
        }
        Et_ServerPort->setText(key.read(QStringLiteral("serverport")));
        if (key.read(QStringLiteral("nettype")) == u"local")
            Rbn_local->setChecked(true);
        key.close();
    }
    // Taken before the user can change anything, so Btn_DisconnectClick can return to the
    // connection that was in use when the dialog was created. Without a data module there is no
    // connection to ask.
    if (WQdata)
        ITS_DbParms = MainDb().params();
}

void TFm_Network::Btn_connectClick() {
    const QString path = Et_SetupPath->text().trimmed();
    const bool local = Rbn_local->isChecked();
    QString kind = CBX_DatabaseType->currentText();

    // The checks stop at the first problem and put the focus on the field concerned, before the
    // working connection is touched. A local connection needs no server address.
    if (!local && Et_ServerIP->text().trimmed().isEmpty()) {
        ui::ShowMessage(QStringLiteral("服务器IP地址不能为空！"));
        Et_ServerIP->setFocus();
        return;
    }
    if (kind == kIntrbase && path.isEmpty()) {
        ui::ShowMessage(QStringLiteral("Interbase安装路径不能为空！"));
        Et_SetupPath->setFocus();
        return;
    }
    if (local) {
        // A drive-letter path ("d:\...") is a Windows path; there are no mapped network
        // drives to refuse here, so only the shape of the path is checked.
        const qsizetype colon = path.indexOf(u':');
        // One colon is the drive letter's, as in "d:\jxlib". In "host:d:\jxlib" the colons at 4
        // and 6 show that a server is named as well, which does not fit a local connection.
        if (colon >= 0 && path.indexOf(u':', colon + 1) >= 0) {
            ui::ShowMessage(QStringLiteral("不正确的安装路径"));
            Et_SetupPath->setFocus();
            return;
        }
    }

    Lbl_result->setText(QStringLiteral("正在连接，请稍候..."));
    Lbl_result->show();
    QString server;
    QString database;
    // User and password start with the values for the Firebird kind; the Mssql branch replaces
    // both with what was typed.
    QString user = QStringLiteral("SYSDBA");
    QString password = DefaultDbPassword();
    if (local) {
        // A local connection is made through Firebird whatever the combo box shows. The changed
        // kind also reaches Gs_DbType and the registry, so they agree with the connection really
        // made.
        kind = kIntrbase;
        // The default database is the one beside the program, wherever it was started from.
        database = cbx_defaultpath->isChecked() ? ProgramFolder() + QStringLiteral("data/jxlib") : path;
    } else if (kind == kIntrbase) {
        server = Et_ServerIP->text().trimmed();
        database = path;
        if (path == u"linuxjxlib")
            password = FixedServerPassword();
    } else if (kind == kMssql) {
        server = Et_ServerIP->text();
        user = Et_UserName->text();
        password = Et_UserPass->text();
    }

    QStringList params;
    // The list consists of "name=value" entries. A local connection to the default database gives
    // DriverID=FB, an empty SERVER, and a DATABASE path ending in "data/jxlib" under the program's
    // folder.
    params << (kind == kIntrbase ? QStringLiteral("DriverID=FB") : QStringLiteral("DriverID=MSSQL"))
           << QStringLiteral("SERVER=") + server;
    // For Mssql a blank database name adds no DATABASE entry at all, rather than an empty one.
    if (kind == kIntrbase)
        params << QStringLiteral("DATABASE=") + database;
    else if (kind == kMssql && !Et_DatabaseName->text().trimmed().isEmpty())
        params << QStringLiteral("DATABASE=") + Et_DatabaseName->text();
    params << QStringLiteral("USER_NAME=") + user << QStringLiteral("password=") + password
           << QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT");
    if (kind == kMssql)
        params << QStringLiteral("OSAuthent=No") << QStringLiteral("MARS=Yes");

    db::Connection& WQdb = MainDb();
    {
        // The inner block ends the wait cursor as soon as the attempt is over, also when open
        // throws.
        ui::WaitCursor wait;
        // The old connection is closed before its parameters are replaced. If open then fails, the
        // connection stays closed with the new parameters, and Btn_DisconnectClick can bring the
        // former one back.
        WQdb.close();
        WQdb.params() = params;
        WQdb.open(); // a failure reaches the default error box; nothing below happens
    }

    if (local) {
        Lbl_result->setText(QStringLiteral("已连接到本地数据库..."));
        G().Gs_NetType = QStringLiteral("local");
        G().Gs_DefaultDbPath = cbx_defaultpath->isChecked();
    } else {
        Lbl_result->setText(QStringLiteral("已连接到后台服务器..."));
        G().Gs_NetType = QStringLiteral("network");
    }
    // Runs after a successful open, so a failed attempt leaves the recorded kind and network type
    // as they were. The kind is set before the store number and the system configuration are
    // loaded again.
    G().Gs_DbType = kind;
    ReadStoreNo();
    LoadSystemConfig();
    // Comes last, so settings that could not be connected or loaded do not replace the stored
    // ones.
    storeInRegistry(kind, local);
}

// The kind and the local flag are passed in rather than read from the controls, because
// Btn_connectClick may have overridden the kind shown there.
void TFm_Network::storeInRegistry(const QString& kind, bool local) const {
    RegistryKey key;
    // Failing to open the key is raised as an exception, since returning quietly would look like a
    // successful save. The new connection is already open by then and stays so.
    if (!key.open(RegistryKey::Access::Write))
        throw std::runtime_error(key.errorText().toStdString());
    // The value names must match those FormCreate reads, letter for letter.
    key.write(QStringLiteral("databasetype"), kind);
    key.write(QStringLiteral("serverip"), Et_ServerIP->text().trimmed());
    key.write(QStringLiteral("nettype"), local ? QStringLiteral("local") : QStringLiteral("network"));
    key.write(QStringLiteral("ConnectionName"), Et_DatabaseName->text().trimmed());
    key.write(QStringLiteral("username"), Et_UserName->text().trimmed());
    key.write(QStringLiteral("userpass"), EncryptStr(Et_UserPass->text().trimmed(), kScrambleKey));
    key.write(QStringLiteral("serverport"), Et_ServerPort->text().trimmed());
    if (local || cbx_defaultpath->isChecked())
        key.write(QStringLiteral("interbasepath"), Et_SetupPath->text().trimmed());
}

void TFm_Network::Btn_DisconnectClick() {
    db::Connection& WQdb = MainDb();
    ui::WaitCursor wait;
    // Despite the method's name the program is not left without a connection: the current one is
    // closed, the kept parameters are put back and the connection is opened again. The success
    // text is set after open, so it does not appear when that throws.
    WQdb.close();
    Lbl_result->show();
    WQdb.params() = ITS_DbParms;
    WQdb.open();
    Lbl_result->setText(QStringLiteral("已连接到原数据库..."));
}

// QDialog brings accept, reject and the window's close button together here, so the clearing need
// not be repeated for each way out.
void TFm_Network::done(int result) {
    // FormClose: the window only hides; the kept parameters go with it.
    ITS_DbParms.clear();
    QDialog::done(result);
}

} // namespace app
