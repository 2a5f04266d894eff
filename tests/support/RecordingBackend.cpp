#include "RecordingBackend.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace zered::testsupport {

namespace {
QString key(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}
} // namespace

QByteArray RecordingBackend::Request::header(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& [n, v] : headers) {
        if (n == lower)
            return v;
    }
    return {};
}

bool RecordingBackend::Request::hasHeader(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& [n, v] : headers) {
        if (n == lower)
            return true;
    }
    return false;
}

QString RecordingBackend::Request::queryValue(const QString& k) const
{
    for (const QString& part : rawQuery.split(QLatin1Char('&'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding(part.left(eq).toUtf8());
        if (name == k)
            return QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8());
    }
    return {};
}

QJsonValue RecordingBackend::Request::json() const
{
    const auto doc = QJsonDocument::fromJson(body);
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return {};
}

// Every HTTP request is ours; the realtime upgrade is answered "handled" so that the base class
// hands the connection to its WebSocket side.
class RecordingBackend::Server final : public QAbstractHttpServer
{
public:
    explicit Server(RecordingBackend& owner) : owner_(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        return owner_.handle(request, socket);
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

public:
    static QHttpServerResponder respond(const QHttpServerRequest& request, QTcpSocket* socket)
    {
        return makeResponder(request, socket);
    }

private:
    friend class RecordingBackend;
    RecordingBackend& owner_;
};

RecordingBackend::RecordingBackend(QObject* parent) : QObject(parent) {}

RecordingBackend::~RecordingBackend()
{
    stop();
}

bool RecordingBackend::start()
{
    server_ = std::make_unique<Server>(*this);
    connect(server_.get(), &QAbstractHttpServer::newWebSocketConnection, this, &RecordingBackend::onWebSocket);
    port_ = server_->listen(QHostAddress::LocalHost, 0);
    return port_ != 0;
}

void RecordingBackend::stop()
{
    held_.clear();
    for (QWebSocket* socket : std::as_const(sockets_)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    sockets_.clear();
    topicSocket_.clear();
    server_.reset();
}

QUrl RecordingBackend::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

namespace {

// The rows of a JSON list, as spans of its text.
QList<std::pair<qsizetype, qsizetype>> listRows(const QByteArray& body)
{
    QList<std::pair<qsizetype, qsizetype>> rows;
    const qsizetype open = body.indexOf('[');
    if (open < 0 || !body.left(open).trimmed().isEmpty())
        return rows;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                if (!body.mid(start, i - start).trimmed().isEmpty())
                    rows.append({start, i});
                break;
            }
        } else if (c == ',' && depth == 1) {
            rows.append({start, i});
            start = i + 1;
        }
    }
    return rows;
}

// The `limit`/`offset` slice of a list whose rows are known.
QByteArray pageOf(const RecordingBackend::Reply& reply, const QUrlQuery& query)
{
    const qsizetype offset = std::clamp<qsizetype>(
        query.queryItemValue(QStringLiteral("offset")).toLongLong(), 0, reply.rows.size());
    const qsizetype end = std::min<qsizetype>(
        reply.rows.size(),
        offset + std::max(0LL, query.queryItemValue(QStringLiteral("limit")).toLongLong()));
    if (offset >= end)
        return "[]";
    return '[' +
           reply.body.mid(reply.rows[offset].first,
                          reply.rows[end - 1].second - reply.rows[offset].first) +
           ']';
}

} // namespace

void RecordingBackend::script(const QByteArray& method, const QString& path, Reply reply)
{
    if (pagesLists_ && method == "GET" && reply.parts.isEmpty())
        reply.rows = listRows(reply.body);
    scripted_[key(method, path)].append(std::move(reply));
}

void RecordingBackend::script(const QByteArray& method, const QString& path, int status,
                              const QJsonValue& json)
{
    Reply reply;
    reply.status = status;
    if (json.isObject())
        reply.body = QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    else if (json.isArray())
        reply.body = QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    script(method, path, std::move(reply));
}

