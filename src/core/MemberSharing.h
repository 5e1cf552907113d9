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

// The client of the member-sharing server as the shared routines need it. The exchange
// subsystem owns the real client and installs it at start-up; core only calls through here.
class IMemberSharingClient {
public:
    virtual ~IMemberSharingClient() = default;
    // Runs one statement on the shared database; the server's integer answer.
    virtual int ExecSql(const QString& Sql) = 0;
    // Runs a query there; the datasets of the reply (callers read the first).
    virtual QJsonArray GetData(const QString& Sql) = 0;
    // Hands one master-data statement to the server (kind "M", "insert"/"update", text, id).
    virtual void InputBaseInfo(const QString& ItemType, const QString& OpType, const QString& Str,
                               int BookId) = 0;
};

// Installs the client (not owned; nullptr removes it) and returns the one it replaces.
IMemberSharingClient* SetMemberSharingClient(IMemberSharingClient* client);
IMemberSharingClient* MemberSharingClient();

// The installed client; raises a DbError naming the statement when none is installed, so work
// that must reach the server never passes for done without it.
IMemberSharingClient& RequireMemberSharingClient(const QString& sqlText);

} // namespace core
