#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace retail {

// The text message a member gets after a new sale: name, amount and remaining prepaid balance,
// through the short-message service's single-send interface.
struct SaleNoticeSettings {
    QString appId;      // SMSUSE_APPID
    QString appKey;     // SMSUSE_APPKEY: enters the signature only, never the request
    QString signName;   // SMSUSE_SIGNNAME
    qint64 tplId = 0;   // SMSUSE_TPLID
    QString serviceUrl; // registry SMS_SERVICEURL: the interface's address; nothing is sent without it

    // The store's settings and this workstation's service address.
    static SaleNoticeSettings Read();
};

struct SaleNoticeValues {
    QString phone;
    QString memberName;
    double amount = 0;  // Sum_SPre + If_OtherFee
    double balance = 0; // the prepaid balance after the sale
    SaleNoticeSettings settings;
};

// The first of the member's phone, member number and contact that is a mobile number (exactly
// 11 characters, beginning with "1"); empty when none is.
QString NoticePhone(const QString& Tel, const QString& MemberNo, const QString& Contact);

// The lowercase SHA-256 signature of one notice.
QString SaleNoticeSignature(const QString& AppKey, qint64 Random, qint64 Time, const QString& Phone);

// The request body: the members in the interface's order (a JSON object type would sort them),
// every text escaped.
QByteArray SaleNoticeBody(const SaleNoticeValues& Values, qint64 Random, qint64 Time);

// The address: the service address with sdkappid and random.
QUrl SaleNoticeUrl(const SaleNoticeSettings& Settings, qint64 Random);

// Sends one notice without waiting: the request runs on the application's event loop on a copy of
// the values, with a connection limit of 2 s and an answer limit of 10 s. The answer is not
// evaluated; a failure writes one diagnostic line (never the key or the signature). Nothing is
// sent without a service address. The time is the UTC epoch, whatever the local time zone.
void StartSaleNotice(const SaleNoticeValues& Values);

// The network access the notices use (tests wait on its replies); owned by the application.
QNetworkAccessManager& SaleNoticeNetwork();

} // namespace retail
