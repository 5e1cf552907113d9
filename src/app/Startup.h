#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace exchange {
class TMembDM;
}

namespace core {
class TWQdata;
}

namespace app {

class TMainForm;

// Where the main connection goes, as start-up works it out from the registry key and
// network.ini. The password is held scrambled (EncryptStr key "0") until the parameters are built.
struct ConnectionValues {
    QString netType;                             // "network", "local", or empty when nothing said
    QString dbType = QStringLiteral("Intrbase"); // "Intrbase" = Firebird, "Mssql" = SQL Server
    QString server;
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;            // scrambled
    bool fromNetworkIni = false; // network.ini existed and overrode the registry

    bool isNetwork() const { return netType == u"network"; }
};

// A start-up problem that is not a failed connect (an unreadable registry file or network.ini,
// a stored password that cannot be unscrambled): start-up shows the text and ends.
class StartupError : public std::runtime_error {
public:
    explicit StartupError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// program folder + "network.ini".
QString NetworkIniPath();

// The connection values from the registry key (read access) and network.ini, which overrides
// it when present. Reads only; throws StartupError when a file exists but cannot be used.
ConnectionValues ReadConnectionValues();

// The parameter list of WQdb for the values, in the order the connection component takes them.
QStringList BuildConnectionParams(const ConnectionValues& values);

// The message shown when the start-up connect failed (the first box of the failure path).
QString ConnectFailureMessage(const ConnectionValues& values, const QString& driverText = {});

// The failure path after a failed start-up connect: the message, then in network mode either
// the pointer to network.ini or the server-address prompt that stores registry "serverip".
void RunConnectFailurePath(const ConnectionValues& values, const QString& driverText);

// Reads the own store's number from wq_configure into G().Gs_StoreNo: directly, no default,
// no insert; an absent row gives the empty number.
void ReadStoreNo();

// What start-up creates and what lives until exit; the composition root owns it and destroys
// it before the application object.
struct StartupModules {
    StartupModules();
    ~StartupModules();
    StartupModules(const StartupModules&) = delete;
    StartupModules& operator=(const StartupModules&) = delete;

    std::unique_ptr<core::TWQdata> data;
    std::unique_ptr<exchange::TMembDM> membDM;
    std::unique_ptr<TMainForm> mainForm;
};

// What SIGTERM and SIGINT do once the database is attached: the login window gives up, or the
// exit command runs and the message loop ends.
void EndOnSignal();

// Closes the main connection when it is open; true when it was. What a process ending through
// exit() runs before the client library's exit handlers (see InstallExitDetach).
bool DetachMainDatabase();

// Start-up from the splash window to the login hand-off. Returns std::nullopt when the message
// loop should run, else the exit code the program ends with (non-zero after a failure).
std::optional<int> RunStartup(StartupModules& modules);

} // namespace app
