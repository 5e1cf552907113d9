#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class QTcpSocket;

namespace test {

// One HTTP request as a test server sees it; header names lower-case.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
};

// A small HTTP server on 127.0.0.1 (a free port) for the services the program talks to. It
// runs in the test's thread: the program's waiting loop serves its sockets. The handler answers
// through Answer, now or later, or not at all (a server that hangs).
class LoopbackHttpServer : public QObject {
public:
    using Handler = std::function<void(QTcpSocket* socket, const HttpRequest& request)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer() override;

    quint16 port() const { return port_; }
    // Stops listening: the port refuses connections from now on.
    void stop();

    static void Answer(QTcpSocket* socket, int status, const QByteArray& body,
                       const QByteArray& contentType = "application/json");

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);

    Handler handler_;
    QTcpServer server_;
    quint16 port_ = 0;
};

} // namespace test
