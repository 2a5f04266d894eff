#pragma once

#include <QObject>
#include <QString>

namespace zered {

class ActiveWindow;
class ClipboardWriter;
class KeySender;
class Settings;
class SoundPlayer;
class WindowManager;

// Delivers a finished prompt: clipboard, a short sound, the "copied" toast for three seconds
// and, when the user allows it and synthetic input is available, Ctrl+V into the window the
// user was working in: for the bar, the application they were in before turning to it (never
// one of Zered's own windows), brought back to the front first.
class AutoPasteService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showCopiedToast READ showCopiedToast NOTIFY showCopiedToastChanged)
public:
    static constexpr int kToastMs = 3000;
    static constexpr int kPanelPasteDelayMs = 150;
    static constexpr int kPasteDelayMs = 500;
    // How long the paste waits for the user to let go of Alt/Ctrl/Shift before sending anyway.
    static constexpr int kModifierWaitMs = 2000;
    static constexpr int kModifierPollMs = 15;
    // How long the paste waits for the window it gave the focus back to to become active.
    static constexpr int kActivationWaitMs = 1000;

    AutoPasteService(Settings& settings, ClipboardWriter& clipboard, KeySender& keys,
                     ActiveWindow& activeWindow, SoundPlayer& sound, WindowManager* windowManager,
                     QObject* parent = nullptr);
    ~AutoPasteService() override;

    static AutoPasteService& shared();

    bool showCopiedToast() const { return showCopiedToast_; }

    // From the prompt bar: hides the floating panel before pasting and logs its decisions. When
    // no application to paste into is known (none was ever active, or it has closed since) it
    // only copies, leaves the panel on screen and says so.
    void copyAndPasteFromPanel(const QString& text);
    // From the main window: leaves the panel alone and logs nothing.
    void copyAndPaste(const QString& text);
    // From the onboarding's guided prompt, whose own window is usually the one in front: copies
    // as the bar does, but sends Ctrl+V only into another program's window in front, and leaves
    // the panel and the remembered window alone.
    void copyAndPasteFromOnboarding(const QString& text);
    void showToast();
    // Forgets what is still to come of the copies made so far: no paste, no toast (the one
    // shown goes). For a change of signed-in user: nothing of one user's prompt reaches the next.
    void dropPending();

    // Whether the X window is one of this process's top-level windows.
    static bool isOwnWindow(quint64 window);

Q_SIGNALS:
    void showCopiedToastChanged(bool shown);

private:
    void copy(const QString& text);
    void playCopySound();
    void setShowCopiedToast(bool shown);
    // Which window a paste may go to.
    enum class PasteTarget { Any, OutsideZered };
    struct PendingPaste
    {
        // The dropPending() round it belongs to.
        quint64 round = 0;
        // The window to give the focus back to first; 0: wherever the focus is.
        quint64 returnTo = 0;
        PasteTarget target = PasteTarget::Any;
        int waitedForKeysMs = 0;
        bool activated = false;
        int waitedForWindowMs = 0;
    };
    // Waits for the modifiers to be released, gives the focus back to `focusTarget` (when not
    // 0) and sends Ctrl+V.
    void simulatePaste(quint64 focusTarget);
    void continuePaste(PendingPaste paste);
    void continuePasteLater(const PendingPaste& paste);
    // Logs and answers false when the settings or the platform rule a paste out.
    bool pasteAllowed();

    Settings& settings_;
    ClipboardWriter& clipboard_;
    KeySender& keys_;
    ActiveWindow& activeWindow_;
    SoundPlayer& sound_;
    WindowManager* windowManager_;
    bool showCopiedToast_ = false;
    // Bumped by dropPending(): a paste or toast scheduled in an earlier round does not come.
    quint64 round_ = 0;
};

} // namespace zered
