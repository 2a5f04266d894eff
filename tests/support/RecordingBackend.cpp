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
    explicit Server(RecordingBackend& owner)
        : owner_(owner)
    {}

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

RecordingBackend::RecordingBackend(QObject* parent)
    : QObject(parent)
{}

RecordingBackend::~RecordingBackend()
{
    stop();
}

bool RecordingBackend::start()
{
    server_ = std::make_unique<Server>(*this);
    connect(server_.get(), &QAbstractHttpServer::newWebSocketConnection, this,
            &RecordingBackend::onWebSocket);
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

// The values of a row that a filter can name: the long ones (texts, lists, objects) are left out.
QJsonObject shortValues(const QJsonValue& row)
{
    QJsonObject values;
    const QJsonObject object = row.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isArray() || value.isObject() ||
            (value.isString() && value.toString().size() > 200))
            continue;
        values.insert(it.key(), value);
    }
    return values;
}

// A PostgREST logic tree ("(a.eq.1,or(b.is.null,c.gt.\"x\"))"), as far as paged reads use it.
struct Filter
{
    bool any = false; // a group: or (else and)
    bool negate = false;
    QList<Filter> terms; // a group's terms; none: a comparison
    QString column, op, value;

    // Reads the terms of a group from `at` (just past its "(") to its ")".
    static std::optional<Filter> group(const QString& text, qsizetype& at, bool any)
    {
        Filter f;
        f.any = any;
        for (;;) {
            auto t = term(text, at);
            if (!t || at >= text.size())
                return std::nullopt;
            f.terms.append(*t);
            const QChar next = text[at++];
            if (next == QLatin1Char(')'))
                return f;
            if (next != QLatin1Char(','))
                return std::nullopt;
        }
    }

    // Reads one term from `at`: a group, or column.[not.]op.value up to the "," or ")" after it.
    static std::optional<Filter> term(const QString& text, qsizetype& at)
    {
        const auto take = [&](QLatin1String word) {
            if (!QStringView(text).mid(at).startsWith(word))
                return false;
            at += word.size();
            return true;
        };
        const bool negate = take(QLatin1String("not."));
        std::optional<Filter> f;
        if (take(QLatin1String("or(")))
            f = group(text, at, true);
        else if (take(QLatin1String("and(")))
            f = group(text, at, false);
        else
            f = comparison(text, at);
        if (f)
            f->negate = f->negate != negate;
        return f;
    }

    static std::optional<Filter> comparison(const QString& text, qsizetype& at)
    {
        Filter f;
        const auto word = [&] {
            const qsizetype dot = text.indexOf(QLatin1Char('.'), at);
            if (dot < 0)
                return QString();
            const QString w = text.mid(at, dot - at);
            at = dot + 1;
            return w;
        };
        f.column = word();
        f.op = word();
        if (f.op == QLatin1String("not")) {
            f.negate = true;
            f.op = word();
        }
        if (f.column.isEmpty() || f.op.isEmpty())
            return std::nullopt;
        if (at < text.size() && text[at] == QLatin1Char('"')) {
            for (++at; at < text.size() && text[at] != QLatin1Char('"'); ++at) {
                if (text[at] == QLatin1Char('\\') && at + 1 < text.size())
                    ++at;
                f.value += text[at];
            }
            ++at;
        } else {
            while (at < text.size() && text[at] != QLatin1Char(',') && text[at] != QLatin1Char(')'))
                f.value += text[at++];
        }
        return f;
    }

    bool matches(const QJsonObject& row) const
    {
        bool result;
        if (op.isEmpty()) {
            result = !any;
            for (const Filter& t : terms) {
                if (t.matches(row) == any) {
                    result = any;
                    break;
                }
            }
        } else {
            const QJsonValue v = row.value(column);
            if (op == QLatin1String("is")) {
                result = value == QLatin1String("null") ? (v.isNull() || v.isUndefined()) : false;
            } else if (v.isNull() || v.isUndefined()) {
                result = false;
            } else {
                const int order = v.isDouble() ? (v.toDouble() < value.toDouble()   ? -1
                                                  : v.toDouble() > value.toDouble() ? 1
                                                                                    : 0)
                                  : v.isBool()
                                      ? QString::compare(v.toBool() ? "true" : "false", value)
                                      : QString::compare(v.toString(), value);
                result = op == QLatin1String("eq")    ? order == 0
                         : op == QLatin1String("neq") ? order != 0
                         : op == QLatin1String("lt")  ? order < 0
                         : op == QLatin1String("lte") ? order <= 0
                         : op == QLatin1String("gt")  ? order > 0
                         : op == QLatin1String("gte") ? order >= 0
                                                      : false;
            }
        }
        return result != negate;
    }
};

