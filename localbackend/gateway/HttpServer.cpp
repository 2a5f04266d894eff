#include "HttpServer.h"

#include "HttpParser.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <sys/socket.h>

namespace zered::localbackend {

namespace {

// Qt reads no further than this from a socket until the parser has taken what it holds.
constexpr qint64 kReadBuffer = 64 * 1024;
// After an answer that ends the connection, what the peer still sends is read and dropped for
// this long, so that it reads the answer instead of a reset.
constexpr qint64 kLingerMs = 2000;
// A body goes to the socket in pieces of at most this: each write to the kernel copies one, so
// the event loop is back between them even while a fast reader takes a large answer.
constexpr qsizetype kWriteSlice = 256 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return status < 400 ? "OK" : "Error";
    }
}

// The server writes these itself; a handler never sets them.
bool ownHeader(const QByteArray& name)
{
    return name.compare("content-length", Qt::CaseInsensitive) == 0 ||
           name.compare("connection", Qt::CaseInsensitive) == 0 ||
           name.compare("transfer-encoding", Qt::CaseInsensitive) == 0;
}

Request requestFrom(const RequestHead& head, const QHostAddress& peer)
{
    Request request;
    request.method = head.method;
    const qsizetype question = head.target.indexOf('?');
    request.path =
        QUrl::fromPercentEncoding(question < 0 ? head.target : head.target.left(question));
    request.rawQuery = question < 0 ? QByteArray() : head.target.mid(question + 1);
    request.headers = head.headers;
    request.peer = peer;
    return request;
}

} // namespace

class HttpServer::Connection : public QObject
{
public:
    Connection(HttpServer& server, QTcpSocket* socket)
        : QObject(&server)
        , server_(server)
        , socket_(socket)
    {
        socket_->setParent(this);
        socket_->setReadBufferSize(kReadBuffer);
        // An answer's last segment must not wait for the peer to acknowledge the one before: with
        // Nagle's algorithm on, it waits out the peer's delayed ACK (~40 ms on Linux) whenever
        // an answer takes more than one write.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        lastActivity_ = server_.clock_.elapsed();
        idleSince_ = lastActivity_;
        connect(socket_, &QTcpSocket::readyRead, this, [this] {
            lastActivity_ = server_.clock_.elapsed();
            process();
        });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
            lastActivity_ = server_.clock_.elapsed();
            if (socket_->bytesToWrite() > 0)
                return;
            sent_.clear();
            if (state_ == State::Closing)
                shutdownWrite();
        });
        connect(socket_, &QTcpSocket::disconnected, this, &Connection::drop);
        connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
            if (socket_->state() != QAbstractSocket::ConnectedState)
                drop();
        });
    }

    ~Connection() override
    {
        if (socket_)
            socket_->disconnect(this); // the socket is a child: it goes with this object
    }

    // Since when this connection could be closed to make room for another: one answered and
    // closing at once, one waiting for a request (none yet, or the last one answered, perhaps
    // with part of a head) after those, longest waiting first.
    std::optional<qint64> spareSince() const
    {
        if (state_ == State::Closing)
            return -1;
        if (state_ == State::Head)
            return idleSince_;
        return std::nullopt;
    }
    void close() { drop(); }

    bool readingBody() const { return state_ == State::Body; }
    // When the body being read last brought a byte (or its head, before any).
    qint64 lastBodyByte() const { return lastBodyByte_; }
    const std::optional<QByteArray>& client() const { return client_; }
    qint64 reserved() const { return reserved_; }
    // Answers a body being read that must make room for others.
    void evict() { refuse(503, "The server is busy: try again shortly"); }

    // Called by the sweeper: closes what has been quiet or stalled for too long.
    void check(qint64 now)
    {
        const qint64 quiet = now - lastActivity_;
        const qint64 idle = server_.idleLimit();
        switch (state_) {
        case State::Head:
            // A head must arrive whole within the idle time, however slowly it trickles in.
            if (socket_->bytesAvailable() > 0 && headSince_ >= 0 && now - headSince_ > idle)
                refuse(408, "Request timeout");
            else if (quiet > idle)
                drop(); // nothing asked, or the answer is not being read
            break;
        case State::Body: {
            // Bytes come at memory speed from a client on this machine: one that sends a body
            // slower than the minimum holds its share of connections and buffers for nothing.
            const qint64 age = now - bodySince_;
            const bool slow = age > server_.limits_.bodyGrace.count() &&
                              bodyRead_ * 1000 < server_.limits_.minBodyRate * age;
            if (quiet > server_.limits_.idle.count() || slow)
                refuse(408, "Request timeout: the body came too slowly");
            break;
        }
        case State::Waiting:
            break; // the handler answers within the database's own time limit
        case State::Streaming:
            break; // the answer's parts come at the handler's own times
        case State::Closing:
            // The answer goes out for as long as its reader keeps reading; the linger starts
            // once all of it is out.
            if (writeShut_ ? now - closingSince_ > kLingerMs : quiet > idle)
                drop();
            break;
        }
    }

    // Answers with an error and closes: what the peer sends after it is not read as a request.
    void refuse(int status, const QByteArray& reason)
    {
        Reply reply = Reply::json(status, QJsonObject{{"message", QString::fromUtf8(reason)}});
        const bool headRead = state_ == State::Body;
        write(reply, false, "GET");
        if (headRead)
            server_.handler_.answered(request_, status);
    }

