#pragma once

#include "Context.h"
#include "LoginLimits.h"

namespace zered::localbackend {

// The GoTrue subset at /auth/v1. Its id-token grant accepts the tokens of the local identity
// issuer (Identity) and links an identity to an account by issuer and subject only.
class Auth
{
public:
    explicit Auth(Context& context);

    Reply handle(const Request& request, const QString& path);

    static constexpr int kAccessTokenSeconds = 3600;
    static constexpr int kMinPasswordLength = 6;
    // bcrypt reads no further: a longer password would be cut without a word.
    static constexpr int kMaxPasswordBytes = 72;

    // The refusal of a password unfit to store (too short, too long, or holding a NUL), in the
    // hosted service's error shape; nothing when it may be stored.
    static std::optional<Reply> checkNewPassword(const QString& password);
    static Reply error(int status, const QString& code, const QString& message,
                       const QString& kind = QStringLiteral("invalid_request"));
    static Reply dbFailure(const DbError& e);
    static QString normalizedEmail(const QString& email);
    static bool validEmail(const QString& email);
    // Only loopback addresses may receive tokens: nothing is ever handed to another host.
    static bool loopbackRedirect(const QString& url);
    // A mail "sent" to the data folder's mail/ (kind names the file: recovery, confirmation).
    static void writeMail(const QString& dataDir, const QString& to, const QString& kind,
                          const QString& subject, const QString& text);

private:
    Reply signUp(const Request& request);
    Reply token(const Request& request);
    Reply passwordGrant(const Request& request, const QJsonObject& body);
    Reply refreshGrant(const QJsonObject& body);
    Reply idTokenGrant(const QJsonObject& body);
    Reply logout(const Request& request);
    Reply recover(const Request& request);
    Reply verify(const Request& request);
    Reply user(const Request& request);
    Reply updateUser(const Request& request);

    // A new session (or the next token of an existing one) for the user.
    Reply session(const QString& userId, const QString& sessionId, const QString& method);
    std::optional<QJsonObject> userJson(const QString& userId);
    // The caller's claims when the bearer is a valid user token whose session still exists.
    std::optional<QJsonObject> liveSession(const Request& request);

    Context& context_;
    LoginLimits limits_;
};

} // namespace zered::localbackend
