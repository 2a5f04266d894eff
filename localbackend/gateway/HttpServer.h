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
    // Whose request this is, judged from its head: the signed-in user, another name for a kind
    // of request that gets a share of its own, or empty for anyone holding no more than a
    // project key. Connections and buffered bodies are shared out per client.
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
// stalled connections are closed, and a body must keep up a minimum rate once it has had a few
// seconds to start (408); connections and buffered bodies are capped as a whole.
// On loopback every client has the same address, so the share is per client as the requests
// name it: anonymous requests together get at most three quarters of the connections and of
// the buffered bodies, every other client (a signed-in user, or the sign-ins, which the handler
// names as one client of their own) a sixteenth of the connections and a quarter of the bodies,
// so no holder of the public key can starve a user or keep anybody from signing in. At a cap the
// newcomer takes a place: at a client's share the place of that client's slowest body (the one
// longest without a byte); at the total of connections the place of the one idle longest, else
// of the slowest body; at the total of buffered bodies the room of the slowest bodies of others.
// Past three quarters of the connections idle ones are closed after idleUnderPressure.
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
        // After this long, a body that came slower than minBodyRate (bytes per second, on
        // average since its head) is answered 408: a local client sends at memory speed.
        std::chrono::milliseconds bodyGrace{5000};
        qint64 minBodyRate = 64 * 1024;
    };

    HttpServer(HttpHandler& handler, Limits limits, QObject* parent = nullptr);
    ~HttpServer() override;

    // The port listened on, or 0.
    quint16 listen(const QHostAddress& address, quint16 port);
    int connectionCount() const { return int(connections_.size()); }
    qint64 bufferedBodyBytes() const { return bufferedBodies_; }

private:
    class Connection;
    void onNewConnection();
    void sweep();
    qint64 idleLimit() const;
    bool makeRoom();
    // The body being read the longest without a byte, among those `which` accepts; none when
    // no body is being read.
    Connection* slowestBody(const std::function<bool(const Connection&)>& which) const;
    // Counts a request of client while it is read and answered; false past the client's share
    // when none of its bodies can make room.
    bool admit(const QByteArray& client);
    void release(const QByteArray& client);
    // Counts bytes of the body `reader` reads for client; false past the client's share, or
    // past the total when the slowest bodies of others cannot make room.
    bool reserveBody(const Connection* reader, const QByteArray& client, qint64 bytes);
    void releaseBody(const QByteArray& client, qint64 bytes);
    void forget(Connection* connection);

    HttpHandler& handler_;
    Limits limits_;
    QTcpServer* tcp_;
    QTimer sweeper_;
    QElapsedTimer clock_;
    QList<Connection*> connections_;
    QHash<QByteArray, int> busy_; // requests being read or answered, per client
    qint64 bufferedBodies_ = 0;
    QHash<QByteArray, qint64> buffered_; // bytes of bodies held, per client
};

} // namespace zered::localbackend