private:
    enum class State { Head, Body, Waiting, Streaming, Closing };

    void process()
    {
        while (socket_ && socket_->bytesAvailable() > 0) {
            if (state_ == State::Closing) {
                socket_->skip(socket_->bytesAvailable());
                return;
            }
            if (state_ == State::Waiting || state_ == State::Streaming)
                return;
            if (state_ == State::Head && headSince_ < 0)
                headSince_ = server_.clock_.elapsed();
            if (state_ == State::Head && !readHead())
                return;
            if (state_ == State::Body && !readBody())
                return;
        }
    }

    // True when the head was taken and reading may go on.
    bool readHead()
    {
        const qsizetype max = server_.limits_.maxHeadBytes;
        const QByteArray data = socket_->peek(qMin<qint64>(socket_->bytesAvailable(), max + 1));
        const HeadResult result = parseRequestHead(data, max);
        if (result.kind == HeadResult::Kind::NeedMore)
            return false;
        if (result.kind == HeadResult::Kind::Error) {
            refuse(result.status, result.reason);
            return false;
        }
        const RequestHead& head = result.head;
        if (head.isWebSocketUpgrade()) {
            // The WebSocket server reads the handshake itself, from the unread bytes.
            QTcpSocket* socket = socket_;
            socket_->disconnect(this);
            socket_->setParent(nullptr);
            socket_ = nullptr;
            server_.forget(this);
            deleteLater();
            server_.handler_.upgrade(socket);
            return false;
        }
        socket_->skip(result.consumed);
        headSince_ = -1;
        request_ = requestFrom(head, socket_->peerAddress());
        const QByteArray client = server_.handler_.clientOf(request_);
        if (!server_.admit(client)) {
            refuse(503, "Too many requests at once from this client: try again shortly");
            return false;
        }
        client_ = client;
        keepAlive_ = head.keepAlive();
        minorVersion_ = head.minorVersion;
        const qint64 limit = server_.handler_.bodyLimit(request_);
        body_.emplace(head, limit);
        state_ = State::Body;
        bodySince_ = lastBodyByte_ = server_.clock_.elapsed();
        bodyRead_ = 0;
        if (body_->failed()) {
            refuse(body_->status(), body_->reason());
            return false;
        }
        if (!body_->done() && head.expectsContinue() && head.minorVersion == 1)
            socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (body_->done())
            dispatch();
        return true;
    }

    bool readBody()
    {
        const QByteArray data = socket_->peek(socket_->bytesAvailable());
        const qsizetype taken = body_->feed(data.constData(), data.size());
        socket_->skip(taken);
        if (taken > 0) {
            bodyRead_ += taken;
            lastBodyByte_ = server_.clock_.elapsed();
        }
        if (!server_.reserveBody(this, *client_, taken)) {
            refuse(503, "The server is busy: try again shortly");
            return false;
        }
        reserved_ += taken;
        if (body_->failed()) {
            refuse(body_->status(), body_->reason());
            return false;
        }
        if (!body_->done())
            return taken > 0;
        dispatch();
        return true;
    }

    void dispatch()
    {
        request_.body = body_->takeBody();
        body_.reset();
        state_ = State::Waiting;
        QPointer<Connection> self(this);
        server_.handler_.handle(request_, [self](const Reply& reply) {
            if (self && self->state_ == State::Waiting)
                self->answer(reply);
        });
    }

    void answer(const Reply& reply)
    {
        request_.body.clear();
        if (reply.dropConnection) {
            server_.handler_.answered(request_, 0);
            drop();
            return;
        }
        const bool streamed = !reply.parts.isEmpty() && request_.method != "HEAD" &&
                              reply.status >= 200 && reply.status != 204 && reply.status != 304;
        if (streamed)
            startStream(reply);
        else
            write(reply, keepAlive_, request_.method);
        server_.handler_.answered(request_, reply.status);
        readNextSoon();
    }

    // The next request may already be waiting: read it once this call has returned.
    void readNextSoon()
    {
        if (socket_ && state_ == State::Head && socket_->bytesAvailable() > 0)
            QTimer::singleShot(0, this, [this] { process(); });
    }

    // Status line and headers; the body's length, or its chunked transfer, follows.
    QByteArray head(const Reply& reply, bool keepAlive) const
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                         reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) {
            // A value with a line break would start a header of its own: never written.
            if (ownHeader(name) || !headerValueIsSafe(name) || !headerValueIsSafe(value)) {
                qWarning("[http] header %s dropped from an answer", logSafe(name).constData());
                continue;
            }
            out += name + ": " + value + "\r\n";
        }
        if (!keepAlive)
            out += "Connection: close\r\n";
        else if (minorVersion_ == 0)
            out += "Connection: keep-alive\r\n";
        return out;
    }

    void write(const Reply& reply, bool keepAlive, const QByteArray& method)
    {
        if (!socket_)
            return;
        releaseReserved();
        QByteArray out = head(reply, keepAlive);
        const bool noBody = reply.status < 200 || reply.status == 204 || reply.status == 304;
        if (!noBody)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "\r\n";
        // The head goes with the first slice: the socket sends each write on its own, and an
        // answer of one slice then leaves in one.
        qsizetype joined = 0;
        if (!noBody && method != "HEAD") {
            joined = qMin(kWriteSlice, reply.body.size());
            out += QByteArrayView(reply.body).first(joined);
        }
        socket_->write(out);
        if (!noBody && method != "HEAD")
            writeBody(reply.body, joined);
        finishAnswer(keepAlive);
    }

    // Queues the body from `from` on in slices that refer to it, kept until the socket has sent
    // them all: joined to the head, or copied into the socket's buffer, an answer of some hundred
    // megabytes would be copied on this thread while every other client waits.
    void writeBody(const QByteArray& body, qsizetype from = 0)
    {
        if (from >= body.size())
            return;
        sent_.append(body);
        for (qsizetype at = from; at < body.size(); at += kWriteSlice)
            socket_->write(QByteArray::fromRawData(body.constData() + at,
                                                   qMin(kWriteSlice, body.size() - at)));
    }

    void finishAnswer(bool keepAlive)
    {
        releaseClient();
        lastActivity_ = server_.clock_.elapsed();
        if (keepAlive) {
            state_ = State::Head;
            idleSince_ = lastActivity_;
            return;
        }
        state_ = State::Closing;
        if (socket_->bytesToWrite() == 0)
            shutdownWrite();
        process(); // drops what the peer had already sent
    }

    // The head now, then each part as one chunk at its time, after its step has run. An
    // HTTP/1.0 peer cannot read chunks: it gets the parts as a body ended by the close.
    void startStream(const Reply& reply)
    {
        if (!socket_)
            return;
        releaseReserved();
        chunked_ = minorVersion_ == 1;
        if (!chunked_)
            keepAlive_ = false;
        socket_->write(head(reply, keepAlive_) +
                       (chunked_ ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n"));
        lastActivity_ = server_.clock_.elapsed();
        state_ = State::Streaming;
        parts_ = reply.parts;
        nextPart(0);
    }

    void nextPart(qsizetype index)
    {
        QTimer::singleShot(parts_[index].afterMs, this, [this, index] {
            const QPointer<Connection> self(this);
            const auto write = [self, index] {
                if (self)
                    self->writePart(index);
            };
            if (parts_[index].before)
                server_.handler_.beforePart(parts_[index].before, write);
            else
                write();
        });
    }

    void writePart(qsizetype index)
    {
        if (!socket_ || state_ != State::Streaming)
            return;
        const QByteArray& bytes = parts_[index].bytes;
        const bool last = index + 1 == parts_.size();
        // Framing and part go separately, so that the part is shared with the socket, not copied.
        if (chunked_ && !bytes.isEmpty())
            socket_->write(QByteArray::number(bytes.size(), 16) + "\r\n");
        writeBody(bytes);
        if (chunked_ && (last || !bytes.isEmpty()))
            socket_->write(QByteArray(bytes.isEmpty() ? "" : "\r\n") + (last ? "0\r\n\r\n" : ""));
        lastActivity_ = server_.clock_.elapsed();
        if (!last) {
            nextPart(index + 1);
            return;
        }
        parts_.clear();
        finishAnswer(keepAlive_);
        readNextSoon();
    }

    void shutdownWrite()
    {
        if (socket_ && !writeShut_) {
            socket_->flush();
            ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
            writeShut_ = true;
            closingSince_ = server_.clock_.elapsed();
        }
    }

    void drop()
    {
        if (!socket_)
            return;
        releaseReserved();
        releaseClient();
        server_.forget(this);
        socket_->disconnect(this);
        socket_->abort();
        socket_ = nullptr;
        deleteLater();
    }

    void releaseReserved()
    {
        if (reserved_ == 0)
            return;
        Q_ASSERT(client_); // a body is only read for a request admitted, and released first
        server_.releaseBody(client_.value_or(QByteArray()), reserved_);
        reserved_ = 0;
    }

    void releaseClient()
    {
        if (client_) {
            server_.release(*client_);
            client_.reset();
        }
    }

    HttpServer& server_;
    QTcpSocket* socket_;
    State state_ = State::Head;
    Request request_;
    std::optional<BodyDecoder> body_;
    bool keepAlive_ = true;
    int minorVersion_ = 1;
    bool writeShut_ = false;
    qint64 reserved_ = 0;
    qint64 lastActivity_ = 0;
    qint64 closingSince_ = 0;
    qint64 headSince_ = -1;
    qint64 idleSince_ = 0;
    qint64 bodySince_ = 0; // when the head of the body being read was taken
    qint64 lastBodyByte_ = 0;
    qint64 bodyRead_ = 0;              // bytes of it taken so far, as sent
    std::optional<QByteArray> client_; // whose request is being read or answered
    QList<Reply::Part> parts_;         // of the answer being streamed
    QList<QByteArray> sent_;           // bodies the socket's buffer still refers to
    bool chunked_ = true;
};

HttpServer::HttpServer(HttpHandler& handler, Limits limits, QObject* parent)
    : QObject(parent)
    , handler_(handler)
    , limits_(limits)
    , tcp_(new QTcpServer(this))
{
    clock_.start();
    connect(tcp_, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::onNewConnection);
    sweeper_.setInterval(std::clamp<qint64>(limits_.idle.count() / 4, 100, 1000));
    connect(&sweeper_, &QTimer::timeout, this, &HttpServer::sweep);
    sweeper_.start();
}

HttpServer::~HttpServer()
{
    const QList<Connection*> open = connections_;
    connections_.clear();
    qDeleteAll(open);
}

quint16 HttpServer::listen(const QHostAddress& address, quint16 port)
{
    if (!tcp_->listen(address, port))
        return 0;
    return tcp_->serverPort();
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
        if (connections_.size() >= limits_.maxConnections && !makeRoom()) {
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                          "Retry-After: 1\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kLingerMs, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            continue;
        }
        connections_.append(new Connection(*this, socket));
    }
}

