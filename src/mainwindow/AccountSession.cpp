#include "mainwindow/AccountSession.h"

#include "backend/PermissionRequestService.h"
#include "mainwindow/UnsavedEditsDialog.h"
#include "vault/UnsavedEdits.h"

namespace zered {

QCoro::Task<void> signOutStoppingRequests(AccountSession& session,
                                          PermissionRequestService& permissions)
{
    // The service forgets the user and the shown request at once; the channel's leave needs no
    // session and goes on in the background, so a realtime peer that stopped answering (a
    // half-open socket after sleep) cannot hold the window signed in until the leave times out.
    permissions.stopListening();
    co_await session.signOut();
}

QCoro::Task<void> signOutAskingFirst(QWidget* over, bool french, AccountSession& session,
                                     PermissionRequestService& permissions)
{
    QCoro::Task<bool> asked = UnsavedEditsDialog::confirmLeaving(
        over, UnsavedEditsDialog::Leaving::SignOut, UnsavedEdits::shared(), french);
    if (!co_await std::move(asked))
        co_return;
    co_await signOutStoppingRequests(session, permissions);
}

} // namespace zered
