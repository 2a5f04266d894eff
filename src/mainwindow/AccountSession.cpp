#include "mainwindow/AccountSession.h"

#include "backend/PermissionRequestService.h"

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

} // namespace zered
