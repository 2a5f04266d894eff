#pragma once

#include "mainwindow/ChatView.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

namespace zered {

class AuthViewModel;
class ChatViewModel;
class PermissionRequestService;
class VaultUploadProgressBanner;
class VaultItemSaver;
class VaultUploadProgressService;

// What a signed-in root works with; tests aim both at a fake backend.
struct SignedInServices
{
    // Makes the root's main-window model; empty: a model on the process-wide services.
    std::function<ChatViewModel*(QObject* parent)> makeChatViewModel;
    // Null: PermissionRequestService::shared().
    PermissionRequestService* permissions = nullptr;
    // What the main window works with (its permission service is the one above).
    ChatViewServices mainWindow;
    // Makes the onboarding screen for a user; empty: the onboarding on the process-wide services.
    std::function<QWidget*(QUuid userId, std::function<void()> onComplete, QWidget* parent)>
        makeOnboarding;
    // Null: VaultUploadProgressService::shared().
    VaultUploadProgressService* uploadProgress = nullptr;
    // Whose failed imports the banner offers to try again. Null: the banner offers none (the
    // running app's window is given the process-wide saver).
    VaultItemSaver* saver = nullptr;
};

// The signed-in route: the main window with the upload banner above it. When first shown it
// runs the signed-in start-up once: the user's id and the permission listener, then the floating
// panel comes forward while the conversation list loads.
class AuthenticatedRootView : public QWidget
{
    Q_OBJECT
public:
    explicit AuthenticatedRootView(AuthViewModel& authViewModel,
                                   const SignedInServices& services = {},
                                   QWidget* parent = nullptr);
    ~AuthenticatedRootView() override;

    // Owned by this view: a sign-out discards it with the view.
    ChatViewModel& chatViewModel() const;
    ChatView& chatView() const { return *chatView_; }
    bool userIdLoaded() const { return userIdLoaded_; }
    VaultUploadProgressBanner* uploadBanner() const { return uploadBanner_; }
    // Runs at most once per instance, however often the view is shown.
    QCoro::Task<void> loadCurrentUser();
    // The main window's sign-out: the permission listener stops before the backend is asked.
    QCoro::Task<void> performSignOut();

Q_SIGNALS:
    // The start-up has run to its end: the conversation list is loaded.
    void startUpFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The newest root while its user is signed in. A start-up that resumes after a sign-out,
    // or after a newer sign-in made another root, leaves the window alone.
    bool isCurrent() const;

    AuthViewModel& authViewModel_;
    PermissionRequestService& permissions_;
    QPointer<ChatViewModel> chatViewModel_;
    ChatView* chatView_ = nullptr;
    quint64 generation_;
    bool userIdLoaded_ = false;
    VaultUploadProgressBanner* uploadBanner_;
};

} // namespace zered
