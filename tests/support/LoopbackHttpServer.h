#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>

class QTcpSocket;

namespace test {

// A plain HTTP server on 127.0.0.1 (a free port) for the clients of web services. It runs in
// the test's thread: the client's waiting loop serves its sockets. Every request is recorded;
// the handler gives the answer.
class LoopbackHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers; // names lower case
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
        // The body's form fields (application/x-www-form-urlencoded), decoded as UTF-8.
        QUrlQuery form() const;
    };
    struct Response {
        int status = 200;
        QByteArray contentType = "text/html";
        QByteArray body;
        int delayMs = 0; // answered this much later (replies that overtake each other)
        // The last heldBack bytes of the body are held back until heldBackDelayMs after the
        // request came: a reply whose end comes late.
        qsizetype heldBack = 0;
        int heldBackDelayMs = 0;
    };
    using Handler = std::function<Response(const Request&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    quint16 port() const { return port_; }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    const QList<Request>& requests() const { return requests_; }
    // Replies whose last byte has been written: a client that gave up on a late reply returns
    // before this counts it.
    int repliesCompleted() const { return completed_; }
    void clearRequests() { requests_.clear(); }

    // Requests are read but never answered.
    void setHang(bool on) { hang_ = on; }
    // Stops listening: the port refuses connections from now on.
    void stop() { server_.close(); }

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer server_;
    quint16 port_ = 0;
    Handler handler_;
    QList<Request> requests_;
    bool hang_ = false;
    int completed_ = 0;
};

} // namespace test
