#pragma once

#include "Context.h"

namespace zered::localbackend {

// The GoTrue subset at /auth/v1, and the local identity issuer at /identity that stands in for
// Sign in with Apple: it signs id tokens that only the id-token grant of this gateway accepts.
class Auth
{
public:
    explicit Auth(Context& context) : context_(context) {}

    Reply handle(const Request& request, const QString& path);
    Reply identity(const Request& request, const QString& path);

    static constexpr int kAccessTokenSeconds = 3600;

private:
    Reply signUp(const Request& request);
    Reply token(const Request& request);
    Reply passwordGrant(const QJsonObject& body);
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
};

} // namespace zered::localbackend
