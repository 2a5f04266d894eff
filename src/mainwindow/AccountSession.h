#pragma once

#include "platform/SignInTicket.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace zered {

class PermissionRequestService;

// What the main window and the account page ask of the sign-in model. The sign-in model answers
// it; tests pass a fake. None of the operations throws. What a page does with an answer it
// waited for, it does only while the sign-in it asked under holds (SignedInSession::holds()).
class AccountSession : public SignedInSession
{
public:
    virtual ~AccountSession() = default;

    // The signed-in user's e-mail; nothing without a session.
    virtual QCoro::Task<std::optional<QString>> currentUserEmail() = 0;
    // True when the reset e-mail was requested.
    virtual QCoro::Task<bool> resetPassword(QString email) = 0;
    virtual QCoro::Task<void> signOut() = 0;
    // True once the account and its data are gone and the user is signed out; false (with
    // errorMessage set) when nothing was deleted.
    virtual QCoro::Task<bool> deleteAccount() = 0;
    // The text of the last failure.
    virtual const std::optional<QString>& errorMessage() const = 0;
};

// The sign-out of the main window and the account page: the secure-data requests stop before
// the backend is told, so no request of the leaving user reaches the screen that follows. The
// sign-out does not wait for the realtime channel's leave. Touches only the two objects it is
// given, which must outlive it (the window that started it goes away with the sign-out).
QCoro::Task<void> signOutStoppingRequests(AccountSession& session,
                                          PermissionRequestService& permissions);
// The sign-out a user asks for: while an edit is not stored, the user is asked first over `over`
// (save, discard or cancel); signed out only when they go on.
QCoro::Task<void> signOutAskingFirst(QWidget* over, bool french, AccountSession& session,
                                     PermissionRequestService& permissions);

} // namespace zered
