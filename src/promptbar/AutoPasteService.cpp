#include "promptbar/AutoPasteService.h"

#include "platform/Log.h"
#include "platform/NamedTimer.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/ClipboardWriter.h"
#include "platform/x11/KeySender.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace zered {

AutoPasteService::AutoPasteService(Settings& settings, ClipboardWriter& clipboard, KeySender& keys,
                                   ActiveWindow& activeWindow, SoundPlayer& sound,
                                   WindowManager* windowManager, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , clipboard_(clipboard)
    , keys_(keys)
    , activeWindow_(activeWindow)
    , sound_(sound)
    , windowManager_(windowManager)
{}

AutoPasteService::~AutoPasteService() = default;

AutoPasteService& AutoPasteService::shared()
{
    static auto* clipboard = new QtClipboardWriter;
    static auto* keys = new XTestKeySender;
    static auto* active = new X11ActiveWindow;
    static auto* instance =
        new AutoPasteService(Settings::shared(), *clipboard, *keys, *active,
                             SystemSoundPlayer::shared(), &WindowManager::shared());
    return *instance;
}

void AutoPasteService::copy(const QString& text)
{
    clipboard_.setText(text);
    playCopySound();
    showToast();
}

void AutoPasteService::copyAndPasteFromPanel(const QString& text)
{
    copy(text);
    if (!pasteAllowed())
        return;
    quint64 focusTarget = 0;
    if (KeyablePanel* panel = windowManager_ ? windowManager_->panel() : nullptr) {
        focusTarget = panel->windowActiveBeforeShow();
        panel->orderOut();
    }
    QTimer::singleShot(kPanelPasteDelayMs, this,
                       [this, focusTarget] { simulatePaste(focusTarget); });
}

void AutoPasteService::copyAndPaste(const QString& text)
{
    copy(text);
    if (!settings_.boolValue(QLatin1String(SettingsKey::autoPaste)) || !keys_.isAvailable())
        return;
    // The main window is in front: the paste goes wherever the focus is, nothing to restore.
    QTimer::singleShot(kPasteDelayMs, this, [this] { simulatePaste(0); });
}

void AutoPasteService::copyAndPasteFromOnboarding(const QString& text)
{
    copy(text);
    if (!pasteAllowed())
        return;
    pasteWhenModifiersReleased(0, 0, PasteTarget::OutsideZered);
}

bool AutoPasteService::pasteAllowed()
{
    if (!settings_.boolValue(QLatin1String(SettingsKey::autoPaste))) {
        zlog(QStringLiteral("[AutoPasteService] Auto-paste désactivé → clipboard uniquement."));
        return false;
    }
    if (!keys_.isAvailable()) {
        zlog(QStringLiteral("[AutoPasteService] Accessibility non accordée → Ctrl+V manuel."));
        return false;
    }
    return true;
}

bool AutoPasteService::isOwnWindow(quint64 window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    // Only windows that exist on the display: asking the others for an id would create them.
    return std::any_of(windows.cbegin(), windows.cend(),
                       [window](QWindow* w) { return w->handle() && w->winId() == window; });
}

void AutoPasteService::showToast()
{
    // Raised on a later turn of the event loop; each rise has its own fall, never cancelled.
    QTimer::singleShot(0, this, [this] {
        setShowCopiedToast(true);
        runOnceAfter(this, QStringLiteral("copiedToastHide"), std::chrono::milliseconds(kToastMs),
                     [this] { setShowCopiedToast(false); });
    });
}

void AutoPasteService::setShowCopiedToast(bool shown)
{
    if (showCopiedToast_ == shown)
        return;
    showCopiedToast_ = shown;
    Q_EMIT showCopiedToastChanged(shown);
}

void AutoPasteService::playCopySound()
{
    if (settings_.boolValue(QLatin1String(SettingsKey::soundEnabled)))
        sound_.play(QStringLiteral("Blow"));
}

void AutoPasteService::simulatePaste(quint64 focusTarget)
{
    pasteWhenModifiersReleased(focusTarget, 0);
}

void AutoPasteService::pasteWhenModifiersReleased(quint64 focusTarget, int waitedMs,
                                                  PasteTarget target)
{
    // The user may still hold Alt (of Alt+Space) or Ctrl: the synthetic Ctrl+V would combine
    // with them. Wait for the keys to come up, but not for ever.
    if (keys_.modifiersHeld() && waitedMs < kModifierWaitMs) {
        QTimer::singleShot(kModifierPollMs, this, [this, focusTarget, waitedMs, target] {
            pasteWhenModifiersReleased(focusTarget, waitedMs + kModifierPollMs, target);
        });
        return;
    }
    if (focusTarget != 0)
        activeWindow_.activate(focusTarget);
    // Decided at the last moment: the user may have switched windows while the keys came up.
    // An unknown window may be ours as well.
    if (target == PasteTarget::OutsideZered) {
        const quint64 front = activeWindow_.current();
        if (front == 0 || isOwnWindow(front))
            return;
    }
    if (!keys_.sendPaste())
        return;
    zlog(QStringLiteral("[AutoPasteService] ✅ Ctrl+V simulé dans l'app active"));
}

} // namespace zered
