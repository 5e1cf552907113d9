/*
 * Turns one sale's values into a signed JSON request and posts it without blocking the till.
 * StartSaleNotice draws one random number and one timestamp and hands them to SaleNoticeUrl and
 * SaleNoticeBody, so that the address, the body and the signature inside the body agree.
 * SaleNoticeSettings::Read and NoticePhone can supply the settings and the number beforehand;
 * StartSaleNotice itself reads no configuration. From the post on, the reply object carries the
 * work: it owns the connection timer and is released when it finishes.
 */
#include "retail/SaleNotice.h"
#include "ui/GuardedConnect.h"

#include "core/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <cmath>

namespace retail {

namespace {

constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 10000;

// A JSON string literal, escaped by the JSON writer itself.
QByteArray JsonText(const QString& text) {
    // A JSON document needs an array or object at its top, so the text is wrapped in a one-element
    // array and the brackets are cut off again: ["a\"b"] becomes "a\"b", with its quotes kept.
    QByteArray array = QJsonDocument(QJsonArray{QJsonValue(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Rounding to four decimals first removes binary noise before the two-decimal formatting. The C
// locale keeps a point and no group separators on any workstation: 1234.5 gives "1234.50".
QString Amount(double v) {
    return QLocale::c().toString(std::round(v * 10000.0) / 10000.0, 'f', 2);
}

} // namespace

SaleNoticeSettings SaleNoticeSettings::Read() {
    SaleNoticeSettings s;
    s.appId = core::GetConfigValue(QStringLiteral("SMSUSE_APPID"), QString()).trimmed();
    s.appKey = core::GetConfigValue(QStringLiteral("SMSUSE_APPKEY"), QString()).trimmed();
    s.signName = core::GetConfigValue(QStringLiteral("SMSUSE_SIGNNAME"), QString()).trimmed();
    // Text that is not a whole number yields 0 here, the same as an unset template.
    s.tplId =
        core::GetConfigValue(QStringLiteral("SMSUSE_TPLID"), QStringLiteral("0")).trimmed().toLongLong();
    s.serviceUrl =
        core::RegValue(QStringLiteral("SMS_SERVICEURL"), QStringLiteral("*"), QStringLiteral("0")).trimmed();
    return s;
}

QString NoticePhone(const QString& Tel, const QString& MemberNo, const QString& Contact) {
    // The order of the list is the priority. Blanks around a candidate do not count, and the
    // trimmed text is what is returned.
    for (const QString& candidate : {Tel, MemberNo, Contact}) {
        const QString t = candidate.trimmed();
        if (t.size() == 11 && t.startsWith(u'1'))
            return t;
    }
    return {};
}

// The order of the four parts is part of the hashed text, so it must not change. Random must equal
// the one in the address and Time the one in the body.
QString SaleNoticeSignature(const QString& AppKey, qint64 Random, qint64 Time, const QString& Phone) {
    const QString text = QStringLiteral("appkey=") + AppKey + QStringLiteral("&random=") +
                         QString::number(Random) + QStringLiteral("&time=") + QString::number(Time) +
                         QStringLiteral("&mobile=") + Phone;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray SaleNoticeBody(const SaleNoticeValues& v, qint64 Random, qint64 Time) {
    QByteArray b;
    b += "{\"tel\":{\"nationcode\":\"86\",\"mobile\":" + JsonText(v.phone) + "},";
    b += "\"sign\":" + JsonText(v.settings.signName) + ",";
    // The template number goes out as a bare JSON number, while the time below is a quoted string.
    // The params fill the template by position: name, amount, balance.
    b += "\"tpl_id\":" + QByteArray::number(v.settings.tplId) + ",";
    b += "\"params\":[" + JsonText(v.memberName) + "," + JsonText(Amount(v.amount)) + "," +
         JsonText(Amount(v.balance)) + "],";
    b += "\"sig\":" + JsonText(SaleNoticeSignature(v.settings.appKey, Random, Time, v.phone)) + ",";
    b += "\"time\":" + JsonText(QString::number(Time)) + ",";
    b += "\"extend\":\"\",\"ext\":\"\"}";
    return b;
}

QUrl SaleNoticeUrl(const SaleNoticeSettings& Settings, qint64 Random) {
    QUrl url(Settings.serviceUrl);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sdkappid"), Settings.appId);
    query.addQueryItem(QStringLiteral("random"), QString::number(Random));
    // setQuery replaces a query that the configured address already carries.
    url.setQuery(query);
    return url;
}

QNetworkAccessManager& SaleNoticeNetwork() {
    // The manager dies with the application object; the QPointer then turns null, so a later call
    // creates a new one instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

void StartSaleNotice(const SaleNoticeValues& Values) {
    if (Values.settings.serviceUrl.isEmpty() || Values.phone.isEmpty())
        return;
    const qint64 random = QRandomGenerator::global()->bounded(100000, 999999);
    const qint64 time = QDateTime::currentSecsSinceEpoch();
    QNetworkRequest request(SaleNoticeUrl(Values.settings, random));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8;"));
    request.setRawHeader("Accept", "application/json;");
    request.setRawHeader("Accept-Charset", "utf-8");
    request.setRawHeader("Accept-Encoding", "65001");
    request.setRawHeader("Accept-Language", "zh-CN");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Corvex-SaleNotice/1.0"));
    request.setTransferTimeout(kAnswerMs);
    QNetworkReply* reply = SaleNoticeNetwork().post(request, SaleNoticeBody(Values, random, time));
    // A service that does not even take the request within the connection limit is given up.
    auto* connectLimit = new QTimer(reply);
    connectLimit->setSingleShot(true);
    // abort() makes the reply emit finished, so a request given up here is logged and released by
    // the same handler below.
    ui::connectGuarded(connectLimit, &QTimer::timeout, reply, [reply] { reply->abort(); });
    ui::connectGuarded(reply, &QNetworkReply::requestSent, connectLimit, &QTimer::stop);
    connectLimit->start(kConnectMs);
    ui::connectGuarded(reply, &QNetworkReply::finished, reply, [reply] {
        if (reply->error() != QNetworkReply::NoError)
            qWarning().noquote() << QStringLiteral("会员短信通知没有发出：%1").arg(reply->errorString());
        // deleteLater, because the reply is still emitting its signal; the timer, as its child,
        // goes with it.
        reply->deleteLater();
    });
}

} // namespace retail
