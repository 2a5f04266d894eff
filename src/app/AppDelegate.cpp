#include "app/AppDelegate.h"

#include "app/ContentView.h"
#include "design/Fonts.h"
#include "design/WhenShown.h"
#include "design/ZeredStrings.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/UnsavedEditsDialog.h"
#include "platform/Settings.h"
#include "platform/update/UpdateService.h"
#include "platform/update/UpdaterController.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/WindowHints.h"
#include "promptbar/GlobalShortcutManager.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"
#include "vault/UnsavedEdits.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

namespace zered {

namespace {

// While `to` is shown, the keyboard given to `from` goes on to `to` (an alert of the window).
class KeyboardTakenBack final : public QObject, public QAbstractNativeEventFilter
{
public:
    KeyboardTakenBack(QWidget* from, QWidget* to)
        : QObject(to)
        , from_(from)
        , to_(to)
    {
        qApp->installNativeEventFilter(this);
    }
    ~KeyboardTakenBack() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (from_ && to_->isVisible() &&
            WindowHints::isFocusIn(eventType, message, from_->internalWinId()))
            QTimer::singleShot(0, to_, [to = to_] { X11ActiveWindow().activate(to->winId()); });
        return false;
    }

private:
    QPointer<QWidget> from_;
    QWidget* to_;
};

// Alt+Space reaches the focused window as a lone Alt press and release (the Space goes to the
// global grab). With the menu bar's Alt navigation, that arms the menu, and the next keys typed
// into the window open it and pick its entries.
class NoAltNavigationStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// On screen again where it was (a minimised window as it was before: maximised stays
// maximised), above the others and active.
void bringForward(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // A closed window would be placed anew by the window manager, as if it had never been on
    // screen, unless it says where it goes.
    if (window->isHidden() && window->windowHandle())
        window->setGeometry(window->geometry());
    // The window manager's "show desktop" keeps it out of sight whatever it is asked (openbox
    // lets no request to activate it end that): starting Zered again is asking to see it.
    if (!WindowHints::isViewable(window) && WindowHints::isShowingDesktop())
        WindowHints::stopShowingDesktop();
    window->show();
    window->raise();
    window->activateWindow();
}

QCoro::Task<bool> askAboutUnsavedEdits(QPointer<QWidget> window)
{
    // The question needs a window to be asked over: the main window, back on screen.
    if (window && UnsavedEdits::shared().any())
        bringForward(window);
    QCoro::Task<bool> asked = UnsavedEditsDialog::confirmLeaving(
        window, UnsavedEditsDialog::Leaving::Quit, UnsavedEdits::shared(),
        ZeredStrings::shared().isFrench());
    co_return co_await std::move(asked);
}

// Beside the application, never over it: the bar keeps taking keys while it is open. Asked for
// again, the one already open comes forward.
void showAbout(QWidget* window)
{
    static QPointer<QMessageBox> shown;
    if (!shown) {
        shown = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Zered"),
                                QStringLiteral("Zered %1\nThe desktop prompt assistant.")
                                    .arg(UpdateService::installedVersion()),
                                QMessageBox::Ok, window);
        shown->setObjectName(QStringLiteral("aboutZered"));
        shown->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
        shown->setWindowModality(Qt::NonModal);
        shown->setAttribute(Qt::WA_DeleteOnClose);
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
}

} // namespace

QCoro::Task<void> AppDelegate::quitAskingFirst(QPointer<QWidget> window, std::function<void()> quit)
{
    QCoro::Task<bool> asked = askAboutUnsavedEdits(window);
    if (!co_await std::move(asked))
        co_return;
    if (quit)
        quit();
    else
        QCoreApplication::quit();
}

void AppDelegate::commitData(QSessionManager& manager)
{
    UnsavedEdits& edits = UnsavedEdits::shared();
    if (!edits.any())
        return;
    // The desktop's session is ending (a log-out or a shut-down): asked when the session manager
    // lets us, else stored as Save would. Until the answer the session waits; a Cancel, or edits
    // that could not be stored, ask it to stop.
    bool goOn = false;
    if (manager.allowsInteraction()) {
        goOn = QCoro::waitFor(askAboutUnsavedEdits(mainWindow_));
        manager.release();
    } else {
        goOn = !QCoro::waitFor(edits.storeAll()).has_value();
    }
    if (!goOn)
        manager.cancel();
}

AppDelegate::AppDelegate(Settings& settings, QObject* parent)
    : QObject(parent)
    , settings_(settings)
{}

AppDelegate::~AppDelegate() = default;

