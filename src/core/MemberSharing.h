#pragma once

#include <QJsonArray>
#include <QString>

namespace core {

// What the shared routines need of the member-sharing client. The client lives above core
// (exchange); it installs itself here when start-up creates it, so the log and the other shared
// routines reach it without depending on it.
class IMemberSharing {
public:
    virtual ~IMemberSharing() = default;
    // network.ini says membshare=1.
    virtual bool IsEnabled() const = 0;
    // Runs a statement on the server; returns the rows it changed.
    virtual int ExecSql(const QString& Sql) = 0;
    // Runs a query on the server; returns the datasets of the reply.
    virtual QJsonArray GetData(const QString& Sql) = 0;
};

// The installed client, or nullptr (then sharing is off).
IMemberSharing* MemberSharing();
// Installs the client; installing nullptr, or the installed client leaving, switches it off.
void SetMemberSharing(IMemberSharing* client);

} // namespace core
