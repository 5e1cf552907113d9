#pragma once

#include "db/Connection.h"
#include "support/LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace test {

// A member-sharing server for tests: on the loopback HTTP server, answers the framing of
// docs/membshare-protocol.md and runs GetData, ExecSql and InputBaseInfo on its own Firebird
// file, a copy of the template database whose STORE_NO is the given store. It runs in the
// test's thread: the client's waiting loop serves its sockets.
class MembShareServer : public QObject {
public:
    struct Call {
        QString command; // "TServerMethods1.GetData", ...
        QJsonArray params;
    };

    MembShareServer(const QString& databasePath, const QString& storeNo, const QString& user,
                    const QString& password);
    ~MembShareServer() override;

    quint16 port() const { return http_.port(); }
    // network.ini of the program folder switched to this server (with another password when
    // checkcode is given).
    void writeNetworkIni(int timeoutSeconds = 5, const QString& checkcode = {}) const;
    db::Connection& database() { return *db_; }

    // Statements received by the three methods, decoded, in order.
    const QStringList& statements() const { return statements_; }
    const std::vector<Call>& calls() const { return calls_; }
    void clearLog();

    // Requests are read but never answered.
    void setHang(bool on) { http_.setHang(on); }
    // The next request whose command ends with the method gets this status instead (once).
    void failNext(const QString& method, int status = 500);
    // The next request whose command ends with the method is answered with status 200 and this
    // body, delayMs later (once): huge, slow or wrongly shaped replies. The last heldBack bytes
    // of the body are held back until heldBackDelayMs after the request.
    void answerNext(const QString& method, const QByteArray& body, int delayMs = 0, qsizetype heldBack = 0,
                    int heldBackDelayMs = 0);
    // Replies written to their last byte so far.
    int repliesCompleted() const { return http_.repliesCompleted(); }
    // Stops listening: the port refuses connections from now on.
    void stop();

    // The statement with every quoted literal replaced by '?': what a value could have changed.
    static QString OutsideQuotes(const QString& sql);

private:
    LoopbackHttpServer::Response handle(const LoopbackHttpServer::Request& request);
    QJsonValue run(const QString& command, QJsonArray& params);

    std::unique_ptr<db::Connection> db_;
    LoopbackHttpServer http_;
    QString user_;
    QString password_;
    QStringList statements_;
    std::vector<Call> calls_;
    QString failMethod_;
    int failStatus_ = 0;
    QString answerMethod_;
    QByteArray answerBody_;
    int answerDelayMs_ = 0;
    qsizetype answerHeldBack_ = 0;
    int answerHeldBackDelayMs_ = 0;
};

// The ways the server can fail a caller without answering: too slow for the configured timeout,
// or gone. Each names the case, puts the server into it and gives a piece of the message the
// caller must show.
struct ServerOutage {
    const char* name;
    std::function<void(MembShareServer&)> setUp;
    const char* says; // UTF-8
};
const std::vector<ServerOutage>& ServerOutages();

} // namespace test