void AppDelegate::registerDefaults(Settings& settings, const QString& language)
{
    settings.registerDefaults({
        {QLatin1String(SettingsKey::autoPaste), true},
        {QLatin1String(SettingsKey::soundEnabled), true},
        {QLatin1String(SettingsKey::language), language},
    });
}

void AppDelegate::registerBundledFonts()
{
    Fonts::registerBundledFonts();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // 1-2. Default language and registered defaults (stored values always win).
    registerDefaults(settings_, ZeredStrings::defaultLanguage());
    // 3. Fonts shipped with the application; a missing file is skipped.
    registerBundledFonts();
    // 4. Global hot key (Alt+Space). A failed grab does not stop the launch: the user is told
    //    once how to reach the bar through the program's `--toggle` instead.
    auto& shortcuts = GlobalShortcutManager::shared();
    const bool grabbed = shortcuts.registerHotKey();
    // 5. Floating panel, hidden: created when it is first shown, which most launches reach
    //    late or never.
    WindowManager::shared().setupPanelOnFirstShow();
    // 6. Software updates: creating the service starts the updater.
    UpdateService::shared();

    // The window scene: one main window showing the root view.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitData,
                     Qt::DirectConnection);

    auto* window = new QMainWindow();
    window->setWindowTitle(QStringLiteral("Zered"));
    contentView_ = new ContentView(window);
    window->setCentralWidget(contentView_);
    window->resize(1100, 720);
    mainWindow_ = window;
    addApplicationMenu(window);
    window->show();

    if (!grabbed)
        explainToggleCommand(shortcuts.failureReason(ZeredStrings::shared().isFrench()));
}

void AppDelegate::addApplicationMenu(QMainWindow* window, std::function<void()> quit)
{
    QMenuBar* bar = window->menuBar();
    if (!dynamic_cast<NoAltNavigationStyle*>(bar->style())) {
        auto* style = new NoAltNavigationStyle;
        style->setParent(bar);
        bar->setStyle(style);
    }
    const QString appName = QStringLiteral("Zered");
    QMenu* menu = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->menu() && action->text().remove(QLatin1Char('&')) == appName)
            menu = action->menu();
    }
    if (!menu) {
        menu = new QMenu(appName, bar);
        bar->insertMenu(bar->actions().value(0), menu);
    }

    QAction* about = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("About Zered"))
            about = action;
    }
    if (!about) {
        about = new QAction(QStringLiteral("About Zered"), menu);
        about->setMenuRole(QAction::AboutRole);
        QObject::connect(about, &QAction::triggered, window, [window] { showAbout(window); });
        menu->insertAction(menu->actions().value(0), about);
    }

    // Right after "About Zered"; enabled only while the updater can check.
    auto& updates = UpdateService::shared();
    auto* check = new QAction(QStringLiteral("Check for Updates…"), menu);
    check->setObjectName(QStringLiteral("checkForUpdatesAction"));
    check->setEnabled(updates.canCheckForUpdates());
    QObject::connect(&updates, &UpdateService::canCheckForUpdatesChanged, check,
                     &QAction::setEnabled);
    QObject::connect(check, &QAction::triggered, &updates,
                     [&updates] { updates.updaterController().checkForUpdates(); });
    const QList<QAction*> actions = menu->actions();
    const qsizetype aboutIndex = actions.indexOf(about);
    menu->insertAction(actions.value(aboutIndex + 1), check);

    // The desktop gives no application menu of its own to quit from, and closing the main window
    // keeps the bar alive: this is the way out.
    auto* quitAction = new QAction(QStringLiteral("Quit Zered"), menu);
    quitAction->setObjectName(QStringLiteral("quitAction"));
    quitAction->setMenuRole(QAction::QuitRole);
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction->setShortcutContext(Qt::ApplicationShortcut);
    // An edit not stored is asked about first.
    QObject::connect(
        quitAction, &QAction::triggered, qApp,
        [window = QPointer<QWidget>(window), quit] { quitAskingFirst(window, quit); },
        Qt::QueuedConnection);
    const QList<QAction*> after = menu->actions();
    menu->insertAction(after.value(after.indexOf(check) + 1), quitAction);
}

