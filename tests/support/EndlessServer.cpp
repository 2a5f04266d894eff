#include "support/EndlessServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace zered::testsupport {

namespace {

constexpr qint64 kPiece = 64 * 1024;
// Written ahead of the client: enough to keep loopback busy, little enough to notice its pace.
constexpr qint64 kAhead = 256 * 1024;

void serve(QTcpSocket* socket, const std::shared_ptr<EndlessServer::State>& state)
{
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state, pending] {
        *pending += socket->readAll();
        for (qsizetype end = pending->indexOf("\r\n\r\n"); end >= 0;
             end = pending->indexOf("\r\n\r\n")) {
            const QByteArray path = pending->left(end).split(' ').value(1);
            pending->remove(0, end + 4);
            if (!path.startsWith("/endless")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                              "Content-Length: 2\r\n\r\nok");
                ++state->answered;
                continue;
            }
            const bool chunked = path == "/endless";
            socket->write(chunked ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Transfer-Encoding: chunked\r\n\r\n"
                                  : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Content-Length: 1099511627776\r\n\r\n");
            ++state->started;
            ++state->open;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [state] { --state->open; });
            const QByteArray piece =
                chunked ? QByteArray::number(kPiece, 16) + "\r\n" + QByteArray(kPiece, '[') + "\r\n"
                        : QByteArray(kPiece, '[');
            auto sent = std::make_shared<qint64>(0);
            const auto pump = [socket, state, piece, sent] {
                while (socket->state() == QAbstractSocket::ConnectedState &&
                       socket->bytesToWrite() < kAhead && *sent < state->giveUpAfter) {
                    socket->write(piece);
                    *sent += kPiece;
                    state->sent += kPiece;
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
            return; // nothing follows an endless answer on this connection
        }
    });
}

} // namespace

EndlessServer::EndlessServer(qint64 giveUpAfter)
    : state_(std::make_shared<State>())
{
    state_->giveUpAfter = giveUpAfter;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("EndlessServer"));
    thread_->start();
    auto* server = new QTcpServer;
    server->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, server, &QObject::deleteLater);
    QMetaObject::invokeMethod(
        server,
        [this, server] {
            server->listen(QHostAddress::LocalHost);
            port_ = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server, [server, state = state_] {
                while (QTcpSocket* socket = server->nextPendingConnection())
                    serve(socket, state);
            });
        },
        Qt::BlockingQueuedConnection);
}

EndlessServer::~EndlessServer()
{
    thread_->quit();
    thread_->wait();
    delete thread_;
}

QUrl EndlessServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

} // namespace zered::testsupport
