#include "app/AuthenticatedRootView.h"

#include "backend/PermissionRequestService.h"
#include "conversation/ChatViewModel.h"
#include "design/ZeredStrings.h"
#include "mainwindow/AccountSession.h"
#include "mainwindow/AuthViewModel.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/WindowManager.h"
#include "vault/VaultItemSaver.h"
#include "vault/VaultUploadProgressBanner.h"

#include <QVBoxLayout>

namespace zered {

namespace {
quint64& newestGeneration()
{
    static quint64 generation = 0;
    return generation;
}
} // namespace

AuthenticatedRootView::AuthenticatedRootView(AuthViewModel& authViewModel,
                                             const SignedInServices& services, QWidget* parent)
    : QWidget(parent)
    , authViewModel_(authViewModel)
    , permissions_(services.permissions ? *services.permissions
                                        : PermissionRequestService::shared())
    , generation_(++newestGeneration())
{
    setObjectName(QStringLiteral("authenticatedRoot"));
    if (services.makeChatViewModel) {
        chatViewModel_ = services.makeChatViewModel(this);
    } else {
        chatViewModel_ = new ChatViewModel(this);
        // The chat engine's replies are copied and pasted as the bar's prompts are.
        chatViewModel_->setCopyReply(
            [](const QString& text) { AutoPasteService::shared().copyAndPaste(text); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ChatViewServices mainWindow = services.mainWindow;
    mainWindow.permissions = &permissions_;
    chatView_ = new ChatView(*chatViewModel_, authViewModel_, ChatTab::dashboard, SidebarPage::none,
                             mainWindow, this);
    layout->addWidget(chatView_);
    // Over everything in the window, at the top centre.
    uploadBanner_ = new VaultUploadProgressBanner(services.uploadProgress, this);
    // A failed import's "Try again" opens the add-to-Vault sheet again, filled in.
    // Only a saver the window is given: one taken from the process here would reach for the
    // process-wide backend from a window given models of its own.
    if (VaultItemSaver* saver = services.saver) {
        uploadBanner_->offerTryAgain(*saver);
        connect(saver, &VaultItemSaver::tryAgainAsked, this, [this] {
            chatViewModel_->setPreferredVaultCategory(std::nullopt);
            chatViewModel_->setIsShowingAddVaultItem(true);
        });
    }
    // A session the server ended takes the user out with no sign-out of theirs, which would
    // have stopped the listener first.
    connect(&authViewModel_, &AuthViewModel::isAuthenticatedChanged, this, [this](bool signedIn) {
        if (!signedIn && userIdLoaded_ && generation_ == newestGeneration())
            permissions_.stopListening();
    });
}

AuthenticatedRootView::~AuthenticatedRootView() = default;

ChatViewModel& AuthenticatedRootView::chatViewModel() const
{
    return *chatViewModel_;
}

bool AuthenticatedRootView::isCurrent() const
{
    return generation_ == newestGeneration() && authViewModel_.isAuthenticated();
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
    const quint64 generation = generation_;
    PermissionRequestService& permissions = permissions_;
    AuthViewModel& auth = authViewModel_;
    const SignInTicket asked = auth.signInTicket();
    const auto current = [&self, &auth, &asked] {
        return self && self->isCurrent() &&
               auth.holds(asked, QStringLiteral("AuthenticatedRootView"),
                          QStringLiteral("The signed-in start-up"));
    };
    if (!current())
        co_return;
    // The bar first: it needs nothing of the network, and a session's refresh or a realtime
    // server slow to let the listener join would keep it away (and bring it, seconds later,
    // into whatever the user has turned to).
    WindowManager::shared().bringPanelForwardAtStart();

    const std::optional<QUuid> userId = co_await auth.currentUserId();
    if (!current())
        co_return;
    if (userId) {
        // Its setter reloads the user's Vault documents in the background.
        chatViewModel_->setUserId(userId);
        co_await permissions.startListening(*userId);
        if (!current()) {
            // Signed out meanwhile: nobody else will stop the listener this run started. (A
            // newer root has started its own, which is not ours to stop.)
            if (generation == newestGeneration())
                co_await permissions.stopListening();
            co_return;
        }
    }
    // With or without a user: without one, the conversations kept on this machine.
    co_await chatViewModel_->loadConversations();
    if (!current())
        co_return;
    Q_EMIT startUpFinished();
}

QCoro::Task<void> AuthenticatedRootView::performSignOut()
{
    co_await signOutAskingFirst(this, ZeredStrings::shared().isFrench(), authViewModel_,
                                permissions_);
}

} // namespace zered
