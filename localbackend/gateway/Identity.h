#pragma once

#include "Context.h"
#include "LoginLimits.h"

namespace zered::localbackend {

// The local identity issuer at /identity/authorize, standing in for the web authorization of
// Sign in with Apple. Like a real provider it authenticates the person before it signs anything,
// and vouches only for addresses their owner has shown to read: each local identity (an e-mail
// address) has a password, chosen at its first use and bound once the link mailed to the address
// is followed and the same password entered on the page it opens (/identity/confirm). A claim
// by somebody else binds nothing and keeps nobody from claiming the address; the sign-in page
// answers a password that opens nothing alike for identities and other addresses. The id tokens
// it signs are accepted only by this gateway's id-token grant, and go only to loopback addresses.
class Identity
{
public:
    explicit Identity(Context& context);

    Reply handle(const Request& request, const QString& path);

    static constexpr int kTokenSeconds = 600;

    // The fields the page carries from the authorization request to its submission.
    struct Form
    {
        QString clientId;
        QString redirect;
        QString state;
        QString nonce;
        QString mode; // response_mode: "form_post" or a query redirect
        QString email;
        QString password;
        bool cancel = false; // the person pressed Cancel
    };
    // Reads the query of a GET, or the form-encoded body of a POST.
    static Form read(const Request& request);
    // The sign-in page with the form's fields (every one escaped) and a notice, if any.
    static Reply page(const Form& form, int status, const QString& notice);

private:
    // The page refusing the submission (or telling that a confirmation link was mailed), or
    // nothing once the person is authenticated.
    std::optional<Reply> authenticate(const Request& request, const Form& form);
    // Mails a link whose page binds the address to the password given, and binds nothing yet.
    Reply claim(const Form& form);
    // GET: the page asking for the claim's password; POST: binds the claim when it matches.
    Reply confirm(const Request& request);
    Reply issue(const Form& form) const;
    // Hands fields to the redirect address the way the request asked (form post or query),
    // with the state.
    Reply answer(const Form& form, const QList<std::pair<QString, QString>>& fields) const;

    Context& context_;
    LoginLimits limits_;
    // Claims mailed (each costs a bcrypt hash and a mail) and wrong passwords, per address and
    // password.
    LoginLimits claims_;
    // Passwords tried on a confirmation link, per link.
    LoginLimits confirms_;
};

} // namespace zered::localbackend
