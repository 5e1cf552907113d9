#pragma once

#include "core/MemberSharing.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

class QNetworkAccessManager;

namespace exchange {

class TServerMethods1Client;

// Where the member-sharing server is reached: its REST host, HTTP port and login.
struct MembRestConn {
    QString host = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("9080");
    QString user;
    QString password;
};

// The member-sharing data module. Created by start-up right after the main data module; its
// creation reads network.ini ([network] membshare=1 switches sharing on and [membshare] gives
// the server) and installs it as the core's member-sharing client, so the log, the member money
// and the partner windows reach the server through it. Creating it sends nothing.
//
// Each call is synchronous: it waits for the reply in a local event loop that takes no user
// input, for at most the configured timeout ([membshare] timeout, seconds, default 15). The
// wire framing is described in docs/membshare-protocol.md.
class TMembDM : public QObject, public core::MemberSharingClient {
    Q_OBJECT
public:
    explicit TMembDM(QObject* parent = nullptr);
    ~TMembDM() override;

    bool isEnabled() const override { return enabled_; }
    const MembRestConn& endpoint() const { return MembRestConn_; }
    int timeoutMs() const { return timeoutMs_; }
    QNetworkAccessManager* network() const { return network_; }

    // The proxy of the server's methods, created on first use and kept.
    TServerMethods1Client* GetServerMethods1Client();
    bool InstanceOwner() const { return FInstanceOwner; }

    // core::MemberSharingClient, through the proxy.
    QJsonArray GetData(QString& Ps_sql) override;
    int ExecSql(const QString& Ps_Str) override;
    void InputBaseInfo(const QString& Ps_ItemType, const QString& Ps_OpType, const QString& Ps_Str,
                       int Pi_BookId) override;

    // One request of the REST connection: command text "TServerMethods1.<method>", its
    // parameters in the server's order. Returns the reply object ({"result", "params"}), or an
    // empty object when the server answered with an error status (G().Gb_MembError is then set
    // and the message shown). Raises db::DbError when the server cannot be reached, does not
    // answer within the timeout, or answers something unreadable.
    QJsonObject Execute(const QString& requestType, const QString& commandText, const QJsonArray& params);

private:
    void DataModuleCreate();
    void MembRestConnBeforeExecute();
    void MembRestConnAfterExecute(int statusCode, const QString& statusText);

    bool enabled_ = false;
    bool FInstanceOwner = true;
    int timeoutMs_ = 15000;
    MembRestConn MembRestConn_;
    QNetworkAccessManager* network_ = nullptr;
    std::unique_ptr<TServerMethods1Client> FServerMethods1Client;
    core::MemberSharingClient* replaced_ = nullptr;
};

// The one instance, created by start-up right after the main data module.
extern TMembDM* MembDM;

} // namespace exchange
