#pragma once

#include "Context.h"
#include "LoginLimits.h"

namespace zered::localbackend {

// The local identity issuer at /identity/authorize, standing in for the web authorization of
// Sign in with Apple. Like a real provider it authenticates the person before it signs anything:
// each local identity (an e-mail address) has a password, set by its first use. The id tokens
// it signs are accepted only by this gateway's id-token grant, and go only to loopback addresses.
class Identity
{
public:
    explicit Identity(Context& context);

    Reply handle(const Request& request, const QString& path);

    static constexpr int kTokenSeconds = 600;

private:
    // The fields the page carries from the authorization request to its submission.
    struct Form
    {
        QString clientId;
        QString redirect;
        QString state;
        QString nonce;
        QString mode;          // response_mode: "form_post" or a query redirect
        QString email;
        QString password;
        bool cancel = false;   // the person pressed Cancel
    };
    static Form read(const Request& request);

    Reply page(const Form& form, int status, const QString& notice) const;
    // The page refusing the submission, or nothing once the person is authenticated.
    std::optional<Reply> authenticate(const Request& request, const Form& form);
    Reply issue(const Form& form) const;
    // Hands fields to the redirect address the way the request asked (form post or query),
    // with the state.
    Reply answer(const Form& form, const QList<std::pair<QString, QString>>& fields) const;

    Context& context_;
    LoginLimits limits_;
};

} // namespace zered::localbackend