QList<RecordingBackend::Request> RecordingBackend::requestsTo(const QByteArray& method,
                                                              const QString& path) const
{
    QList<Request> out;
    for (const Request& r : requests_) {
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

bool RecordingBackend::handle(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (request.url().path() == QLatin1String("/realtime/v1/websocket")
        && request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    QHttpServerResponder responder = Server::respond(request, socket);
    Request r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.rawQuery = request.url().query(QUrl::FullyEncoded);
    for (const auto& [name, value] : request.headers())
        r.headers.append({name.toLower(), value});
    r.body = request.body();
    requests_.append(r);

    const QString k = key(r.method, r.path);
    auto it = scripted_.find(k);
    if (it == scripted_.end() || it->isEmpty()) {
        responder.write(QByteArray(R"({"message":"no scripted reply"})"), "application/json",
                        QHttpServerResponder::StatusCode::NotFound);
        return true;
    }
    int& next = used_[k];
    const Reply reply = it->at(std::min<int>(next, int(it->size()) - 1));
    ++next;
    if (reply.hold) {
        held_.emplace_back(std::make_unique<QHttpServerResponder>(std::move(responder)), reply);
        return true;
    }
    if (!reply.parts.isEmpty()) {
        sendParts(socket, reply);
        return true;
    }
    const QUrlQuery query(request.url());
    if (pagesLists_ && !reply.rows.isEmpty() && query.hasQueryItem(QStringLiteral("limit"))) {
        responder.write(pageOf(reply, query), reply.contentType,
                        static_cast<QHttpServerResponder::StatusCode>(reply.status));
        return true;
    }
    responder.write(reply.body, reply.contentType,
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
    return true;
}

void RecordingBackend::sendParts(QTcpSocket* socket, const Reply& reply)
{
    // Written straight to the socket: the head now, then one chunk per part at its time.
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nContent-Type: "
                  + reply.contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    sendPartsFrom(socket, reply, 0);
}

void RecordingBackend::sendPartsFrom(const QPointer<QTcpSocket>& connection, const Reply& reply,
                                     qsizetype from)
{
    int at = 0;
    for (qsizetype i = from; i < reply.parts.size(); ++i) {
        const Part& part = reply.parts[i];
        if (part.afterMs == held) {
            // Waits, behind the parts before it, for releaseHeld(): with none under way, it
            // waits from the moment the request is recorded.
            if (at == 0)
                heldParts_.append({connection, reply, i});
            else
                QTimer::singleShot(at, this, [this, connection, reply, i] {
                    heldParts_.append({connection, reply, i});
                });
            return;
        }
        at += part.afterMs;
        const bool last = i + 1 == reply.parts.size();
        QTimer::singleShot(at, this, [connection, part, last, cut = reply.cutAfterParts] {
            if (!connection || connection->state() != QAbstractSocket::ConnectedState)
                return;
            QByteArray out;
            if (!part.bytes.isEmpty())
                out = QByteArray::number(part.bytes.size(), 16) + "\r\n" + part.bytes + "\r\n";
            if (last && !cut)
                out += "0\r\n\r\n";
            connection->write(out);
            if (last && cut)
                connection->disconnectFromHost();
        });
    }
}

void RecordingBackend::releaseHeld()
{
    for (HeldParts parts : std::exchange(heldParts_, {})) {
        parts.reply.parts[parts.from].afterMs = 0;
        sendPartsFrom(parts.connection, parts.reply, parts.from);
    }
    auto held = std::move(held_);
    held_.clear();
    for (auto& [responder, reply] : held)
        responder->write(reply.body, reply.contentType,
                         static_cast<QHttpServerResponder::StatusCode>(reply.status));
}

void RecordingBackend::onWebSocket()
{
    while (server_ && server_->hasPendingWebSocketConnections()) {
        QWebSocket* socket = server_->nextPendingWebSocketConnection().release();
        socket->setParent(this);
        sockets_.append(socket);
        socketUrls_.append(socket->requestUrl());
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { onRealtimeMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket]() {
            sockets_.removeAll(socket);
            for (auto it = topicSocket_.begin(); it != topicSocket_.end();) {
                if (it.value() == socket)
                    it = topicSocket_.erase(it);
                else
                    ++it;
            }
            socket->deleteLater();
        });
    }
}

int RecordingBackend::openSockets() const
{
    return int(sockets_.size());
}

QList<QJsonObject> RecordingBackend::realtimeMessages(const QString& event) const
{
    QList<QJsonObject> out;
    for (const QJsonObject& m : messages_) {
        if (m.value(QLatin1String("event")).toString() == event)
            out.append(m);
    }
    return out;
}

std::optional<RecordingBackend::Join> RecordingBackend::lastJoin(const QString& topic) const
{
    for (auto it = joins_.crbegin(); it != joins_.crend(); ++it) {
        if (it->topic == topic)
            return *it;
    }
    return std::nullopt;
}

void RecordingBackend::sendTo(QWebSocket* socket, const QJsonObject& message)
{
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void RecordingBackend::sendOnTopic(QWebSocket* socket, const QString& topic,
                                   const QJsonObject& message)
{
    const auto held = heldFrames_.find(topic);
    if (held != heldFrames_.end())
        held->append({socket, message});
    else
        sendTo(socket, message);
}

void RecordingBackend::releaseJoinReplies()
{
    const auto held = std::exchange(heldFrames_, {});
    for (const auto& frames : held) {
        for (const auto& [socket, message] : frames) {
            if (socket)
                sendTo(socket, message);
        }
    }
}

void RecordingBackend::onRealtimeMessage(QWebSocket* socket, const QString& text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    messages_.append(message);
    const QString topic = message.value(QLatin1String("topic")).toString();
    const QString event = message.value(QLatin1String("event")).toString();
    const QJsonValue ref = message.value(QLatin1String("ref"));
    const QJsonObject payload = message.value(QLatin1String("payload")).toObject();

    auto reply = [&](const QJsonObject& replyPayload) {
        QJsonObject out{{QStringLiteral("topic"), topic},
                        {QStringLiteral("event"), QStringLiteral("phx_reply")},
                        {QStringLiteral("payload"), replyPayload},
                        {QStringLiteral("ref"), ref}};
        if (message.contains(QLatin1String("join_ref")))
            out.insert(QStringLiteral("join_ref"), message.value(QLatin1String("join_ref")));
        sendOnTopic(socket, topic, out);
    };

    if (event == QLatin1String("heartbeat")) {
        if (answerHeartbeats_)
            reply(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                              {QStringLiteral("response"), QJsonObject{}}});
        return;
    }
    if (event == QLatin1String("phx_join")) {
        if (delayJoinReplies_)
            heldFrames_[topic]; // this reply and everything after it on the topic wait
        if (refused_.contains(topic)) {
            reply(QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                              {QStringLiteral("response"),
                               QJsonObject{{QStringLiteral("reason"), refused_.value(topic)}}}});
            return;
        }
        Join join;
        join.topic = topic;
        join.ref = ref.toString();
        join.payload = payload;
        QJsonArray answered;
        const QJsonArray bindings = payload.value(QLatin1String("config")).toObject()
                                        .value(QLatin1String("postgres_changes")).toArray();
        for (const QJsonValue& b : bindings) {
            QJsonObject withId = b.toObject();
            if (!withId.contains(QLatin1String("filter")))
                withId.insert(QStringLiteral("filter"), QString());
            const qint64 id = nextId_++;
            withId.insert(QStringLiteral("id"), double(id));
            join.ids.append(id);
            answered.append(withId);
        }
        joins_.append(join);
        topicSocket_.insert(topic, socket);
        reply(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                          {QStringLiteral("response"),
                           QJsonObject{{QStringLiteral("postgres_changes"), answered}}}});
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        if (!answerLeaves_)
            return;
        reply(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")},
                          {QStringLiteral("response"), QJsonObject{}}});
        // As the service does: the leave's reply, then the channel's close.
        sendOnTopic(socket, topic,
                    QJsonObject{{QStringLiteral("topic"), topic},
                                {QStringLiteral("event"), QStringLiteral("phx_close")},
                                {QStringLiteral("payload"), QJsonObject{}},
                                {QStringLiteral("ref"), ref}});
        topicSocket_.remove(topic);
        return;
    }
}

