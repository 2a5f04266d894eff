#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;
class QSessionManager;
class QWidget;

namespace zered {

class AuthViewModel;
class ContentView;
class Settings;

// Runs the launch sequence once and answers reopen requests from a second launch.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(Settings& settings, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // A second launch (or a desktop launcher click) asks to reopen: the main window comes to
    // the front, active, where it was, even when it was minimised or closed while the bar
    // showed; with no visible window, every window of the application comes forward, the
    // floating panel included.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // Requests from another process through the single-instance channel.
    void handleInstanceMessage(const QByteArray& message);

    // `zered --toggle` found no Zered running and started this one: the bar it asked for shows
    // once the stored session is checked and a user is signed in. A start that ends signed out
    // shows the sign-in screen alone; a toggle that comes meanwhile replaces the request.
    void showBarWhenSignedIn(AuthViewModel& auth);
    // The same over the main window's sign-in model (after applicationDidFinishLaunching()).
    void showBarWhenSignedIn();

    static void registerDefaults(Settings& settings, const QString& language);
    static void registerBundledFonts();

    // The application menu of a main window: "About Zered", "Check for Updates…", then
    // "Quit Zered" (Ctrl+Q), which runs `quit` (QCoreApplication::quit when empty) once the
    // user may go (quitAskingFirst).
    static void addApplicationMenu(QMainWindow* window, std::function<void()> quit = {});

    static constexpr auto kHotKeyHintShownKey = "zered_hotkey_hint_shown";

    // "Quit Zered": while an edit is not stored, asked first over `window` (save, discard or
    // cancel); the application quits only when the user goes on.
    static QCoro::Task<void> quitAskingFirst(QPointer<QWidget> window, std::function<void()> quit);
    // The desktop's session manager asks before the session ends.
    void commitData(QSessionManager& manager);

private:
    void explainToggleCommand(const QString& reason);
    void dropBarRequest();

    Settings& settings_;
    QPointer<QWidget> mainWindow_;
    QPointer<ContentView> contentView_;
    // Lives while a bar asked for by `--toggle` waits for the start: its connections go with it.
    QPointer<QObject> barRequest_;
};

} // namespace zered
