#pragma once

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>

namespace zered {

class AuthViewModel;
class ChatViewModel;

// Makes the main window's shared model (tests aim its services at a fake backend).
using ChatViewModelFactory = std::function<ChatViewModel*(QObject* parent)>;

// The signed-in route: the main window with the upload banner above it. When first shown it
// runs the signed-in start-up once: the user's id, the conversation list and the permission
// listener, then the floating panel comes forward.
class AuthenticatedRootView : public QWidget
{
    Q_OBJECT
public:
    // Without a factory, the model works with the process-wide services.
    explicit AuthenticatedRootView(AuthViewModel& authViewModel,
                                   const ChatViewModelFactory& makeChatViewModel = {},
                                   QWidget* parent = nullptr);
    ~AuthenticatedRootView() override;

    // Owned by this view: a sign-out discards it with the view.
    ChatViewModel& chatViewModel() const;

    bool userIdLoaded() const { return userIdLoaded_; }
    // Runs at most once per instance, however often the view is shown.
    QCoro::Task<void> loadCurrentUser();
    // The main window's sign-out.
    QCoro::Task<void> performSignOut();

Q_SIGNALS:
    void startUpFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AuthViewModel& authViewModel_;
    QPointer<ChatViewModel> chatViewModel_;
    bool userIdLoaded_ = false;
};

} // namespace zered
