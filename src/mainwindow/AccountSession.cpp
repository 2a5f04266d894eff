#include "mainwindow/AccountSession.h"

#include "backend/PermissionRequestService.h"

namespace zered {

QCoro::Task<void> signOutStoppingRequests(AccountSession& session,
                                          PermissionRequestService& permissions)
{
    co_await permissions.stopListening();
    co_await session.signOut();
}

} // namespace zered
