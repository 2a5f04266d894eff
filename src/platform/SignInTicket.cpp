#include "platform/SignInTicket.h"

#include "platform/Log.h"

namespace zered {

namespace {
SignedInSession*& registered()
{
    static SignedInSession* session = nullptr;
    return session;
}
} // namespace

bool SignedInSession::holds(const SignInTicket& asked, const QString& where,
                            const QString& answer) const
{
    if (signInTicket() == asked)
        return true;
    zlog(QStringLiteral("[%1] %2 came after its user left: dropped").arg(where, answer));
    return false;
}

SignedInSession* SignedInSession::window()
{
    return registered();
}

void SignedInSession::setWindow(SignedInSession* session)
{
    registered() = session;
}

void SignedInSession::clearWindow(SignedInSession* session)
{
    if (registered() == session)
        registered() = nullptr;
}

SignInTicket signInNow()
{
    const SignedInSession* session = SignedInSession::window();
    return session ? session->signInTicket() : SignInTicket{};
}

bool stillSignedIn(const SignInTicket& asked, const QString& where, const QString& answer)
{
    const SignedInSession* session = SignedInSession::window();
    return !session || session->holds(asked, where, answer);
}

} // namespace zered
