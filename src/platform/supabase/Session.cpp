#include "platform/supabase/Session.h"

#include "platform/supabase/SupabaseJson.h"

namespace zered {

std::optional<User> User::fromJson(const QJsonObject& object)
{
    const auto id = SupabaseJson::uuid(object.value(QLatin1String("id")));
    if (!id)
        return std::nullopt;
    User user;
    user.id = *id;
    const QJsonValue email = object.value(QLatin1String("email"));
    if (email.isString() && !email.toString().isEmpty())
        user.email = email.toString();
    user.raw = object;
    return user;
}

std::optional<Session> Session::fromJson(const QJsonObject& object, const QDateTime& now)
{
    const QJsonValue access = object.value(QLatin1String("access_token"));
    const QJsonValue refresh = object.value(QLatin1String("refresh_token"));
    if (!access.isString() || access.toString().isEmpty() || !refresh.isString())
        return std::nullopt;
    const auto user = User::fromJson(object.value(QLatin1String("user")).toObject());
    if (!user)
        return std::nullopt;

    Session session;
    session.accessToken = access.toString();
    session.refreshToken = refresh.toString();
    const QJsonValue type = object.value(QLatin1String("token_type"));
    if (type.isString())
        session.tokenType = type.toString();
    session.expiresIn = qint64(object.value(QLatin1String("expires_in")).toDouble(3600));
    const QJsonValue expiresAt = object.value(QLatin1String("expires_at"));
    if (expiresAt.isDouble())
        session.expiresAt = QDateTime::fromSecsSinceEpoch(qint64(expiresAt.toDouble()), Qt::UTC);
    else
        session.expiresAt = now.toUTC().addSecs(session.expiresIn);
    session.user = *user;
    return session;
}

QJsonObject Session::toJson() const
{
    return QJsonObject{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("refresh_token"), refreshToken},
        {QStringLiteral("token_type"), tokenType},
        {QStringLiteral("expires_in"), double(expiresIn)},
        {QStringLiteral("expires_at"), double(expiresAt.toSecsSinceEpoch())},
        {QStringLiteral("user"),
         user.raw.isEmpty()
             ? QJsonObject{{QStringLiteral("id"), user.id.toString(QUuid::WithoutBraces)},
                           {QStringLiteral("email"), user.email.value_or(QString())}}
             : user.raw},
    };
}

bool Session::expiresWithin(qint64 seconds, const QDateTime& now) const
{
    return !expiresAt.isValid() || now.secsTo(expiresAt) <= seconds;
}

} // namespace zered
