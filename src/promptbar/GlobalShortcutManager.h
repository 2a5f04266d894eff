#pragma once

#include "platform/x11/HotKeyGrabber.h"

#include <QObject>
#include <QString>

namespace zered {

class WindowManager;

// Alt+Space, pressed anywhere, shows the floating panel when it is hidden and hides it when it
// is on screen. Where the shortcut cannot be grabbed, the program run with `--toggle` (bound to a
// desktop shortcut) reaches togglePanel() through the single-instance channel.
class GlobalShortcutManager : public QObject
{
    Q_OBJECT
public:
    GlobalShortcutManager(HotKeyGrabber& grabber, WindowManager& windowManager,
                          QObject* parent = nullptr);
    ~GlobalShortcutManager() override;

    static GlobalShortcutManager& shared();

    // Grabs the hot key once and says truthfully whether that worked. Returns the result.
    bool registerHotKey();
    bool isRegistered() const { return registered_; }
    // A grab was tried and refused (before any try: false), so Alt+Space does nothing.
    bool hasFailed() const { return failed_; }
    QString failureReason() const { return failureReason_; }
    // The same reason in the interface's language (French or English).
    QString failureReason(bool french) const;

    void togglePanel();

    // The command a desktop shortcut runs to toggle the bar: `program` (the running executable's
    // absolute path: nothing puts Zered on the PATH), or the launcher beside it when that is
    // zered-app, with `--toggle`, quoted for the shell-like command lines desktops read when the
    // path needs it.
    static QString toggleCommand(const QString& program);
    // What the user binds instead of Alt+Space: empty while the grab holds (or was never tried),
    // this program's toggleCommand() once it was refused.
    QString toggleCommandToTeach() const;

Q_SIGNALS:
    // The grab failed; the reason is in words a user can act on.
    void registrationFailed(const QString& reason);
    // togglePanel() is about to show or hide the bar.
    void panelToggled();

private:
    HotKeyGrabber& grabber_;
    WindowManager& windowManager_;
    bool registered_ = false;
    bool failed_ = false;
    bool connected_ = false;
    QString failureReason_;
    HotKeyGrabber::Failure failure_ = HotKeyGrabber::Failure::none;
    int xError_ = 0;
};

} // namespace zered
