/*
 * Answers HTTP requests for three remote methods by running their SQL on a private Firebird file,
 * and lets a test replace or spoil a coming reply. A request enters handle(), which checks the
 * credentials, logs the call and gives the prepared answer or failure if one is armed for that
 * method. Otherwise run() logs the decoded statement, executes it and returns the JSON result; an
 * exception from it becomes a status 500. The handler needs the database connection, so the
 * connection is opened before the handler is set and released after the HTTP server stops.
 */
#include "support/MembShareServer.h"

#include "core/AppPaths.h"
#include "support/DbFixture.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

namespace test {

namespace {
// Makes the connection names distinct (MembShareServer1, MembShareServer2), so that several
// servers in one program do not clash.
int connectionSerial = 0;

// Position of the first ":max_id" that stands outside quoted literals; -1 when none.
qsizetype maxIdPosition(const QString& sql) {
    // A doubled quote flips the flag twice, so the scan is still inside the literal after it: in
    // 'it'':max_id' the marker is passed over and the result is -1.
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql.at(i) == u'\'')
            quoted = !quoted;
        else if (!quoted && sql.mid(i, 7) == u":max_id")
            return i;
    }
    return -1;
}
} // namespace

MembShareServer::MembShareServer(const QString& databasePath, const QString& storeNo, const QString& user,
                                 const QString& password)
    : user_(user), password_(password) {
    // QFile::copy refuses to overwrite, so a file left by an earlier run has to go first.
    QFile::remove(databasePath);
    if (!QFile::copy(TemplateDatabasePath(), databasePath))
        throw std::runtime_error("cannot copy the template database");
    // The copy takes over the template's permissions; the owner needs write access for the update
    // below even if the template is read-only.
    QFile::setPermissions(databasePath, QFile::ReadOwner | QFile::WriteOwner);
    db_ = std::make_unique<db::Connection>(QStringLiteral("MembShareServer%1").arg(++connectionSerial));
    db_->params() = EmbeddedParams(databasePath);
    db_->open();
    db_->execSql(QStringLiteral("update wq_configure set myvalue=:v where name='STORE_NO'"),
                 {{QStringLiteral("v"), storeNo}});
    http_.setHandler([this](const LoopbackHttpServer::Request& r) { return handle(r); });
}

MembShareServer::~MembShareServer() {
    http_.stop();
    db_.reset();
}

void MembShareServer::writeNetworkIni(int timeoutSeconds, const QString& checkcode) const {
    // Opening with Truncate drops whatever the file held before. An empty checkcode falls back to
    // the password that handle() expects.
    QFile f(core::ProgramFolder() + QStringLiteral("network.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write network.ini");
    f.write(
        QStringLiteral("[network]\nmembshare=1\n[membshare]\nserver name= 127.0.0.1 \nserver httpport=%1\n"
                       "checkcode=%2\ntimeout=%3\n")
            .arg(http_.port())
            .arg(checkcode.isEmpty() ? password_ : checkcode)
            .arg(timeoutSeconds)
            .toUtf8());
}

// Empties both logs; an answer or failure already armed stays armed.
void MembShareServer::clearLog() {
    statements_.clear();
    calls_.clear();
}

// Only one failure can be pending: a second call before it is used replaces the first, and an
// empty method disarms it.
void MembShareServer::failNext(const QString& method, int status) {
    failMethod_ = method;
    failStatus_ = status;
}

void MembShareServer::answerNext(const QString& method, const QByteArray& body, int delayMs,
                                 qsizetype heldBack, int heldBackDelayMs) {
    answerMethod_ = method;
    answerBody_ = body;
    answerDelayMs_ = delayMs;
    answerHeldBack_ = heldBack;
    answerHeldBackDelayMs_ = heldBackDelayMs;
}

void MembShareServer::stop() {
    http_.stop();
}

// Copies what stands outside literals and writes '?' when a literal opens. For name='it''s' and
// id=1 the doubled quote is skipped as part of the literal, giving name='?' and id=1.
QString MembShareServer::OutsideQuotes(const QString& sql) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'') {
            if (quoted && i + 1 < sql.size() && sql.at(i + 1) == u'\'') {
                ++i; // a doubled quote inside a literal
                continue;
            }
            quoted = !quoted;
            if (quoted)
                out += QStringLiteral("'?'");
            continue;
        }
        if (!quoted)
            out += c;
    }
    // A literal that never closes is marked, so name='abc gives name='?'<unterminated literal> and
    // cannot be mistaken for a well-formed statement.
    return quoted ? out + QStringLiteral("<unterminated literal>") : out;
}