void HttpServer::sweep()
{
    const qint64 now = clock_.elapsed();
    // check() may close a connection, which leaves the list: walk a copy.
    const QList<Connection*> open = connections_;
    for (Connection* c : open) {
        if (connections_.contains(c))
            c->check(now);
    }
}

qint64 HttpServer::idleLimit() const
{
    const bool pressed = connections_.size() > qsizetype(limits_.maxConnections) * 3 / 4;
    return pressed ? std::min(limits_.idle, limits_.idleUnderPressure).count()
                   : limits_.idle.count();
}

bool HttpServer::makeRoom()
{
    Connection* idlest = nullptr;
    qint64 since = 0;
    for (Connection* c : std::as_const(connections_)) {
        const std::optional<qint64> spare = c->spareSince();
        if (spare && (!idlest || *spare < since)) {
            idlest = c;
            since = *spare;
        }
    }
    // Every place holds a request: the body that has kept its place longest for nothing gives
    // it up, so that slow bodies cannot keep everybody else out.
    if (!idlest)
        idlest = slowestBody([](const Connection&) { return true; });
    if (!idlest)
        return false;
    idlest->close();
    return true;
}

HttpServer::Connection*
HttpServer::slowestBody(const std::function<bool(const Connection&)>& which) const
{
    Connection* slowest = nullptr;
    for (Connection* c : connections_) {
        if (c->readingBody() && which(*c) &&
            (!slowest || c->lastBodyByte() < slowest->lastBodyByte()))
            slowest = c;
    }
    return slowest;
}

