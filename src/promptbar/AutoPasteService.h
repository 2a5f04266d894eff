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
// user was working in.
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

    AutoPasteService(Settings& settings, ClipboardWriter& clipboard, KeySender& keys,
                     ActiveWindow& activeWindow, SoundPlayer& sound, WindowManager* windowManager,
                     QObject* parent = nullptr);
    ~AutoPasteService() override;

    static AutoPasteService& shared();

    bool showCopiedToast() const { return showCopiedToast_; }

    // From the prompt bar: hides the floating panel before pasting and logs its decisions.
    void copyAndPasteFromPanel(const QString& text);
    // From the main window: leaves the panel alone and logs nothing.
    void copyAndPaste(const QString& text);
    // From the onboarding's guided prompt, whose own window is usually the one in front: copies
    // as the bar does, but sends Ctrl+V only into another program's window in front, and leaves
    // the panel and the remembered window alone.
    void copyAndPasteFromOnboarding(const QString& text);
    void showToast();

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
    // Waits for the modifiers to be released, gives the focus back to `focusTarget` (when not
    // 0) and sends Ctrl+V.
    void simulatePaste(quint64 focusTarget);
    void pasteWhenModifiersReleased(quint64 focusTarget, int waitedMs,
                                    PasteTarget target = PasteTarget::Any);
    // Logs and answers false when the settings or the platform rule a paste out.
    bool pasteAllowed();

    Settings& settings_;
    ClipboardWriter& clipboard_;
    KeySender& keys_;
    ActiveWindow& activeWindow_;
    SoundPlayer& sound_;
    WindowManager* windowManager_;
    bool showCopiedToast_ = false;
};

} // namespace zered
