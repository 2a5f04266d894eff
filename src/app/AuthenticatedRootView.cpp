#include "app/AuthenticatedRootView.h"

#include "app/MainWindowPlaceholder.h"
#include "conversation/ChatViewModel.h"
#include "mainwindow/AuthViewModel.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zered {

AuthenticatedRootView::AuthenticatedRootView(AuthViewModel& authViewModel,
                                             const ChatViewModelFactory& makeChatViewModel,
                                             QWidget* parent)
    : QWidget(parent), authViewModel_(authViewModel)
{
    setObjectName(QStringLiteral("authenticatedRoot"));
    chatViewModel_ = makeChatViewModel ? makeChatViewModel(this) : new ChatViewModel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MainWindowPlaceholder([this] { performSignOut(); }, this));
}

AuthenticatedRootView::~AuthenticatedRootView() = default;

ChatViewModel& AuthenticatedRootView::chatViewModel() const
{
    return *chatViewModel_;
}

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
    if (userId) {
        // Its setter reloads the user's Vault documents in the background.
        chatViewModel_->setUserId(userId);
    }
    // With or without a user: without one, the conversations kept on this machine.
    co_await chatViewModel_->loadConversations();
    if (!self)
        co_return;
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
