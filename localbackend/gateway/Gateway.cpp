#include "Gateway.h"

#include "Jwt.h"

#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

namespace zered::localbackend {

namespace {
constexpr int kHandshakeMs = 10000;
constexpr int kCatalogDebounceMs = 50;
} // namespace

Gateway::Gateway(Context& context, DbPool& pool, HttpServer::Limits limits, QObject* parent)
    : QObject(parent)
    , context_(context)
    , pool_(pool)
    , rest_(context)
    , auth_(context)
    , identity_(context)
    , storage_(context)
    , functions_(context)
    , workflow_(context)
    , realtime_(
          context, [this](std::function<void()> task) { work(std::move(task)); }, this)
    , websockets_(QStringLiteral("zered-localbackend"), QWebSocketServer::NonSecureMode)
    , http_(*this, limits)
{
    workers_.setMaxThreadCount(pool.size());
    workers_.setExpiryTimeout(-1); // a worker keeps its connections open
    websockets_.setHandshakeTimeout(kHandshakeMs);
    connect(&websockets_, &QWebSocketServer::newConnection, this, [this]() {
        while (websockets_.hasPendingConnections())
            realtime_.accept(std::unique_ptr<QWebSocket>(websockets_.nextPendingConnection()));
    });
    catalogReload_.setSingleShot(true);
    catalogReload_.setInterval(kCatalogDebounceMs);
    connect(&catalogReload_, &QTimer::timeout, this, [this]() {
        work([this]() {
            if (auto e = context_.catalog.reload())
                qWarning("[catalog] could not read the schema: %s",
                         logSafe(e->message).constData());
        });
    });
}

Gateway::~Gateway()
{
    workers_.waitForDone();
}

quint16 Gateway::listen(const QHostAddress& address, quint16 port)
{
    return http_.listen(address, port);
}

void Gateway::schemaChanged()
{
    catalogReload_.start();
}

void Gateway::work(std::function<void()> task)
{
    workers_.start([this, task = std::move(task)]() {
        DbPool::Scope scope(pool_);
        task();
    });
}

qint64 Gateway::bodyLimit(const Request& head) const
{
    if (head.path.startsWith(QLatin1String("/storage/v1/")))
        return kMaxStorageBody;
    if (head.path.startsWith(QLatin1String("/webhook/")))
        return kMaxWebhookBody;
    return kMaxJsonBody;
}

QByteArray Gateway::clientOf(const Request& head) const
{
    // Sign-ins, token refreshes and sign-ups share a client of their own, apart from the
    // anonymous requests: whatever those hold, people can still sign in and keep their sessions.
    if (head.method == "POST" && (head.path == QLatin1String("/auth/v1/token") ||
                                  head.path == QLatin1String("/auth/v1/signup")))
        return "sign-in";
    const QByteArray bearer = head.bearer();
    if (bearer.isEmpty())
        return {};
    const Authenticated who = context_.authenticateToken(bearer);
    if (who.failure != AuthFailure::None)
        return {};
    if (who.caller.isUser())
        return "user " + who.caller.userId().toUtf8();
    if (who.caller.role == QLatin1String("service_role"))
        return "service";
    return {};
}

void Gateway::handle(const Request& request, std::function<void(const Reply&)> respond)
{
    // Health needs no database: it answers from the event loop, whatever the workers do.
    if (request.path == QLatin1String("/health")) {
        respond(Reply::json(200, QJsonObject{{"status", "ok"}}));
        return;
    }
    work([this, request, respond = std::move(respond)]() {
        const Reply reply = withFault(request);
        QMetaObject::invokeMethod(this, [this, respond, reply]() {
            if (reply.delayMs <= 0)
                respond(reply);
            else // a scripted delay holds up this request alone, and no worker
                QTimer::singleShot(reply.delayMs, this, [respond, reply]() { respond(reply); });
        });
    });
}

void Gateway::beforePart(std::function<void()> step, std::function<void()> then)
{
    work([this, step = std::move(step), then = std::move(then)]() {
        step();
        QMetaObject::invokeMethod(this, then);
    });
}

void Gateway::upgrade(QTcpSocket* socket)
{
    socket->setParent(&websockets_);
    websockets_.handleConnection(socket);
}

QByteArray Gateway::loggedPath(const QString& path) const
{
    // A webhook's path is its secret: the log names the webhook instead.
    if (path.startsWith(QLatin1String("/webhook/"))) {
        const QByteArray token = path.mid(9).toUtf8();
        const char* which = constantTimeEquals(token, context_.promptToken.toUtf8()) ? "prompt"
                            : constantTimeEquals(token, context_.treeToken.toUtf8()) ? "tree-index"
                                                                                     : "unknown";
        return QByteArray("/webhook/<") + which + '>';
    }
    return logSafe(path);
}

void Gateway::answered(const Request& request, int status)
{
    // One line per request; never the query (it can carry keys) nor any body, and nothing a
    // client sent can start a line of its own.
    QTextStream(stdout) << logSafe(request.method) << ' ' << loggedPath(request.path) << ' '
                        << status << Qt::endl;
}

Reply Gateway::withFault(const Request& request)
{
    // Scripted for one user's requests: whose this one is, by its token.
    const QByteArray bearer = request.bearer();
    std::optional<Scripts::Fault> fault;
    if (!bearer.isEmpty()) {
        const Authenticated who = context_.authenticateToken(bearer);
        if (who.failure == AuthFailure::None && who.caller.isUser())
            fault = context_.scripts.nextFault(request.method, request.path, who.caller.userId());
    }
    if (fault && !fault->drop && !fault->carriedOut)
        return fault->reply;
    Reply reply = dispatch(request);
    if (fault && fault->carriedOut)
        return fault->reply;
    if (fault)
        reply.dropConnection = true;
    return reply;
}

Reply Gateway::dispatch(const Request& request)
{
    const QString& path = request.path;
    auto after = [&](const char* prefix) { return path.mid(int(qstrlen(prefix))); };

    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        const Authenticated who = context_.authenticate(request, true);
        if (who.failure != AuthFailure::None) {
            const bool keyProblem =
                who.failure == AuthFailure::MissingApiKey || who.failure == AuthFailure::BadApiKey;
            return Rest::error(401,
                               keyProblem ? QStringLiteral("PGRST000") : QStringLiteral("PGRST301"),
                               who.message());
        }
        return rest_.handle(request, who.caller, after("/rest/v1/"));
    }
    if (path.startsWith(QLatin1String("/auth/v1/")))
        return auth_.handle(request, after("/auth/v1/"));
    if (path.startsWith(QLatin1String("/identity/")))
        return identity_.handle(request, after("/identity/"));
    if (path.startsWith(QLatin1String("/storage/v1/")))
        return storage_.handle(request, after("/storage/v1/"));
    if (path.startsWith(QLatin1String("/functions/v1/")))
        return functions_.handle(request, after("/functions/v1/"));
    if (path.startsWith(QLatin1String("/webhook/")))
        return workflow_.webhook(request, after("/webhook/"));
    if (path.startsWith(QLatin1String("/admin/")))
        return workflow_.admin(request, after("/admin/"));
    return Reply::json(404, QJsonObject{{"message", "Not found"}});
}

} // namespace zered::localbackend
