#include "platform/supabase/SupabaseClient.h"

#include "platform/secrets/SessionStore.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace zered {

namespace {
QUrl checkedUrl(QUrl url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        throw Error(Error::Kind::Config,
                    QStringLiteral("The backend URL is not an absolute http(s) URL."));
    return url;
}
} // namespace

SupabaseClient::SupabaseClient(QUrl projectUrl, QString anonKey,
                               std::unique_ptr<SessionStore> sessionStore, QObject* parent)
    : QObject(parent)
    , projectUrl_(checkedUrl(std::move(projectUrl)))
    , anonKey_(std::move(anonKey))
    , network_(std::make_unique<QNetworkAccessManager>())
    , http_(*network_)
    , sessionStore_(std::move(sessionStore))
    , auth_(std::make_unique<AuthClient>(projectUrl_, anonKey_, http_, *sessionStore_))
    , storage_(*this)
    , realtime_(std::make_unique<RealtimeClient>(projectUrl_, anonKey_))
    , functions_(*this)
{
    realtime_->setAccessTokenProvider([this]() { return auth_->accessToken(); });
    // A request refused with the session's token may mean the server has ended the session.
    http_.setOnUnauthorized(
        [this](const QByteArray& authorization) { auth_->tokenRefused(authorization); });
    connect(auth_.get(), &AuthClient::sessionChanged, this, [this]() {
        const auto& session = auth_->currentSession();
        realtime_->setAccessToken(session ? session->accessToken : QString());
    });
    // The stored session is read at start so the first screen knows who is signed in.
    auth_->restoreSession();
}

SupabaseClient::~SupabaseClient() = default;

QUrl SupabaseClient::url(const QString& path) const
{
    QUrl url = projectUrl_;
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path, QUrl::TolerantMode);
    url.setQuery(QString());
    return url;
}

QCoro::Task<HttpRequest> SupabaseClient::authorizedRequest(QByteArray method, QUrl url)
{
    HttpRequest req;
    req.method = std::move(method);
    req.url = std::move(url);
    req.setHeader("apikey", anonKey_.toUtf8());
    const std::optional<QString> token = co_await auth_->accessToken();
    if (token)
        req.setHeader("Authorization", "Bearer " + token->toUtf8());
    else if (!anonKey_.startsWith(QLatin1String("sb_")))
        req.setHeader("Authorization", "Bearer " + anonKey_.toUtf8());
    co_return req;
}

QCoro::Task<QJsonValue> SupabaseClient::rpc(QString function, QJsonObject params)
{
    HttpRequest req = co_await authorizedRequest(
        "POST", url(QStringLiteral("/rest/v1/rpc/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(function))));
    req.setHeader("Content-Type", "application/json");
    req.setHeader("Accept", "application/json");
    req.body = QJsonDocument(params).toJson(QJsonDocument::Compact);
    const HttpResponse response = co_await http_.send(std::move(req), HttpService::Rest);
    co_return SupabaseHttp::decodeJson(response.body);
}

} // namespace zered
