#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace zered {

// Sign in with Apple as this system needs it: given the SHA-256 of a one-time nonce and the
// scopes, one authorization with Apple that yields the identity token. The token carries the
// hashed nonce; the caller keeps the raw one for the backend.
//
// authorize() throws zered::Error: Kind::Cancelled when the user cancelled (here, through
// cancel(), or a newer authorization took this one's place), any other kind when the
// authorization failed.
class AppleIdentityProvider
{
public:
    virtual ~AppleIdentityProvider() = default;

    virtual QCoro::Task<QString> authorize(QString hashedNonce, QStringList scopes) = 0;
    // Ends the authorization under way at once, as a cancel: whatever answers it later is not
    // taken. Nothing happens when none runs.
    virtual void cancel() = 0;
};

} // namespace zered
