#pragma once

#include <QWidget>
#include <QCoro/QCoroTask>

namespace zered {

class AuthViewModel;

// The signed-in route: the main window with the upload banner above it. When first shown it
// runs the signed-in start-up once: the user's id, the conversation list and the permission
// listener, then the floating panel comes forward.
class AuthenticatedRootView : public QWidget
{
    Q_OBJECT
public:
    explicit AuthenticatedRootView(AuthViewModel& authViewModel, QWidget* parent = nullptr);
    ~AuthenticatedRootView() override;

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
    bool userIdLoaded_ = false;
};

} // namespace zered
