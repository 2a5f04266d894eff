#pragma once

#include "Db.h"
#include "Http.h"
#include "Scripts.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <memory>

namespace zered::localbackend {

// Who is calling: the role the database will run as and the claims it will see.
struct Caller
{
    QString role;          // "anon", "authenticated" or "service_role"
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

// State shared by every protocol: the data folder, the signing secrets and the connections.
class Context
{
public:
    QString dataDir;
    QString baseUrl;                 // http://127.0.0.1:<port>
    QByteArray jwtSecret;            // signs access tokens and the project keys
    QByteArray identitySecret;       // signs the local identity issuer's id tokens
    QString promptToken;             // path tokens of the two webhooks
    QString treeToken;
    QByteArray anonKey;
    QByteArray serviceKey;
    std::unique_ptr<Db> admin;       // superuser: auth tables, catalog, the workflow's own writes
    std::unique_ptr<Db> api;         // "authenticator": switches to the caller's role per request
    Scripts scripts;                 // replies scripted through /admin/

    static qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

    // The "apikey" header must be one of the project's keys; a bearer token, when present,
    // decides the role, else the key does.
    Authenticated authenticate(const Request& request, bool requireApiKey = true) const;
    // A bare token (the realtime join's access_token, a bearer without apikey).
    Authenticated authenticateToken(const QByteArray& token) const;

    // Opens a transaction on the api connection as the caller: row security applies and
    // auth.uid() reads the caller's claims. Close it with finish().
    std::optional<DbError> beginAs(const Caller& caller);
    void finish(bool commit);

    // Where a stored object's bytes live; empty when the name is not a safe relative path.
    QString objectFile(const QString& bucket, const QString& name) const;
};

QString isoNow();

} // namespace zered::localbackend
