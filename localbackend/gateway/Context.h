#pragma once

#include "Catalog.h"
#include "Db.h"
#include "Http.h"
#include "Scripts.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace zered::localbackend {

// Who is calling: the role the database will run as and the claims it will see.
struct Caller
{
    QString role; // "anon", "authenticated" or "service_role"
    QJsonObject claims;

    QString userId() const { return claims.value("sub").toString(); }
    bool isUser() const { return role == QLatin1String("authenticated") && !userId().isEmpty(); }
};

enum class AuthFailure { None, MissingApiKey, BadApiKey, BadToken, ExpiredToken };

struct Authenticated
{
    AuthFailure failure = AuthFailure::None;
    Caller caller;
    QString message() const;
};

// State shared by every protocol: the data folder, the signing secrets, the catalog and the
// connections. Handlers run on worker threads: what is here is read-only once the gateway
// listens, except the catalog (which guards itself) and the connections (one session per worker).
class Context
{
public:
    QString dataDir;
    QString baseUrl;           // http://127.0.0.1:<port>
    QByteArray jwtSecret;      // signs access tokens and the project keys
    QByteArray identitySecret; // signs the local identity issuer's id tokens
    QString promptToken;       // path tokens of the two webhooks
    QString treeToken;
    QByteArray anonKey;
    QByteArray serviceKey;
    Catalog catalog;
    Scripts scripts;               // replies scripted through /admin/
    std::optional<qint64> maxRows; // the most rows a table read answers (none: no cap)

    // The connections of the calling worker (see DbPool::Scope). admin is the superuser (auth
    // tables, catalog, the workflow's own writes); api logs in as "authenticator" and switches
    // to the caller's role for each request.
    static Db& admin() { return DbPool::admin(); }
    static Db& api() { return DbPool::api(); }

    static qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

    // The "apikey" header must be one of the project's keys; a bearer token, when present,
    // decides the role, else the key does.
    Authenticated authenticate(const Request& request, bool requireApiKey = true) const;
    // A bare token (the realtime join's access_token, a bearer without apikey).
    Authenticated authenticateToken(const QByteArray& token) const;

    // Opens a transaction on the api connection as the caller: row security applies and
    // auth.uid() reads the caller's claims. Close it with finish().
    std::optional<DbError> beginAs(const Caller& caller);
    // The commit's error, when it failed: nothing was kept then.
    std::optional<DbError> finish(bool commit);

    // Where a stored object's bytes live; empty when the name is not a safe relative path.
    QString objectFile(const QString& bucket, const QString& name) const;
};

QString isoNow();

} // namespace zered::localbackend
