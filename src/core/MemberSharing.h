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
    // Hands one master-data statement to the server: kind ("M"), "insert" or "update", the
    // statement with every value in it, and the id (0 for a new row).
    virtual void InputBaseInfo(const QString& Ps_ItemType, const QString& Ps_OpType, const QString& Ps_Str,
                               int Pi_BookId) = 0;
};

// The installed client, or nullptr (then sharing is off).
IMemberSharing* MemberSharing();
// Installs the client; installing nullptr, or the installed client leaving, switches it off.
void SetMemberSharing(IMemberSharing* client);
// A client is installed and network.ini switches sharing on.
bool MemberSharingOn();

// Sends one master-data statement (InputBaseInfo). With sharing off it does nothing.
void ServerInputBaseInfo(const QString& ItemType, const QString& OpType, const QString& Sql, int BookId);

} // namespace core
