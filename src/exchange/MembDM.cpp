#include "exchange/MembDM.h"
#include "ui/GuardedConnect.h"

#include "core/AppPaths.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Secrets.h"
#include "db/DbError.h"
#include "exchange/ServerMethods1Client.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace exchange {

TMembDM* MembDM = nullptr;

TMembDM::TMembDM(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("MembDM"));
    MembDM = this;
    DataModuleCreate();
    replaced_ = core::SetMemberSharingClient(this);
}

TMembDM::~TMembDM() {
    if (core::MemberSharingClientInstalled() == this)
        core::SetMemberSharingClient(replaced_);
    if (MembDM == this)
        MembDM = nullptr;
}

void TMembDM::DataModuleCreate() {
    // Built-in login of the connection; it only matters while sharing is off.
    MembRestConn_.user = core::MembShareUser();
    MembRestConn_.password = core::MembSharePassword();
    // A missing or unreadable network.ini leaves member sharing off, like membshare=0.
    const core::IniFile ini(core::ProgramFolder() + QStringLiteral("network.ini"));
    const QString section = QStringLiteral("membshare");
    bool ok = false;
    const int seconds =
        ini.readString(section, QStringLiteral("timeout"), QStringLiteral("15")).trimmed().toInt(&ok);
    if (ok && seconds > 0)
        timeoutMs_ = seconds * 1000;
    if (ini.readString(QStringLiteral("network"), QStringLiteral("membshare"), QStringLiteral("0")) != u"1")
        return;
    MembRestConn_.host = ini.readString(section, QStringLiteral("server name")).trimmed();
    MembRestConn_.port =
        ini.readString(section, QStringLiteral("server httpport"), QStringLiteral("8080")).trimmed();
    MembRestConn_.password = ini.readString(section, QStringLiteral("checkcode"));
    enabled_ = true;
}

TServerMethods1Client* TMembDM::GetServerMethods1Client() {
    if (!FServerMethods1Client)
        FServerMethods1Client = std::make_unique<TServerMethods1Client>(this, FInstanceOwner);
    return FServerMethods1Client.get();
}

QJsonArray TMembDM::GetData(QString& Ps_sql) {
    return GetServerMethods1Client()->GetData(Ps_sql);
}

int TMembDM::ExecSql(const QString& Ps_Str) {
    return GetServerMethods1Client()->ExecSql(Ps_Str);
}

void TMembDM::InputBaseInfo(const QString& Ps_ItemType, const QString& Ps_OpType, const QString& Ps_Str,
                            int Pi_BookId) {
    GetServerMethods1Client()->InputBaseInfo(Ps_ItemType, Ps_OpType, Ps_Str, Pi_BookId);
}

void TMembDM::MembRestConnBeforeExecute() {
    core::G().Gb_MembError = false;
}

void TMembDM::MembRestConnAfterExecute(int statusCode, const QString& statusText) {
    core::G().Gi_MembRespCode = statusCode;
    core::G().Gs_MembRespText = statusText;
    if (statusCode != 200 && statusCode != 201 && statusCode != 202) {
        core::G().Gb_MembError = true;
        ui::ShowMessage(QStringLiteral("会员共享连接出错，请重新查询/保存/修改。"));
    }
}

QJsonObject TMembDM::Execute(const QString& requestType, const QString& commandText,
                             const QJsonArray& params) {
    MembRestConnBeforeExecute();
    // The timeout covers the whole call, the reading and the parsing of the reply included.
    QElapsedTimer elapsed;
    elapsed.start();
    if (!network_)
        network_ = new QNetworkAccessManager(this);

    const QString where = MembRestConn_.host + u':' + MembRestConn_.port;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(MembRestConn_.host);
    bool portOk = false;
    const int port = MembRestConn_.port.toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535 || MembRestConn_.host.isEmpty())
        throw db::DbError(
            QStringLiteral("会员共享服务器的地址或端口设置不正确（network.ini [membshare]）：") + where);
    url.setPort(port);
    url.setPath(QStringLiteral("/membshare"));
    const QByteArray paramsJson = QJsonDocument(params).toJson(QJsonDocument::Compact);
    QNetworkRequest request;
    request.setRawHeader("Authorization",
                         "Basic " + (MembRestConn_.user + u':' + MembRestConn_.password).toUtf8().toBase64());
    request.setRawHeader("Accept", "application/json");

    QNetworkReply* reply = nullptr;
    if (requestType == u"POST") {
        request.setUrl(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject body{{QStringLiteral("command"), commandText}, {QStringLiteral("params"), params}};
        reply = network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    } else {
        // Both values fully percent-encoded, so the query survives any proxy untouched.
        url.setQuery(QString::fromLatin1("command=" + QUrl::toPercentEncoding(commandText) +
                                         "&params=" + QUrl::toPercentEncoding(QString::fromUtf8(paramsJson))),
                     QUrl::StrictMode);
        request.setUrl(url);
        reply = network_->get(request);
    }
    std::unique_ptr<QNetworkReply> guard(reply);

    // Wait for the reply without taking user input: the window must not change under the call.
    {
        ui::WaitCursor wait;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // A coarse timer may end the wait up to a twentieth early: the server gets all its time.
        timer.setTimerType(Qt::PreciseTimer);
        ui::connectGuarded(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        ui::connectGuarded(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(std::max<qint64>(1, timeoutMs_ - elapsed.elapsed()));
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const auto tooSlow = [&] {
        return db::DbError(QStringLiteral("会员共享服务器（%1）在%2秒内没有应答，操作没有完成。")
                               .arg(where)
                               .arg(timeoutMs_ / 1000.0));
    };
    if (!reply->isFinished()) {
        reply->abort();
        throw tooSlow();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw db::DbError(
            QStringLiteral("无法连接会员共享服务器（%1）：%2").arg(where, reply->errorString()));
    MembRestConnAfterExecute(status.toInt(),
                             reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (core::G().Gb_MembError)
        return {};
    // Parsed beside the window's thread, so a reply too big to read in the time left is refused when
    // the time is up rather than when the parsing ends; the parse then finishes on its own.
    struct Parse {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        QJsonDocument doc;
        bool ok = false;
    };
    auto parse = std::make_shared<Parse>();
    std::thread([parse, body = reply->readAll()] {
        QJsonParseError error{};
        QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        std::lock_guard hold(parse->lock);
        parse->ok = error.error == QJsonParseError::NoError;
        parse->doc = std::move(doc);
        parse->finished = true;
        parse->done.notify_all();
    }).detach();
    QJsonDocument doc;
    {
        std::unique_lock hold(parse->lock);
        const auto left = std::chrono::milliseconds(std::max<qint64>(0, timeoutMs_ - elapsed.elapsed()));
        if (!parse->done.wait_for(hold, left, [&] { return parse->finished; }))
            throw tooSlow();
        if (!parse->ok)
            throw db::DbError(QStringLiteral("会员共享服务器（%1）的应答无法读取。").arg(where));
        doc = std::move(parse->doc);
    }
    // Only the framing of the protocol counts as an answer: an object holding the result and the
    // parameters after the call. Anything else is an error, so no caller reads it as "no rows".
    const QJsonObject answer = doc.object();
    if (!doc.isObject() || !answer.contains(QStringLiteral("result")) ||
        !answer.value(QStringLiteral("params")).isArray())
        throw db::DbError(QStringLiteral("会员共享服务器（%1）的应答格式不对，操作没有完成。").arg(where));
    return answer;
}

} // namespace exchange
