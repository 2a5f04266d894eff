#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// The signed-in user as the auth service describes it.
struct User
{
    QUuid id;
    std::optional<QString> email;
    QJsonObject raw; // the whole user object (metadata, identities …)

    static std::optional<User> fromJson(const QJsonObject& object);
};

// A session of the auth service. Tokens are secrets: never log them.
struct Session
{
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    QDateTime expiresAt; // UTC
    User user;

    // Reads the token answer of the auth service or a stored session. "expires_at" wins; without
    // it the expiry is computed from "expires_in" and `now`.
    static std::optional<Session> fromJson(const QJsonObject& object,
                                           const QDateTime& now = QDateTime::currentDateTimeUtc());
    QJsonObject toJson() const;

    bool expiresWithin(qint64 seconds,
                       const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
};

// Sign-up answers a session, or only a user while the e-mail address awaits confirmation.
struct AuthResponse
{
    std::optional<Session> session;
    User user;
};

} // namespace zered
