#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// Who an awaited answer was asked for: the user (none while signed out) and which of the
// window's sign-ins (signing out and in again, even as the same user, is another one).
struct SignInTicket
{
    std::optional<QUuid> user;
    quint64 signIn = 0;
    bool operator==(const SignInTicket&) const = default;
};

// Who is signed in now. An answer that comes back after its user left (signed out, or another
// user signed in) must not act on whoever is there now: it checks its ticket with holds().
class SignedInSession
{
public:
    virtual ~SignedInSession() = default;

    virtual SignInTicket signInTicket() const = 0;
    // Whether the sign-in `asked` was taken at still holds. When it does not, one line
    // "[<where>] <answer> came after its user left: dropped" says so; the caller then does
    // nothing more with the answer.
    bool holds(const SignInTicket& asked, const QString& where, const QString& answer) const;

    // The sign-in the window follows (its sign-in model), which the services' answers check
    // against; none while no window follows one (a part tested alone), and then every ticket
    // holds.
    static SignedInSession* window();
    // `session` must outlive its registration; clearWindow() ends it.
    static void setWindow(SignedInSession* session);
    static void clearWindow(SignedInSession* session);
};

// The window's sign-in now: the ticket an awaited answer carries.
SignInTicket signInNow();
// Whether an answer asked at `asked` may still act: the window's sign-in has not changed since
// (see SignedInSession::holds()).
bool stillSignedIn(const SignInTicket& asked, const QString& where, const QString& answer);

} // namespace zered
