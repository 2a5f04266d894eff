#pragma once

#include "Http.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace zered::localbackend {

// What the HTTP server asks of the application above it. Every call comes on the server's thread.
class HttpHandler
{
public:
    virtual ~HttpHandler() = default;
    // The largest body this request may carry, judged from its head (request.body is empty).
    virtual qint64 bodyLimit(const Request& head) const = 0;
    // Answers through respond, at once or later, always on the server's thread. respond does
    // nothing once the connection is gone.
    virtual void handle(const Request& request, std::function<void(const Reply&)> respond) = 0;
    // Whose request this is, judged from its head: the signed-in user, or empty for anyone
    // holding no more than a project key. Connections are shared out per client.
    virtual QByteArray clientOf(const Request& head) const
    {
        Q_UNUSED(head)
        return {};
    }
    // Takes over a connection that asks for a WebSocket: its handshake is still unread.
    virtual void upgrade(QTcpSocket* socket) = 0;
    // After each answer written (the gateway's request log).
    virtual void answered(const Request& request, int status) = 0;
    // A streamed answer's step that comes before one of its parts (Reply::Part::before): runs
    // `step` wherever it must, then `then` on the server's thread.
    virtual void beforePart(std::function<void()> step, std::function<void()> then)
    {
        step();
        then();
    }
};

// HTTP/1.1 over loopback, written so that no client can hold more than its share: a body is
// refused from its declared length before any of it is read, a chunked body as soon as it grows
// past the limit; reads go through a small buffer (the peer waits rather than the server
// filling memory); requests of one connection are answered in order, one at a time; idle and
// stalled connections are closed; connections and buffered bodies are capped as a whole.
// On loopback every client has the same address, so the share is per client as the requests
// name it: anonymous requests together get at most three quarters of the connections and of
// the buffered bodies, each signed-in user a sixteenth of the connections and a quarter of the
// bodies, so no holder of the public key can starve a user. A new
// connection at the cap takes the place of the one idle longest, and past three quarters of
// the cap idle connections are closed after idleUnderPressure.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        std::chrono::milliseconds idle{60000};
        std::chrono::milliseconds idleUnderPressure{3000};
        int maxConnections = 512;
        qsizetype maxHeadBytes = 16 * 1024;
        qint64 maxBufferedBodies = 256LL * 1024 * 1024;
    };

    HttpServer(HttpHandler& handler, Limits limits, QObject* parent = nullptr);
    ~HttpServer() override;

    // The port listened on, or 0.
    quint16 listen(const QHostAddress& address, quint16 port);
    int connectionCount() const { return int(connections_.size()); }

private:
    class Connection;
    void onNewConnection();
    void sweep();
    qint64 idleLimit() const;
    bool makeRoom();
    // Counts a request of client while it is read and answered; false past the client's share.
    bool admit(const QByteArray& client);
    void release(const QByteArray& client);
    // Counts bytes of client's body while it is read and answered; false past its share.
    bool reserveBody(const QByteArray& client, qint64 bytes);
    void releaseBody(const QByteArray& client, qint64 bytes);
    void forget(Connection* connection);

    HttpHandler& handler_;
    Limits limits_;
    QTcpServer* tcp_;
    QTimer sweeper_;
    QElapsedTimer clock_;
    QList<Connection*> connections_;
    QHash<QByteArray, int> busy_;   // requests being read or answered, per client
    qint64 bufferedBodies_ = 0;
    QHash<QByteArray, qint64> buffered_;   // bytes of bodies held, per client
};

} // namespace zered::localbackend
