#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

class QMainWindow;
class QWidget;

namespace zered {

class ChatViewModel;
class Settings;

// Runs the launch sequence once and answers reopen requests from a second launch.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(Settings& settings, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // A second launch (or a desktop launcher click) asks to reopen: with no visible window,
    // every window of the application comes forward, the floating panel included.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // Requests from another process through the single-instance channel.
    void handleInstanceMessage(const QByteArray& message);

    static void registerDefaults(Settings& settings, const QString& language);
    static void registerBundledFonts();

    // The application menu of a main window: "About Zered", then "Check for Updates…".
    static void addApplicationMenu(QMainWindow* window);

    static constexpr auto kHotKeyHintShownKey = "zered_hotkey_hint_shown";

private:
    // Until the sign-in screens exist, the launch follows the stored session for the history.
    QCoro::Task<void> followSessionForHistory();
    // Likewise the secure-data requests: listened to for the session's user, stopped when the
    // session ends.
    static QCoro::Task<void> followSessionForPermissions();
    // Until the signed-in screens exist, the launch runs their start-up for the stored session:
    // the main window's model gets the user and loads the conversation list.
    QCoro::Task<void> startMainWindowModel();

    void explainToggleCommand(const QString& reason);

    Settings& settings_;
    QPointer<QWidget> mainWindow_;
    QPointer<ChatViewModel> chatViewModel_;
};

} // namespace zered
