/*
 * Reads HTTP requests from loopback sockets, records each one once it is complete and answers it
 * with what the handler returns. Bytes gather in a property of the socket until head and body are
 * whole; the reply then goes out at once, after a delay, or in two parts with its end held back.
 * Late steps are timers, so nothing here blocks, and sockets and timers move on only while the
 * test's thread runs an event loop. A finished reply closes its connection.
 */
#include "support/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace test {

namespace {
// A later step of a reply, owned by its connection: it goes with the connection or the server and
// never fires in a later case. Precise: a tail due just before a client's deadline is not sent
// after it.
void later(QObject* connection, qint64 ms, std::function<void()> step) {
    auto* timer = new QTimer(connection);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, connection, [timer, step = std::move(step)] {
        // The timer is deleted only once control is back in the event loop, so the step it holds
        // stays alive while it runs.
        timer->deleteLater();
        step();
    });
    timer->start(std::max<qint64>(0, ms));
}
} // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers)
        if (n == name.toLower())
            return v;
    return {};
}

QUrlQuery LoopbackHttpServer::Request::form() const {
    QUrlQuery q;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray part) {
            // Plus signs become spaces before percent decoding, so an encoded plus survives:
            // a%2Bb+c gives "a+b c".
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        q.addQueryItem(decode(pair.left(eq)), decode(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
    }
    return q;
}

LoopbackHttpServer::LoopbackHttpServer() {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = server_.serverPort();
}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_.close();
}

void LoopbackHttpServer::onConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request request;
    qsizetype contentLength = 0;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name == "content-length")
            contentLength = value.toLongLong();
    }
    // With the blank line found at offset 60 and a Content-Length of 10, the request is whole at
    // 74 bytes; until then each readyRead parses the longer buffer afresh.
    if (buffer.size() < headEnd + 4 + contentLength)
        return;
    socket->setProperty("buffer", QByteArray());
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = QString::fromLatin1(requestLine.value(1));
    request.body = buffer.mid(headEnd + 4, contentLength);
    requests_.append(request);
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    // The request is already recorded; the socket stays open, so the client waits until its own
    // deadline.
    if (hang_)
        return;
    const Response response = handler_ ? handler_(request) : Response{};
    const QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + (response.status == 200 ? " OK" : " Error") +
        "\r\nContent-Type: " + response.contentType +
        "\r\nContent-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    // Asking for 500 bytes of a 200-byte body holds back all 200, and the head still goes out
    // first.
    const qsizetype heldBack = std::clamp<qsizetype>(response.heldBack, 0, response.body.size());
    // disconnectFromHost lets queued bytes go out before it closes. A connection lost earlier
    // takes its timers with it, so its reply is not counted.
    const auto finish = [this, socket](const QByteArray& bytes) {
        socket->write(bytes);
        ++completed_;
        socket->disconnectFromHost();
    };
    const auto send = [socket, finish, reply = head + response.body, heldBack, sinceRequest,
                       restDelay = response.heldBackDelayMs] {
        if (heldBack == 0)
            return finish(reply);
        // With delayMs 100 and heldBackDelayMs 300, this part goes at about 100 ms and the rest
        // about 200 ms later.
        socket->write(reply.first(reply.size() - heldBack));
        // Counted from the request, not from the copying of a huge body.
        later(socket, restDelay - sinceRequest.elapsed(),
              [finish, rest = reply.last(heldBack)] { finish(rest); });
    };
    if (response.delayMs > 0)
        later(socket, response.delayMs, send);
    else
        send();
}

} // namespace test
