#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace core {

// The member-sharing server as the lower layers see it. The exchange subsystem's client
// installs itself here when it is created at start-up; the log, the member money and the
// partner windows reach the server only through this interface, so the core never depends on
// the network code.
//
// Every call blocks until the reply is in or the client's timeout has passed. A reply with a
// status other than 200, 201 or 202 sets G().Gb_MembError and shows the client's message; an
// unreachable server, a timeout or a malformed reply raise db::DbError.
class MemberSharingClient {
public:
    virtual ~MemberSharingClient() = default;

    // Whether network.ini switches member sharing on ([network] membshare=1).
    virtual bool isEnabled() const = 0;

    // Runs a query on the shared database; the reply's datasets (see ServerDataSet), empty
    // when the server answers null. Ps_sql takes the text the server sends back.
    virtual QJsonArray GetData(QString& Ps_sql) = 0;
    // Runs one statement there; the server's integer.
    virtual int ExecSql(const QString& Ps_Str) = 0;
    // Hands one master-data statement to the server (an insert carries ":max_id" where the
    // server puts the new id).
    virtual void InputBaseInfo(const QString& Ps_ItemType, const QString& Ps_OpType, const QString& Ps_Str,
                               int Pi_BookId) = 0;
};

// Installs the client (nullptr removes it) and returns the one it replaces.
MemberSharingClient* SetMemberSharingClient(MemberSharingClient* client);
MemberSharingClient* MemberSharingClientInstalled();
// A client is installed and network.ini switches sharing on.
bool MemberSharingOn();

// Sends one master-data statement (InputBaseInfo). With sharing off it does nothing.
void ServerInputBaseInfo(const QString& ItemType, const QString& OpType, const QString& Sql, int BookId);

// One dataset of a GetData reply: {"columns": [names], "rows": [[values], ...]}. Column names
// match without regard to letter case.
class ServerDataSet {
public:
    ServerDataSet() = default;
    explicit ServerDataSet(const QJsonObject& json);
    // The first dataset of a reply (empty when there is none).
    static ServerDataSet First(const QJsonArray& datasets);

    int rowCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const QStringList& columns() const { return columns_; }
    int columnIndex(const QString& name) const; // -1 when missing
    // Null for a missing column or row.
    QVariant value(int row, const QString& column) const;

private:
    QStringList columns_;
    QList<QVariantList> rows_;
};

} // namespace core
