#include "promptbar/AutoPasteService.h"

#include "platform/Log.h"
#include "platform/NamedTimer.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/ClipboardWriter.h"
#include "platform/x11/KeySender.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/OutsideWindowTracker.h"
#include "promptbar/WindowManager.h"

#include <QTimer>

namespace zered {

namespace {
void logTargetClosed()
{
    zlog(
        QStringLiteral("[AutoPasteService] L'app précédente a été fermée → clipboard uniquement."));
}

void logNoTargetKnown()
{
    zlog(QStringLiteral("[AutoPasteService] Aucune autre app connue où coller → clipboard "
                        "uniquement."));
}
} // namespace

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
    // Where the user was before the bar, however long ago they turned to it. Without it, Ctrl+V
    // would land wherever the focus goes when the bar hides: often Zered's own window.
    const quint64 focusTarget = windowManager_ ? windowManager_->lastOutsideWindow() : 0;
    if (focusTarget == 0) {
        logNoTargetKnown();
        return;
    }
    if (!activeWindow_.isOpen(focusTarget)) {
        logTargetClosed();
        return;
    }
    if (KeyablePanel* panel = windowManager_->panel())
        panel->orderOut();
    QTimer::singleShot(kPanelPasteDelayMs, this, [this, focusTarget, round = round_] {
        if (round == round_)
            simulatePaste(focusTarget);
    });
}

void AutoPasteService::copyAndPaste(const QString& text)
{
    copy(text);
    if (!settings_.boolValue(QLatin1String(SettingsKey::autoPaste)) || !keys_.isAvailable())
        return;
    // The main window is in front: the paste goes wherever the focus is, nothing to restore.
    QTimer::singleShot(kPasteDelayMs, this, [this, round = round_] {
        if (round == round_)
            simulatePaste(0);
    });
}

void AutoPasteService::copyAndPasteFromOnboarding(const QString& text)
{
    copy(text);
    if (!pasteAllowed())
        return;
    PendingPaste paste;
    paste.round = round_;
    paste.target = PasteTarget::OutsideZered;
    continuePaste(paste);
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
    return OutsideWindowTracker::isOwnWindow(window);
}

void AutoPasteService::dropPending()
{
    ++round_;
    setShowCopiedToast(false);
}

void AutoPasteService::showToast()
{
    // Raised on a later turn of the event loop; each rise has its own fall, never cancelled.
    QTimer::singleShot(0, this, [this, round = round_] {
        if (round != round_)
            return;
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
    PendingPaste paste;
    paste.round = round_;
    paste.returnTo = focusTarget;
    continuePaste(paste);
}

void AutoPasteService::continuePasteLater(const PendingPaste& paste)
{
    QTimer::singleShot(kModifierPollMs, this, [this, paste] { continuePaste(paste); });
}

void AutoPasteService::continuePaste(PendingPaste paste)
{
    if (paste.round != round_)
        return;
    // The user may still hold Alt (of Alt+Space) or Ctrl: the synthetic Ctrl+V would combine
    // with them. Wait for the keys to come up, but not for ever.
    if (!paste.activated && keys_.modifiersHeld() && paste.waitedForKeysMs < kModifierWaitMs) {
        paste.waitedForKeysMs += kModifierPollMs;
        continuePasteLater(paste);
        return;
    }
    if (paste.returnTo != 0) {
        if (!paste.activated) {
            // It may have closed while the keys came up.
            if (!activeWindow_.isOpen(paste.returnTo)) {
                logTargetClosed();
                return;
            }
            activeWindow_.activate(paste.returnTo);
            paste.activated = true;
        }
        // A window on another desktop or minimised comes back a moment later; until it has,
        // the keys would go to whatever the focus fell to when the bar hid.
        if (activeWindow_.current() != paste.returnTo) {
            if (paste.waitedForWindowMs < kActivationWaitMs) {
                paste.waitedForWindowMs += kModifierPollMs;
                continuePasteLater(paste);
                return;
            }
            zlog(QStringLiteral("[AutoPasteService] L'app précédente n'est pas revenue au "
                                "premier plan → clipboard uniquement."));
            return;
        }
    }
    // Decided at the last moment: the user may have switched windows while the keys came up.
    // An unknown window may be ours as well.
    if (paste.target == PasteTarget::OutsideZered) {
        const quint64 front = activeWindow_.current();
        if (front == 0 || isOwnWindow(front)) {
            logNoTargetKnown();
            return;
        }
    }
    if (!keys_.sendPaste())
        return;
    zlog(QStringLiteral("[AutoPasteService] ✅ Ctrl+V simulé dans l'app active"));
}

} // namespace zered