void RecordingBackend::pushChange(const QString& topic, const QJsonObject& data, QList<qint64> ids)
{
    const auto join = lastJoin(topic);
    QWebSocket* socket = topicSocket_.value(topic);
    if (!join || !socket)
        return;
    if (ids.isEmpty())
        ids = join->ids;
    QJsonArray idArray;
    for (qint64 id : ids)
        idArray.append(double(id));
    sendTo(socket, QJsonObject{{QStringLiteral("topic"), topic},
                               {QStringLiteral("event"), QStringLiteral("postgres_changes")},
                               {QStringLiteral("payload"),
                                QJsonObject{{QStringLiteral("ids"), idArray}, {QStringLiteral("data"), data}}},
                               {QStringLiteral("ref"), QJsonValue()}});
}

void RecordingBackend::sendRaw(const QJsonObject& message)
{
    for (QWebSocket* socket : std::as_const(sockets_))
        sendTo(socket, message);
}

void RecordingBackend::dropRealtime()
{
    const auto sockets = sockets_;
    for (QWebSocket* socket : sockets)
        socket->abort();
}

bool RecordingBackend::waitForRealtime(const QString& event, int count, int timeoutMs) const
{
    return QTest::qWaitFor([&]() { return realtimeMessages(event).size() >= count; }, timeoutMs);
}

bool RecordingBackend::waitForRequests(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&]() { return requests_.size() >= count; }, timeoutMs);
}

} // namespace zered::testsupport
