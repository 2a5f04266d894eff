#include "promptbar/GlobalShortcutManager.h"

#include "platform/Log.h"
#include "platform/x11/KeyboardHold.h"
#include "platform/x11/X11HotKeyGrabber.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zered {

GlobalShortcutManager::GlobalShortcutManager(HotKeyGrabber& grabber, WindowManager& windowManager,
                                             QObject* parent)
    : QObject(parent)
    , grabber_(grabber)
    , windowManager_(windowManager)
{}

GlobalShortcutManager::~GlobalShortcutManager() = default;

GlobalShortcutManager& GlobalShortcutManager::shared()
{
    static auto* grabber = new X11HotKeyGrabber;
    static auto* instance = new GlobalShortcutManager(*grabber, WindowManager::shared());
    return *instance;
}

bool GlobalShortcutManager::registerHotKey()
{
    if (!connected_) {
        // The grabber already hands each press to a later turn of the event loop.
        connect(&grabber_, &HotKeyGrabber::activated, this, &GlobalShortcutManager::togglePanel);
        connected_ = true;
    }
    const HotKeyGrabber::Result result = grabber_.grab();
    registered_ = result.ok;
    failed_ = !result.ok;
    failureReason_ = result.reason;
    failure_ = result.failure;
    xError_ = result.xError;
    if (result.ok) {
        zlog(QStringLiteral("✅ Registered Alt + Space global shortcut"));
    } else {
        zlog(QStringLiteral("❌ Could not register Alt + Space global shortcut: %1. "
                            "Bind a desktop shortcut to `%2` instead.")
                 .arg(result.reason, toggleCommand(QCoreApplication::applicationFilePath())));
        Q_EMIT registrationFailed(result.reason);
    }
    return result.ok;
}

QString GlobalShortcutManager::toggleCommand(const QString& program)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    // The application runs as zered-app, started by the `zered` launcher beside it, which hands
    // a toggle to the running Zered without loading the application: the shortcut names that.
    QString bound = program;
    const QFileInfo running(program);
    if (running.fileName() == QLatin1String("zered-app")) {
        const QString launcher = running.dir().filePath(QStringLiteral("zered"));
        if (QFileInfo(launcher).isExecutable())
            bound = launcher;
    }
    QString quoted = bound;
    if (!plain.match(bound).hasMatch())
        quoted = QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
                 QLatin1Char('\'');
    return quoted + QStringLiteral(" --toggle");
}

QString GlobalShortcutManager::toggleCommandToTeach() const
{
    return failed_ ? toggleCommand(QCoreApplication::applicationFilePath()) : QString();
}

QString GlobalShortcutManager::failureReason(bool french) const
{
    if (!french)
        return failureReason_;
    switch (failure_) {
    case HotKeyGrabber::Failure::noDisplay:
        return QStringLiteral("aucun affichage X11 (Wayland ou pas de session de bureau)");
    case HotKeyGrabber::Failure::noSpaceKey:
        return QStringLiteral("la disposition du clavier n’a pas de touche Espace");
    case HotKeyGrabber::Failure::taken:
        return QStringLiteral("Alt+Espace est déjà pris par un autre programme ou par le bureau");
    case HotKeyGrabber::Failure::refused:
        return QStringLiteral("le serveur X a refusé la capture (erreur %1)").arg(xError_);
    case HotKeyGrabber::Failure::none:
        break;
    }
    return failureReason_;
}

void GlobalShortcutManager::togglePanel()
{
    Q_EMIT panelToggled();
    KeyablePanel* panel = windowManager_.panel();
    // By what the user sees: a bar the window manager keeps on another desktop or minimised is
    // shown here.
    if (panel && panel->isOnScreen()) {
        panel->orderOut();
        return;
    }
    // The first show builds the bar, which takes a moment: what is typed meanwhile is its too.
    if (!panel)
        KeyboardHold::shared().begin();
    panel = windowManager_.ensurePanel();
    if (!panel) {
        KeyboardHold::shared().end();
        return;
    }
    panel->makeKeyAndOrderFront();
}

} // namespace zered