void AppDelegate::explainToggleCommand(const QString& reason)
{
    // Once per user: a desktop that owns Alt+Space will refuse the grab at every launch.
    if (settings_.boolValue(QLatin1String(kHotKeyHintShownKey)))
        return;
    settings_.setValue(QLatin1String(kHotKeyHintShownKey), true);

    const bool french = ZeredStrings::shared().isFrench();
    auto* box = new QMessageBox(mainWindow_);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Zered"));
    box->setText(french ? QStringLiteral("Le raccourci Alt+Espace n’a pas pu être enregistré.")
                        : QStringLiteral("The Alt+Space shortcut could not be registered."));
    // The program by its whole path: a shortcut runs it from anywhere, and nothing puts it on
    // the PATH. The command stays on one line, whatever the box's width, to be copied whole.
    const QString command =
        GlobalShortcutManager::toggleCommand(QCoreApplication::applicationFilePath());
    box->setInformativeText(
        (french ? QStringLiteral("<p>Raison : %1.</p><p>Pour ouvrir la barre Zered, associez un "
                                 "raccourci clavier de votre bureau à la commande :</p>")
                : QStringLiteral("<p>Reason: %1.</p><p>To open the Zered bar, bind a keyboard "
                                 "shortcut of your desktop to the command:</p>"))
            .arg(reason.toHtmlEscaped()) +
        QStringLiteral("<p style=\"white-space:pre\"><code>%1</code></p>")
            .arg(command.toHtmlEscaped()));
    box->setTextFormat(Qt::RichText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // An alert of the main window: while it is up the window hands it the keyboard whenever it
    // is given it. The window asks to be activated as it maps, and a window manager may grant
    // that after the box had the keyboard (xfwm4 does): the keys would go to the sign-in screen
    // behind the box, Return to its Login. (The bar, a window of its own, is not held.)
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("hotKeyHint"));
    box->show();
    // It is told once: it takes the keyboard, asked for as a pager asks once the box is on
    // screen (xfwm4 keeps a window shown right after another of the same program from it), and
    // again each time its window is given the keyboard: Qt hands it on as an application asks,
    // which a window manager that prevents focus stealing may refuse.
    onFirstExposed(box, [box] {
        box->raise();
        X11ActiveWindow().activate(box->winId());
    });
    if (mainWindow_)
        new KeyboardTakenBack(mainWindow_, box);
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows) {
        // What shows may be the bar alone, or the main window under another application's
        // windows: starting Zered again asks for the main window all the same.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(w))
                bringForward(w);
        }
        return true;
    }
    // The hidden panel is one of the windows brought back, even before its first show.
    WindowManager::shared().ensurePanel();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // By window type, not by flag bits: the bits of Qt::Popup are part of Qt::Tool, so a
        // flag test would leave the floating panel out.
        const Qt::WindowType type = w->windowType();
        if (!w->isWindow() || type == Qt::Popup || type == Qt::ToolTip)
            continue;
        // The panel comes forward as the hot key brings it: a bare show() would skip
        // remembering the window to paste back into, its hints and its focus.
        if (auto* panel = qobject_cast<KeyablePanel*>(w)) {
            panel->makeKeyAndOrderFront();
            continue;
        }
        bringForward(w);
    }
    return true;
}

void AppDelegate::handleInstanceMessage(const QByteArray& message)
{
    if (message == "reopen") {
        // A minimised window is mapped but not on screen: it counts as not shown, so that
        // starting Zered again brings it back.
        bool visible = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            visible = visible || (w->isWindow() && w->isVisible() && !w->isMinimized());
        applicationShouldHandleReopen(visible);
    } else if (message == "toggle") {
        // The desktop-shortcut path to the same toggle as Alt+Space.
        GlobalShortcutManager::shared().togglePanel();
    }
}

void AppDelegate::showBarWhenSignedIn()
{
    if (contentView_)
        showBarWhenSignedIn(contentView_->authViewModel());
}

void AppDelegate::showBarWhenSignedIn(AuthViewModel& auth)
{
    dropBarRequest();
    const auto answer = [this, &auth] {
        if (auth.isCheckingSession())
            return;
        const bool signedIn = auth.isAuthenticated();
        dropBarRequest();
        if (signedIn)
            GlobalShortcutManager::shared().togglePanel();
    };
    if (!auth.isCheckingSession()) {
        answer();
        return;
    }
    barRequest_ = new QObject(this);
    connect(&auth, &AuthViewModel::isCheckingSessionChanged, barRequest_, answer);
    // Alt+Space or another `--toggle` during the start is the user's latest word on the bar.
    connect(&GlobalShortcutManager::shared(), &GlobalShortcutManager::panelToggled, barRequest_,
            [this] { dropBarRequest(); });
}

void AppDelegate::dropBarRequest()
{
    delete barRequest_.data();
}

} // namespace zered