// The rows of a known list that a paged read asks for, and how many its filter matched.
std::pair<QList<qsizetype>, qsizetype> pageOf(const RecordingBackend::Reply& reply,
                                              const QUrlQuery& query, int rowCap)
{
    QList<qsizetype> matched;
    std::optional<Filter> filter;
    for (const QString& key : {QStringLiteral("or"), QStringLiteral("and")}) {
        if (query.hasQueryItem(key)) {
            const QString tree = key + query.queryItemValue(key, QUrl::FullyDecoded);
            qsizetype at = 0;
            filter = Filter::term(tree, at);
        }
    }
    for (qsizetype i = 0; i < reply.rows.size(); ++i) {
        if (!filter || filter->matches(reply.rowValues.value(i)))
            matched.append(i);
    }
    const qsizetype offset = std::clamp<qsizetype>(
        query.queryItemValue(QStringLiteral("offset")).toLongLong(), 0, matched.size());
    qsizetype limit = std::max(0LL, query.queryItemValue(QStringLiteral("limit")).toLongLong());
    if (rowCap > 0)
        limit = std::min<qsizetype>(limit, rowCap);
    return {matched.mid(offset, limit), matched.size()};
}

} // namespace

void RecordingBackend::script(const QByteArray& method, const QString& path, Reply reply)
{
    if (method == "GET" && reply.parts.isEmpty() && reply.status < 300) {
        reply.rows = listRows(reply.body);
        if (pagesLists_ && !reply.rows.isEmpty()) {
            for (const QJsonValue& row : QJsonDocument::fromJson(reply.body).array())
                reply.rowValues.append(shortValues(row));
        }
    }
    scripted_[key(method, path)].append(std::move(reply));
}

void RecordingBackend::scriptNext(const QByteArray& method, const QString& path, Reply reply)
{
    const QString k = key(method, path);
    QList<Reply>& replies = scripted_[k];
    replies.resize(std::min<qsizetype>(used_.value(k), replies.size()));
    script(method, path, std::move(reply));
}

void RecordingBackend::answer(QHttpServerResponder& responder, const Reply& reply,
                              const QUrlQuery& query, bool counted) const
{
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    const bool paged =
        pagesLists_ && !reply.rows.isEmpty() && query.hasQueryItem(QStringLiteral("limit"));
    if (!paged && !(counted && reply.status < 300 && reply.body.trimmed().startsWith('['))) {
        responder.write(reply.body, reply.contentType, status);
        return;
    }
    QByteArray body = reply.body;
    qsizetype answered = reply.rows.size();
    qsizetype matched = answered;
    qsizetype offset = 0;
    if (paged) {
        const auto [page, count] = pageOf(reply, query, rowCap_);
        QList<QByteArray> rows;
        for (const qsizetype i : page)
            rows.append(
                reply.body.mid(reply.rows[i].first, reply.rows[i].second - reply.rows[i].first));
        body = '[' + rows.join(',') + ']';
        answered = page.size();
        matched = count;
        offset = std::clamp<qsizetype>(query.queryItemValue(QStringLiteral("offset")).toLongLong(),
                                       0, count);
    }
    const QByteArray range =
        (answered == 0
             ? QByteArray("*")
             : QByteArray::number(offset) + '-' + QByteArray::number(offset + answered - 1)) +
        '/' + (counted && countsRows_ ? QByteArray::number(matched) : QByteArray("*"));
    responder.write(body, {{"Content-Type", reply.contentType}, {"Content-Range", range}}, status);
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
    if (request.url().path() == QLatin1String("/realtime/v1/websocket") &&
        request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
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
    const QUrlQuery query(request.url());
    const bool counted = r.method == "GET" && r.header("prefer").contains("count=exact");
    if (reply.hold) {
        held_.push_back(
            {std::make_unique<QHttpServerResponder>(std::move(responder)), reply, query, counted});
        return true;
    }
    if (!reply.parts.isEmpty()) {
        sendParts(socket, reply);
        return true;
    }
    answer(responder, reply, query, counted);
    return true;
}

void RecordingBackend::sendParts(QTcpSocket* socket, const Reply& reply)
{
    // Written straight to the socket: the head now, then one chunk per part at its time.
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nContent-Type: " +
                  reply.contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n");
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
    for (Held& h : held)
        answer(*h.responder, h.reply, h.query, h.counted);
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
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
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
        const QJsonArray bindings = payload.value(QLatin1String("config"))
                                        .toObject()
                                        .value(QLatin1String("postgres_changes"))
                                        .toArray();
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
    sendTo(socket,
           QJsonObject{{QStringLiteral("topic"), topic},
                       {QStringLiteral("event"), QStringLiteral("postgres_changes")},
                       {QStringLiteral("payload"), QJsonObject{{QStringLiteral("ids"), idArray},
                                                               {QStringLiteral("data"), data}}},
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
