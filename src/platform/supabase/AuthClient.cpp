#include "platform/supabase/AuthClient.h"

#include "model/JsonDecoder.h"
#include "platform/Log.h"
#include "platform/secrets/SessionStore.h"

#include <QCoro/QCoroFuture>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <QUrlQuery>

#include <memory>

namespace zered {

namespace {
Error sessionMissing()
{
    return Error(Error::Kind::Auth, QStringLiteral("Auth session missing."));
}

QString scopeText(SignOutScope scope)
{
    switch (scope) {
    case SignOutScope::Global:
        return QStringLiteral("global");
    case SignOutScope::Local:
        return QStringLiteral("local");
    case SignOutScope::Others:
        return QStringLiteral("others");
    }
    return QStringLiteral("global");
}

QByteArray jsonBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

AuthClient::AuthClient(QUrl projectUrl, QString anonKey, SupabaseHttp& http, SessionStore& store,
                       QObject* parent)
    : QObject(parent)
    , projectUrl_(std::move(projectUrl))
    , anonKey_(std::move(anonKey))
    , http_(http)
    , store_(store)
{
    const QString host = projectUrl_.host();
    const QString ref = host.section(QLatin1Char('.'), 0, 0);
    storageKey_ =
        QStringLiteral("sb-%1-auth-token").arg(ref.isEmpty() ? QStringLiteral("local") : ref);

    // Keeps a long-lived session (and the realtime channels that carry its token) valid while
    // the app sits idle.
    autoRefresh_.setInterval(30 * 1000);
    connect(&autoRefresh_, &QTimer::timeout, this, &AuthClient::autoRefreshTick);
    autoRefresh_.start();
}

QUrl AuthClient::endpoint(const QString& path) const
{
    QUrl url = projectUrl_;
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QStringLiteral("/auth/v1") + path);
    return url;
}

HttpRequest AuthClient::request(QByteArray method, const QString& path) const
{
    HttpRequest req;
    req.method = std::move(method);
    req.url = endpoint(path);
    req.setHeader("apikey", anonKey_.toUtf8());
    if (!anonKey_.startsWith(QLatin1String("sb_")))
        req.setHeader("Authorization", "Bearer " + anonKey_.toUtf8());
    req.setHeader("Content-Type", "application/json");
    req.setHeader("Accept", "application/json");
    return req;
}

QCoro::Task<void> AuthClient::restoreSession()
{
    if (restored_)
        co_return;
    if (restoring_) {
        co_await *restoring_;
        co_return;
    }
    QPromise<void> promise;
    restoring_ = promise.future();
    promise.start();
    const quint64 generation = generation_;
    std::optional<Session> restored;
    try {
        const auto blob = co_await store_.load(storageKey_);
        if (blob) {
            restored = Session::fromJson(json::parseObject(*blob).value_or(QJsonObject()));
            if (!restored)
                zlog(QStringLiteral(
                    "[SupabaseAuth] The stored session could not be read; it is ignored."));
        }
    } catch (const Error& error) {
        zlog(QStringLiteral("[SupabaseAuth] The stored session could not be loaded: ") +
             error.description());
    }
    restored_ = true;
    // A sign-in or sign-out that finished meanwhile is newer than what was stored.
    const bool apply = restored && generation == generation_ && !session_;
    if (apply)
        session_ = restored;
    promise.finish();
    restoring_.reset();
    if (apply)
        Q_EMIT sessionChanged();
}

QCoro::Task<Session> AuthClient::session()
{
    co_await restoreSession();
    if (!session_)
        throw sessionMissing();
    if (!session_->expiresWithin(refreshMarginSeconds))
        co_return Session(*session_); // a copy: QCoro moves from an lvalue handed to co_return
    co_return co_await refreshSession();
}

QCoro::Task<std::optional<QString>> AuthClient::accessToken()
{
    try {
        const Session s = co_await session();
        co_return s.accessToken;
    } catch (const Error&) {
        // A refresh that failed in transit leaves the session in place: its token is still the
        // user's, and the server decides whether it is still good.
        if (session_)
            co_return QString(session_->accessToken);
        co_return std::nullopt;
    }
}

QCoro::Task<Session> AuthClient::refreshSession()
{
    if (refreshing_) {
        const QFuture<Session> inFlight = *refreshing_;
        co_return co_await inFlight;
    }
    co_await restoreSession();
    if (refreshing_) {
        const QFuture<Session> inFlight = *refreshing_;
        co_return co_await inFlight;
    }
    if (!session_)
        throw sessionMissing();

    QPromise<Session> promise;
    refreshing_ = promise.future();
    promise.start();
    try {
        Session fresh = co_await runRefresh(session_->refreshToken);
        promise.addResult(fresh);
        promise.finish();
        refreshing_.reset();
        co_return fresh;
    } catch (const Error& error) {
        promise.setException(std::make_exception_ptr(error));
        promise.finish();
        refreshing_.reset();
        throw;
    }
}

QCoro::Task<Session> AuthClient::runRefresh(QString refreshToken)
{
    const quint64 generation = generation_;
    std::optional<Error> failure;
    try {
        // Built before the co_await: GCC 12 miscompiles QStringLiteral temporaries held across one.
        QJsonObject body;
        body.insert(QLatin1String("refresh_token"), refreshToken);
        const QString grant = QLatin1String("refresh_token");
        Session fresh = co_await postToken(grant, body, generation);
        co_return fresh;
    } catch (const Error& error) {
        failure = error;
    }
    // A refused refresh token (spent, revoked: the server has ended the session) ends the session
    // here too; a transport failure keeps it for a later attempt.
    const bool refused = failure->kind() == Error::Kind::Auth && failure->httpStatus() >= 400 &&
                         failure->httpStatus() < 500;
    if (refused && generation == generation_) {
        const QPointer<AuthClient> self(this);
        co_await removeSession();
        if (self) {
            ++endings_;
            Q_EMIT sessionEnded();
        }
    }
    throw *failure;
}

QCoro::Task<Session> AuthClient::postToken(QString grantType, QJsonObject body,
                                           std::optional<quint64> onlyForGeneration)
{
    HttpRequest req = request("POST", QStringLiteral("/token"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("grant_type"), grantType);
    req.url.setQuery(query);
    req.body = jsonBody(body);
    const HttpResponse response = co_await http_.send(std::move(req), HttpService::Auth);
    const auto json = SupabaseHttp::decodeJson(response.body);
    auto session = Session::fromJson(json.toObject());
    if (!session)
        throw Error(Error::Kind::Decoding, QStringLiteral("The sign-in answer holds no session."));
    // A refresh that comes back after a sign-out, or after someone else signed in, must not
    // bring the old session back.
    if (onlyForGeneration && *onlyForGeneration != generation_)
        throw sessionMissing();
    // Saved before anyone uses it: with rotating refresh tokens the old pair is already spent.
    co_await setSession(*session);
    co_return *session;
}

QCoro::Task<void> AuthClient::setSession(Session session)
{
    ++generation_;
    const quint64 generation = generation_;
    const QByteArray blob = QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact);
    session_ = session;
    restored_ = true;
    try {
        co_await store_.save(storageKey_, blob);
    } catch (const Error& error) {
        zlog(QStringLiteral("[SupabaseAuth] The session could not be stored: ") +
             error.description());
    }
    if (generation == generation_)
        Q_EMIT sessionChanged();
}

QCoro::Task<void> AuthClient::removeSession()
{
    ++generation_;
    const bool had = session_.has_value();
    session_.reset();
    restored_ = true;
    try {
        co_await store_.remove(storageKey_);
    } catch (const Error& error) {
        zlog(QStringLiteral("[SupabaseAuth] The stored session could not be removed: ") +
             error.description());
    }
    if (had)
        Q_EMIT sessionChanged();
}

QCoro::Task<void> AuthClient::settleServerSignOuts()
{
    if (serverSignOuts_.isEmpty())
        co_return;
    zlog(QStringLiteral("[SupabaseAuth] Waiting for the last sign-out to reach the server."));
    while (!serverSignOuts_.isEmpty()) {
        const QFuture<void> pending = serverSignOuts_.constFirst();
        co_await pending;
        serverSignOuts_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    }
}

QCoro::Task<AuthClient::Standing> AuthClient::verifySession()
{
    if (verifying_) {
        const QFuture<Standing> inFlight = *verifying_;
        co_return co_await inFlight;
    }
    const QPointer<AuthClient> self(this);
    QPromise<Standing> promise;
    verifying_ = promise.future();
    promise.start();
    const Standing standing = co_await runVerification();
    promise.addResult(standing);
    promise.finish();
    if (self)
        verifying_.reset();
    co_return standing;
}

QCoro::Task<AuthClient::Standing> AuthClient::runVerification()
{
    const QPointer<AuthClient> self(this);
    co_await restoreSession();
    if (!self)
        co_return Standing::Unknown;
    if (!session_)
        co_return Standing::None;
    const QString held = session_->accessToken;
    const quint64 endings = endings_;
    std::optional<Session> current;
    try {
        Session fresh = co_await session();
        current = fresh;
    } catch (const Error&) {
    }
    if (!self)
        co_return Standing::Unknown;
    if (endings_ != endings)
        co_return Standing::Ended;
    if (!current)
        co_return session_ ? Standing::Unknown : Standing::None;
    // A refresh token the server honoured is a session that stands.
    if (current->accessToken != held)
        co_return Standing::Live;

    HttpRequest req = request("GET", QStringLiteral("/user"));
    req.setHeader("Authorization", "Bearer " + current->accessToken.toUtf8());
    int status = 0;
    try {
        const HttpResponse response = co_await http_.sendRaw(std::move(req));
        status = response.status;
    } catch (const Error&) {
        co_return Standing::Unknown;
    }
    if (!self)
        co_return Standing::Unknown;
    if (status >= 200 && status < 300)
        co_return Standing::Live;
    // A token refused may only be spoilt (expired early, signed with a key since changed): its
    // refresh tells. A session replaced meanwhile is not the one in question.
    if ((status != 401 && status != 403) || !session_ ||
        session_->accessToken != current->accessToken)
        co_return Standing::Unknown;
    try {
        co_await refreshSession();
        co_return Standing::Live;
    } catch (const Error&) {
    }
    if (!self)
        co_return Standing::Unknown;
    co_return endings_ != endings ? Standing::Ended : Standing::Unknown;
}

void AuthClient::tokenRefused(const QByteArray& authorization)
{
    if (!session_ || authorization != "Bearer " + session_->accessToken.toUtf8())
        return;
    verifySession();
}

void AuthClient::beganSession()
{
    ++signIns_;
    if (!std::exchange(signOutUnconfirmed_, false))
        return;
    const quint64 signIns = signIns_;
    for (const std::chrono::milliseconds delay : lateSignOutChecks_) {
        QTimer::singleShot(delay, this, [this, signIns] {
            if (signIns == signIns_ && session_)
                verifySession();
        });
    }
}

QCoro::Task<AuthResponse> AuthClient::signUp(QString email, QString password, QJsonObject data)
{
    co_await settleServerSignOuts();
    HttpRequest req = request("POST", QStringLiteral("/signup"));
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    if (!data.isEmpty())
        body.insert(QStringLiteral("data"), data);
    req.body = jsonBody(body);
    const HttpResponse response = co_await http_.send(std::move(req), HttpService::Auth);
    const QJsonObject json = SupabaseHttp::decodeJson(response.body).toObject();

    AuthResponse result;
    if (json.contains(QLatin1String("access_token"))) {
        result.session = Session::fromJson(json);
        if (!result.session)
            throw Error(Error::Kind::Decoding,
                        QStringLiteral("The sign-up answer could not be read."));
        result.user = result.session->user;
        co_await setSession(*result.session);
        beganSession();
        co_return result;
    }
    // E-mail confirmation pending: the answer is the user alone (older servers nest it).
    auto user = User::fromJson(
        json.contains(QLatin1String("user")) ? json.value(QLatin1String("user")).toObject() : json);
    if (!user)
        throw Error(Error::Kind::Decoding, QStringLiteral("The sign-up answer could not be read."));
    result.user = *user;
    co_return result;
}

QCoro::Task<Session> AuthClient::signIn(QString email, QString password)
{
    co_await settleServerSignOuts();
    QJsonObject body;
    body.insert(QLatin1String("email"), email);
    body.insert(QLatin1String("password"), password);
    const QString grant = QLatin1String("password");
    Session session = co_await postToken(grant, body);
    beganSession();
    co_return session;
}

QCoro::Task<Session> AuthClient::signInWithIdToken(QString provider, QString idToken,
                                                   std::optional<QString> nonce,
                                                   std::optional<QString> accessToken)
{
    co_await settleServerSignOuts();
    QJsonObject body{{QStringLiteral("provider"), provider}, {QStringLiteral("id_token"), idToken}};
    if (nonce)
        body.insert(QStringLiteral("nonce"), *nonce);
    if (accessToken)
        body.insert(QStringLiteral("access_token"), *accessToken);
    const QString grant = QLatin1String("id_token");
    Session session = co_await postToken(grant, body);
    beganSession();
    co_return session;
}

HttpRequest AuthClient::logoutRequest(const Session& ended, SignOutScope scope) const
{
    HttpRequest req = request("POST", QStringLiteral("/logout"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("scope"), scopeText(scope));
    req.url.setQuery(query);
    req.setHeader("Authorization", "Bearer " + ended.accessToken.toUtf8());
    return req;
}

QCoro::Task<void> AuthClient::signOut(SignOutScope scope)
{
    co_await restoreSession();
    const std::optional<Session> current = session_;
    if (scope == SignOutScope::Others) {
        if (!current)
            co_return;
        HttpRequest others = logoutRequest(*current, scope);
        co_await http_.send(std::move(others), HttpService::Auth);
        co_return;
    }
    ++signIns_;
    co_await removeSession();
    if (!current)
        co_return;

    // Nobody waits for the server: the user is signed out here already, with or without a
    // network. The request carries only the ended session's token and touches no state when it
    // ends. But a global sign-out that the server acts on late ends the sessions of its user
    // made meanwhile too: the next sign-in waits for it (settleServerSignOuts), and at its
    // deadline it is abandoned, its connection closed. A server that had it by then may still
    // carry it out: the session that follows is checked later (beganSession).
    HttpRequest req = logoutRequest(*current, scope);
    req.timeout = serverSignOutDeadline_;
    req.deadline = serverSignOutDeadline_;
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    serverSignOuts_.append(ended->future());
    [](QPointer<AuthClient> self, SupabaseHttp& http, HttpRequest logout, bool global,
       std::shared_ptr<QPromise<void>> ended) -> QCoro::Task<void> {
        try {
            co_await http.send(std::move(logout), HttpService::Auth);
        } catch (const Error& error) {
            zlog(QStringLiteral("[SupabaseAuth] Sign-out not confirmed by the server: ") +
                 error.description());
            // Refused (4xx), it was not carried out; anything else may be, later.
            const bool refused = error.httpStatus() >= 400 && error.httpStatus() < 500;
            if (self && global && !refused)
                self->signOutUnconfirmed_ = true;
        }
        ended->finish();
        if (self)
            self->serverSignOuts_.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    }(QPointer<AuthClient>(this), http_, std::move(req), scope == SignOutScope::Global,
                                              std::move(ended));
}

QCoro::Task<void> AuthClient::resetPasswordForEmail(QString email, std::optional<QUrl> redirectTo)
{
    HttpRequest req = request("POST", QStringLiteral("/recover"));
    if (redirectTo) {
        req.url.setQuery(QStringLiteral("redirect_to=") +
                             QString::fromLatin1(
                                 QUrl::toPercentEncoding(redirectTo->toString(QUrl::FullyEncoded))),
                         QUrl::StrictMode);
    }
    req.body = jsonBody(QJsonObject{{QStringLiteral("email"), email}});
    co_await http_.send(std::move(req), HttpService::Auth);
}

QCoro::Task<User> AuthClient::user()
{
    const Session current = co_await session();
    HttpRequest req = request("GET", QStringLiteral("/user"));
    req.setHeader("Authorization", "Bearer " + current.accessToken.toUtf8());
    const HttpResponse response = co_await http_.send(std::move(req), HttpService::Auth);
    const auto user = User::fromJson(SupabaseHttp::decodeJson(response.body).toObject());
    if (!user)
        throw Error(Error::Kind::Decoding, QStringLiteral("The user answer could not be read."));
    co_return *user;
}

void AuthClient::autoRefreshTick()
{
    if (!session_ || refreshing_ || !session_->expiresWithin(refreshMarginSeconds))
        return;
    [](AuthClient* self) -> QCoro::Task<void> {
        try {
            co_await self->refreshSession();
        } catch (const Error& error) {
            zlog(QStringLiteral("[SupabaseAuth] Session refresh failed: ") + error.description());
        }
    }(this);
}

} // namespace zered