bool HttpServer::admit(const QByteArray& client)
{
    const int share =
        client.isEmpty() ? limits_.maxConnections * 3 / 4 : limits_.maxConnections / 16;
    if (busy_.value(client) >= qMax(1, share)) {
        // The client's own slowest body makes way: among the holders of one share (everyone
        // with the public key, or everyone signing in) a hostile one cannot keep the place.
        Connection* slowest =
            slowestBody([&client](const Connection& c) { return c.client() == client; });
        if (!slowest)
            return false;
        slowest->evict();
    }
    ++busy_[client];
    return true;
}

void HttpServer::release(const QByteArray& client)
{
    auto it = busy_.find(client);
    if (it != busy_.end() && --*it <= 0)
        busy_.erase(it);
}

bool HttpServer::reserveBody(const Connection* reader, const QByteArray& client, qint64 bytes)
{
    // A user's share holds its largest upload; what anonymous bodies leave is for the users.
    const qint64 share =
        client.isEmpty() ? limits_.maxBufferedBodies * 3 / 4 : limits_.maxBufferedBodies / 4;
    const qint64 mine = buffered_.value(client);
    if (mine + bytes > share)
        return false;
    // The shares together hold more than the whole: once others hold theirs, their slowest
    // bodies make room, so that every client finds its share.
    while (bufferedBodies_ + bytes > limits_.maxBufferedBodies) {
        Connection* slowest =
            slowestBody([reader](const Connection& c) { return &c != reader && c.reserved() > 0; });
        if (!slowest)
            return false;
        slowest->evict();
    }
    if (bytes > 0)
        buffered_[client] = mine + bytes;
    bufferedBodies_ += bytes;
    return true;
}

void HttpServer::releaseBody(const QByteArray& client, qint64 bytes)
{
    bufferedBodies_ -= bytes;
    auto it = buffered_.find(client);
    if (it != buffered_.end() && (*it -= bytes) <= 0)
        buffered_.erase(it);
}

void HttpServer::forget(Connection* connection)
{
    connections_.removeOne(connection);
}

} // namespace zered::localbackend
