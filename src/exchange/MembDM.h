#pragma once

#include "core/MemberSharing.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace exchange {

// Where the member-sharing server is reached: its REST host, HTTP port and login.
struct MembRestConn {
    QString host;
    QString port = QStringLiteral("8080");
    QString user;
    QString password;
};

// The member-sharing data module: configured from network.ini at creation when section
// "network" has membshare=1. Creating it sends nothing; the client calls use the endpoint later.
// It is the member-sharing client of the shared routines from its creation to its end.
class TMembDM : public QObject, public core::IMemberSharing {
    Q_OBJECT
public:
    explicit TMembDM(QObject* parent = nullptr);
    ~TMembDM() override;

    bool isEnabled() const { return enabled_; }
    bool IsEnabled() const override { return enabled_; }
    int ExecSql(const QString& Sql) override;
    QJsonArray GetData(const QString& Sql) override;
    void InputBaseInfo(const QString& Ps_ItemType, const QString& Ps_OpType, const QString& Ps_Str,
                       int Pi_BookId) override;
    const MembRestConn& endpoint() const { return MembRestConn_; }
    QNetworkAccessManager* network() const { return network_; }

private:
    void DataModuleCreate();

    bool enabled_ = false;
    MembRestConn MembRestConn_;
    QNetworkAccessManager* network_ = nullptr;
};

// The one instance, created by start-up right after the main data module.
extern TMembDM* MembDM;

} // namespace exchange