LoopbackHttpServer::Response MembShareServer::handle(const LoopbackHttpServer::Request& request) {
    auto reply = [](int status, const QByteArray& body) {
        return LoopbackHttpServer::Response{status, "application/json", body};
    };
    // A request refused here is not logged and does not use up an armed answer or failure.
    if (request.header("authorization") != "Basic " + (user_ + u':' + password_).toUtf8().toBase64())
        return reply(401, R"({"error":"unauthorized"})");

    QString command;
    QJsonArray params;
    if (request.method == "POST") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        command = body.value(QStringLiteral("command")).toString();
        params = body.value(QStringLiteral("params")).toArray();
    } else {
        // Any other method carries both values in the query string, with params as JSON text. Text
        // that does not parse gives an empty array.
        const QUrlQuery query{QUrl(request.path)};
        command = query.queryItemValue(QStringLiteral("command"), QUrl::FullyDecoded);
        params = QJsonDocument::fromJson(
                     query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded).toUtf8())
                     .array();
    }
    // Logged before the armed replies are looked at, so calls() also holds requests that never
    // reach run().
    calls_.push_back({command, params});
    // The prepared answer comes before the armed failure: with both set for one method, the first
    // request gets the answer and the second the failure. Clearing the method name is what makes
    // each of them work once.
    if (!answerMethod_.isEmpty() && command.endsWith(answerMethod_)) {
        answerMethod_.clear();
        LoopbackHttpServer::Response r = reply(200, answerBody_);
        r.delayMs = answerDelayMs_;
        r.heldBack = answerHeldBack_;
        r.heldBackDelayMs = answerHeldBackDelayMs_;
        return r;
    }
    if (!failMethod_.isEmpty() && command.endsWith(failMethod_)) {
        const int status = failStatus_;
        failMethod_.clear();
        return reply(status, R"({"error":"refused"})");
    }
    try {
        const QJsonValue result = run(command, params);
        // The params go back as they came, since run() does not change them.
        const QJsonObject answer{{QStringLiteral("result"), result}, {QStringLiteral("params"), params}};
        return reply(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    } catch (const std::exception& e) {
        return reply(
            500, QJsonDocument(QJsonObject{{QStringLiteral("error"), QString::fromUtf8(e.what())}}).toJson());
    }
}

QJsonValue MembShareServer::run(const QString& command, QJsonArray& params) {
    QSqlQuery q(db_->database());
    auto exec = [&](const QString& sql) {
        // Logged before it runs, so statements() also shows one the database rejects. The
        // database's error text then travels through the exception into the 500 reply.
        statements_.append(sql);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
    };
    if (command == u"TServerMethods1.GetData") {
        // The text comes URI-encoded with a blank after it.
        const QString sql = QUrl::fromPercentEncoding(params.at(0).toString().trimmed().toUtf8());
        exec(sql);
        QJsonArray columns;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            columns.append(record.fieldName(i));
        // Each row is an array whose values stand in the order of the column names, so the two
        // must be built from the same record.
        QJsonArray rows;
        while (q.next()) {
            QJsonArray row;
            for (int i = 0; i < record.count(); ++i) {
                const QVariant v = q.value(i);
                // Null is tested before the types, because a null string or date would otherwise
                // turn into an empty string.
                if (v.isNull())
                    row.append(QJsonValue::Null);
                else if (v.typeId() == QMetaType::QDateTime)
                    row.append(v.toDateTime().toString(Qt::ISODate));
                else if (v.typeId() == QMetaType::QString)
                    row.append(v.toString().trimmed());
                else
                    row.append(QJsonValue::fromVariant(v));
            }
            rows.append(row);
        }
        return QJsonArray{QJsonObject{{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}}};
    }
    if (command == u"TServerMethods1.ExecSql") {
        exec(params.at(0).toString());
        return q.numRowsAffected();
    }
    if (command == u"TServerMethods1.InputBaseInfo") {
        // The SQL comes third in params, after the action in the second place. The action "insert"
        // lets the server choose the new id.
        QString sql = params.at(2).toString();
        const qsizetype at = maxIdPosition(sql);
        if (params.at(1).toString() == u"insert" && at >= 0) {
            // One above the highest id in wq_client: 42 when that is 41, and 1 for an empty table
            // because coalesce turns the null maximum into 0. The 7 below is the length of
            // ":max_id". The log receives the statement with the number already in it.
            const int id = db_->scalar(QStringLiteral("select coalesce(max(id),0)+1 from wq_client")).toInt();
            sql.replace(at, 7, QString::number(id));
        }
        exec(sql);
        return QJsonValue::Null;
    }
    throw std::runtime_error("unknown command");
}

const std::vector<ServerOutage>& ServerOutages() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The text for "slow" leaves out the number of seconds and so fits any configured
    // timeout.
    static const std::vector<ServerOutage> outages{
        {"slow", [](MembShareServer& s) { s.setHang(true); }, "秒内没有应答"},
        {"down", [](MembShareServer& s) { s.stop(); }, "无法连接会员共享服务器"},
    };
    return outages;
}

} // namespace test
