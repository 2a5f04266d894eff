#include "app/AuthenticatedRootView.h"

#include "app/MainWindowPlaceholder.h"
#include "mainwindow/AuthViewModel.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zered {

AuthenticatedRootView::AuthenticatedRootView(AuthViewModel& authViewModel, QWidget* parent)
    : QWidget(parent), authViewModel_(authViewModel)
{
    setObjectName(QStringLiteral("authenticatedRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MainWindowPlaceholder([this] { performSignOut(); }, this));
}

AuthenticatedRootView::~AuthenticatedRootView() = default;

void AuthenticatedRootView::showEvent(QShowEvent*)
{
    loadCurrentUser();
}

QCoro::Task<void> AuthenticatedRootView::loadCurrentUser()
{
    if (userIdLoaded_)
        co_return;
    // Set before anything is awaited: a second showing never starts a second run.
    userIdLoaded_ = true;
    QPointer<AuthenticatedRootView> self(this);
    const std::optional<QUuid> userId = co_await authViewModel_.currentUserId();
    if (!self)
        co_return;
    Q_UNUSED(userId);
    if (KeyablePanel* panel = WindowManager::shared().panel())
        panel->makeKeyAndOrderFront();
    Q_EMIT startUpFinished();
}

QCoro::Task<void> AuthenticatedRootView::performSignOut()
{
    // The model outlives this view, which the sign-out itself removes.
    AuthViewModel& model = authViewModel_;
    co_await model.signOut();
}

} // namespace zered
