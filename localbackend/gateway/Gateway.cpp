#include "Gateway.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QTextStream>

namespace zered::localbackend {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

} // namespace

Gateway::Gateway(Context& context, QObject* parent)
    : QAbstractHttpServer(parent),
      context_(context),
      rest_(context),
      auth_(context),
      storage_(context),
      functions_(context),
      workflow_(context),
      realtime_(context, rest_, this)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this]() {
        while (hasPendingWebSocketConnections())
            realtime_.accept(nextPendingWebSocketConnection());
    });
}

Reply Gateway::dispatch(const Request& request)
{
    const QString& path = request.path;
    auto after = [&](const char* prefix) { return path.mid(int(qstrlen(prefix))); };
    const qint64 size = request.body.size();
    const qint64 limit = path.startsWith(QLatin1String("/storage/v1/")) ? kMaxStorageBody
                         : path.startsWith(QLatin1String("/webhook/"))  ? kMaxWebhookBody
                                                                        : kMaxJsonBody;
    if (size > limit)
        return Reply::json(413, QJsonObject{{"code", "PGRST413"},
                                            {"message", "Payload too large"},
                                            {"details", QStringLiteral("The body is limited to %1 bytes").arg(limit)}});

    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        const Authenticated who = context_.authenticate(request, true);
        if (who.failure != AuthFailure::None) {
            const bool keyProblem = who.failure == AuthFailure::MissingApiKey
                                    || who.failure == AuthFailure::BadApiKey;
            return Rest::error(401, keyProblem ? QStringLiteral("PGRST000") : QStringLiteral("PGRST301"),
                               who.message());
        }
        return rest_.handle(request, who.caller, after("/rest/v1/"));
    }
    if (path.startsWith(QLatin1String("/auth/v1/")))
        return auth_.handle(request, after("/auth/v1/"));
    if (path.startsWith(QLatin1String("/identity/")))
        return auth_.identity(request, after("/identity/"));
    if (path.startsWith(QLatin1String("/storage/v1/")))
        return storage_.handle(request, after("/storage/v1/"));
    if (path.startsWith(QLatin1String("/functions/v1/")))
        return functions_.handle(request, after("/functions/v1/"));
    if (path.startsWith(QLatin1String("/webhook/")))
        return workflow_.webhook(request, after("/webhook/"));
    if (path.startsWith(QLatin1String("/admin/")))
        return workflow_.admin(request, after("/admin/"));
    if (path == QLatin1String("/health"))
        return Reply::json(200, QJsonObject{{"status", "ok"}});
    return Reply::json(404, QJsonObject{{"message", "Not found"}});
}

bool Gateway::handleRequest(const QHttpServerRequest& httpRequest, QTcpSocket* socket)
{
    Request request;
    request.method = methodName(httpRequest.method());
    request.path = httpRequest.url().path(QUrl::FullyDecoded);
    request.rawQuery = httpRequest.url().query(QUrl::FullyEncoded).toUtf8();
    request.headers = httpRequest.headers();
    request.body = httpRequest.body();
    request.peer = httpRequest.remoteAddress();

    // A WebSocket upgrade is accepted without an HTTP answer: QAbstractHttpServer then hands the
    // socket to its WebSocket server (newWebSocketConnection), and Realtime checks path and key.
    if (request.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;

    const Reply reply = dispatch(request);

    // One line per request; never the query (it can carry keys) nor any body.
    QTextStream(stdout) << request.method << ' ' << request.path << ' ' << reply.status << Qt::endl;

    QPointer<QTcpSocket> connection(socket);
    if (!reply.parts.isEmpty()) {
        sendParts(connection, reply);
        return true;
    }
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(httpRequest, socket));
    const auto send = [responder, reply] {
        responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        for (const auto& [name, value] : reply.headers)
            responder->writeHeader(name, value);
        responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder->writeBody(reply.body);
    };
    if (reply.delayMs <= 0) {
        send();
        return true;
    }
    // A scripted delay holds up this request alone; a client that gave up meanwhile gets nothing.
    QTimer::singleShot(reply.delayMs, this, [connection, send] {
        if (connection && connection->state() == QAbstractSocket::ConnectedState)
            send();
    });
    return true;
}

void Gateway::sendParts(const QPointer<QTcpSocket>& connection, const Reply& reply)
{
    // The head at once, then each part as one chunk at its time. The parts' own work (the
    // workflow's progress writes) runs even when the client has gone.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " OK\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    connection->write(head + "Transfer-Encoding: chunked\r\n\r\n");
    int at = 0;
    for (qsizetype i = 0; i < reply.parts.size(); ++i) {
        const Reply::Part& part = reply.parts[i];
        at += part.afterMs;
        const bool last = i + 1 == reply.parts.size();
        QTimer::singleShot(at, this, [connection, part, last] {
            if (part.before)
                part.before();
            if (!connection || connection->state() != QAbstractSocket::ConnectedState)
                return;
            QByteArray out;
            if (!part.bytes.isEmpty())
                out = QByteArray::number(part.bytes.size(), 16) + "\r\n" + part.bytes + "\r\n";
            if (last)
                out += "0\r\n\r\n";
            connection->write(out);
        });
    }
}

void Gateway::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace zered::localbackend
