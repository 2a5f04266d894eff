#include "Context.h"

#include "Jwt.h"

#include <QDir>
#include <QRegularExpression>

namespace zered::localbackend {

QString Authenticated::message() const
{
    switch (failure) {
    case AuthFailure::None:
        return {};
    case AuthFailure::MissingApiKey:
        return QStringLiteral("No API key found in request");
    case AuthFailure::BadApiKey:
        return QStringLiteral("Invalid API key");
    case AuthFailure::BadToken:
        return QStringLiteral("Invalid JWT");
    case AuthFailure::ExpiredToken:
        return QStringLiteral("JWT expired");
    }
    return {};
}

Authenticated Context::authenticateToken(const QByteArray& token) const
{
    Authenticated out;
    const auto verified = Jwt::verify(token, jwtSecret, now());
    if (!verified.claims) {
        out.failure = verified.failure == Jwt::Failure::Expired ? AuthFailure::ExpiredToken
                                                                : AuthFailure::BadToken;
        return out;
    }
    const QString role = verified.claims->value("role").toString();
    if (role != QLatin1String("anon") && role != QLatin1String("authenticated") &&
        role != QLatin1String("service_role")) {
        out.failure = AuthFailure::BadToken;
        return out;
    }
    out.caller = Caller{role, *verified.claims};
    return out;
}

Authenticated Context::authenticate(const Request& request, bool requireApiKey) const
{
    const QByteArray apikey = request.header("apikey");
    const QByteArray bearer = request.bearer();
    Authenticated key;
    if (!apikey.isEmpty()) {
        key = authenticateToken(apikey);
        // Only the project's own keys count as keys: a user's access token is not one.
        if (key.failure != AuthFailure::None || key.caller.role == QLatin1String("authenticated")) {
            key.failure = AuthFailure::BadApiKey;
            return key;
        }
    } else if (requireApiKey) {
        key.failure = AuthFailure::MissingApiKey;
        return key;
    }
    if (!bearer.isEmpty())
        return authenticateToken(bearer);
    if (apikey.isEmpty()) {
        key.failure = AuthFailure::MissingApiKey;
        return key;
    }
    return key;
}

QString Context::objectFile(const QString& bucket, const QString& name) const
{
    static const QRegularExpression segmentOk(QStringLiteral("^[A-Za-z0-9._ @()+,=-]+$"));
    if (!segmentOk.match(bucket).hasMatch() || bucket.startsWith(QLatin1Char('.')))
        return {};
    if (name.isEmpty() || name.size() > 1024)
        return {};
    for (const QString& segment : name.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
            !segmentOk.match(segment).hasMatch())
            return {};
    }
    return QDir(dataDir).filePath(QStringLiteral("storage/") + bucket + QLatin1Char('/') + name);
}

std::optional<DbError> Context::beginAs(const Caller& caller)
{
    const DbResult begin = api().exec("BEGIN");
    if (!begin.ok())
        return begin.error;
    const DbResult set = api().exec(
        "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
        {caller.role.toUtf8(), toJson(caller.claims)});
    if (!set.ok()) {
        api().exec("ROLLBACK");
        return set.error;
    }
    return std::nullopt;
}

std::optional<DbError> Context::finish(bool commit)
{
    // A deferred check or a lost connection shows only here: the write is not kept then.
    const DbResult end = api().exec(commit ? "COMMIT" : "ROLLBACK");
    return end.error;
}

QString isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace zered::localbackend
