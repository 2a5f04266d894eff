// The bar on a desktop with a window manager (the one ZERED_E2E_WM names; openbox by default) and
// several desktops, on an X server of its own: it stays on every desktop after each show, the hot
// key shows it wherever it is not seen (on another desktop, minimised, behind the window manager's
// "show desktop"), and the paste goes back to the application the user was in before turning to
// it, however long it has been up. What the user types right after the hot key reaches the bar,
// also while a busy window manager takes seconds to show it, and the keyboard is held only while
// the bar does not have it. At a start the bar comes up without taking the keyboard from a window
// the user has moved on to. When Alt+Space is taken, the alert that says so has the keyboard.
#include "app/AppDelegate.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/ClipboardWriter.h"
#include "platform/x11/KeySender.h"
#include "platform/x11/KeyboardHold.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/GlobalShortcutManager.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/WindowManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

// Xlib's macros (Bool, None...) come after every Qt header.
#include "../../support/FakePasteSink.h"
#include "DesktopProbes.h"
#include "E2eSupport.h"
#include "PrivateDesktop.h"

using namespace zered;
using namespace e2e;
using zered::testsupport::FakeHotKeyGrabber;
using zered::testsupport::FakePasteSink;

namespace {
struct Silent final : SoundPlayer
{
    void play(const QString&) override {}
};

// ICCCM's state of the window as the window manager keeps it: "Normal", "Iconic"...
QString wmState(const QWidget& window)
{
    const QString props =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(window),
                                      QStringLiteral("WM_STATE"), QStringLiteral("_NET_WM_STATE")});
    const qsizetype at = props.indexOf(QLatin1String("window state: "));
    if (at < 0)
        return QStringLiteral("none");
    QString state = props.mid(at + 14).section(u'\n', 0, 0).trimmed();
    if (props.contains(QLatin1String("_NET_WM_STATE_HIDDEN")))
        state += QStringLiteral(", hidden");
    return state;
}

// Switches desktops as a pager would, and waits until the window manager has.
bool goToDesktop(int desktop)
{
    xdotool({QStringLiteral("set_desktop"), QString::number(desktop)});
    return QTest::qWaitFor([desktop] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")}).trimmed().toInt() ==
               desktop;
    });
}

// The window manager's "show desktop", asked as a pager or a desktop's button does.
void showDesktop(bool show)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(dpy);
    event.xclient.message_type = XInternAtom(dpy, "_NET_SHOWING_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = show ? 1 : 0;
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XCloseDisplay(dpy);
}

bool showingDesktop()
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-root"), QStringLiteral("_NET_SHOWING_DESKTOP")})
        .contains(QLatin1String("= 1"));
}

// Zered's dialog (an alert) among the windows of the process, shown; empty when none is.
QString shownDialog(qint64 pid)
{
    const QStringList windows = visibleWindows(QStringLiteral("Zered"), pid);
    for (const QString& id : windows)
        if (run(QStringLiteral("xprop"),
                {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")})
                .contains(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG")))
            return id;
    return {};
}

QString startEditor(QProcess& editor, QByteArray& out)
{
    return startPasteTarget(editor, out, QStringLiteral(PASTE_TARGET));
}

// How many holds of the keyboard began, from its creation on.
struct HoldCount
{
    QSignalSpy spy{&KeyboardHold::shared(), &KeyboardHold::holdingChanged};
    int begun() const
    {
        int count = 0;
        for (const QList<QVariant>& change : spy)
            count += change.at(0).toBool() ? 1 : 0;
        return count;
    }
};

// A user takes a moment between two windows, in which the application hears of each change.
void userPause()
{
    QTest::qWait(200);
}

// The user clicks the bar, whose button asks for the keyboard (a window manager that prevents
// focus stealing lets a window have it after a click on it).
void clickStartWriting(KeyablePanel& panel)
{
    const QPoint centre = panel.contentView()->mapToGlobal(panel.contentView()->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(50);
    panel.makeKeyAndOrderFront();
}

// The application's own bar (its window manager's panel, as the bar knows it) with its view
// model, shown and hidden by Alt+Space; made on the first press, as at a launch.
struct TheBar
{
    QTemporaryDir dir;
    Settings settings{
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat)};
    FakePasteSink desktop;
    AutoPasteService paste{settings, desktop, desktop, desktop, desktop, nullptr};
    DesktopViewModel model;
    FakeHotKeyGrabber grabber;
    GlobalShortcutManager shortcut{grabber, WindowManager::shared()};

    TheBar()
    {
        shortcut.registerHotKey();
        WindowManager::shared().setupPanelOnFirstShow([this] {
            return new FloatingRootView(&model, paste, FloatingRootView::defaultComponents());
        });
    }
    KeyablePanel* panel() const { return WindowManager::shared().panel(); }
    // Back at rest, hidden, for the next case.
    void putAway()
    {
        if (PromptBarView* view = bar())
            view->resetAction();
        if (KeyablePanel* shown = panel()) {
            shown->orderOut();
            QTRY_VERIFY(!viewable(*shown));
        }
    }
    PromptBarView* bar() const
    {
        auto* root = panel() ? qobject_cast<FloatingRootView*>(panel()->contentView()) : nullptr;
        return root ? qobject_cast<PromptBarView*>(root->barView()) : nullptr;
    }
};

// One for the whole test: the first press of the first case that shows it builds the bar.
TheBar& theBar()
{
    static TheBar world;
    return world;
}

// The bar as Alt+Space toggles it, on the first desktop.
struct BarWithHotKey
{
    FakeHotKeyGrabber grabber;
    WindowManager windows;
    GlobalShortcutManager shortcut{grabber, windows};

    BarWithHotKey()
    {
        shortcut.registerHotKey();
        windows.setupPanel(paintedContent());
    }
    ~BarWithHotKey() { goToDesktop(0); }
    KeyablePanel* panel() const { return windows.panel(); }
};
} // namespace

class BarOnDesktopE2ETest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!privateDesktopError().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no desktop of its own: ") + privateDesktopError()));
    }

    // Zered started signed in: the bar comes up over its main window. The user then works in
    // an editor, clicks the bar's "Start writing" and sends: the prompt lands in the editor, not
    // in Zered's own window (where it once filtered the Vault by the prompt).
    void thePasteGoesToTheApplicationUsedBeforeTheBar()
    {
        X11ActiveWindow active;
        XTestKeySender keys;
        QtClipboardWriter clipboard;
        Silent silent;
        QVERIFY(keys.isAvailable());
        QTemporaryDir dir;
        Settings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat));
        settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), true}});

        QLineEdit search;
        search.setWindowTitle(QStringLiteral("Zered"));
        search.resize(500, 40);
        search.show();
        QVERIFY(QTest::qWaitForWindowExposed(&search));
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId(search)});
        QTRY_COMPARE(active.current(), quint64(search.winId()));

        WindowManager windows(&active);
        windows.setupPanel(paintedContent());
        KeyablePanel* panel = windows.panel();
        panel->makeKeyAndOrderFront();
        QTRY_COMPARE(active.current(), quint64(panel->winId()));

        QProcess editor;
        QByteArray out;
        const QString editorId = startEditor(editor, out);
        QVERIFY2(!editorId.isEmpty(), out.constData());
        QTRY_COMPARE(active.current(), editorId.toULongLong());
        userPause();
        // Back to Zered's window for a moment, then to the bar: neither counts.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId(search)});
        QTRY_COMPARE(active.current(), quint64(search.winId()));
        userPause();
        clickStartWriting(*panel);
        QTRY_COMPARE(active.current(), quint64(panel->winId()));

        AutoPasteService service(settings, clipboard, keys, active, silent, &windows);
        service.copyAndPasteFromPanel(QStringLiteral("Hello from Zered"));
        QVERIFY2(waitForOutputServingEvents(editor, out, "text:Hello from Zered"), out.constData());
        QCOMPARE(search.text(), QString());
        QVERIFY(!panel->isVisible());

        // Once it has closed there is nowhere to paste: copied only, and the bar stays.
        editor.kill();
        editor.waitForFinished(5000);
        panel->makeKeyAndOrderFront();
        LogCapture log;
        service.copyAndPasteFromPanel(QStringLiteral("Second prompt"));
        QTest::qWait(AutoPasteService::kPanelPasteDelayMs + 300);
        QVERIFY(panel->isVisible());
        QCOMPARE(search.text(), QString());
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral(
                     "[AutoPasteService] L'app précédente a été fermée → clipboard uniquement.")});
        panel->orderOut();
    }

    void typingRightAfterTheHotKeyReachesTheBar_data()
    {
        QTest::addColumn<QString>("from");  // the window the user was in: "editor" or "zered"
        QTest::addColumn<QString>("first"); // what comes before the typing
        // In this order: the first press builds the bar.
        QTest::newRow("the first show") << "editor"
                                        << "";
        QTest::newRow("typed at once") << "editor"
                                       << "";
        QTest::newRow("Space first") << "editor"
                                     << "space";
        QTest::newRow("a click on Start writing first") << "editor"
                                                        << "click";
        QTest::newRow("from Zered's own window") << "zered"
                                                 << "";
    }

    // The user presses the hot key and types at once, a key every tenth of a second: every
    // letter reaches the bar's field, in order, also those typed before the window manager has
    // given the bar the keyboard, and nothing reaches the window the user was in. A Space on
    // the keyboard's first stop opens the field; it never starts a recording.
    void typingRightAfterTheHotKeyReachesTheBar()
    {
        QFETCH(QString, from);
        QFETCH(QString, first);
        TheBar& world = theBar();
        const QString intent = QStringLiteral("abcdefghij hotkey intent");
        // Each case starts from the bar at rest, hidden.
        const auto putAway = qScopeGuard([&world] { world.putAway(); });

        QProcess editor;
        QLineEdit ownWindow;
        QByteArray editorOut;
        if (from == QLatin1String("editor")) {
            QVERIFY2(!startEditor(editor, editorOut).isEmpty(), editorOut.constData());
        } else {
            ownWindow.setWindowTitle(QStringLiteral("Zered"));
            ownWindow.resize(500, 40);
            ownWindow.show();
            QVERIFY(QTest::qWaitForWindowExposed(&ownWindow));
            xdotool(
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId(ownWindow)});
            QTRY_VERIFY(ownWindow.isActiveWindow());
        }
        userPause();

        HoldCount holds;
        world.grabber.press();
        PromptBarView* bar = world.bar();
        QVERIFY(bar);
        QCOMPARE(bar->uiState(), FloatingUIState::idle);
        QSignalSpy voice(bar, &PromptBarView::voiceModeChanged);
        QStringList typing;
        if (first == QLatin1String("space")) {
            typing << QStringLiteral("key") << QStringLiteral("space");
        } else if (first == QLatin1String("click")) {
            // Seen first: the user clicks the button once it shows (and takes clicks).
            KeyablePanel* panel = world.panel();
            QWidget* button = bar->keyboardButton();
            QTRY_COMPARE(panel->size(), panel->contentView()->sizeHint());
            const QPoint centre = button->mapTo(panel, button->rect().center());
            QTRY_VERIFY(viewable(*panel) && panel->inputRegion().contains(centre));
            const QPoint at = panel->mapToGlobal(centre);
            typing << QStringLiteral("mousemove") << QString::number(at.x())
                   << QString::number(at.y()) << QStringLiteral("click") << QStringLiteral("1");
        }
        typing << QStringLiteral("type") << QStringLiteral("--delay") << QStringLiteral("100")
               << intent;
        QProcess typist;
        typist.start(QStringLiteral("xdotool"), typing);
        QTRY_COMPARE_WITH_TIMEOUT(typist.state(), QProcess::NotRunning, 15000);
        QTRY_COMPARE(world.model.inputText(), intent);
        QCOMPARE(bar->uiState(), FloatingUIState::textMode);
        QVERIFY(!voice.contains(QVariantList{true}));
        QTest::qWait(200);
        editorOut += editor.readAllStandardOutput();
        QVERIFY2(!editorOut.contains("text:"), editorOut.constData());
        QCOMPARE(ownWindow.text(), QString());
        // One hold, for the hot key: none once the bar has the keyboard (where it would only keep
        // the window manager's own keys from it).
        QCOMPARE(holds.begun(), 1);
        QVERIFY(!KeyboardHold::shared().isHolding());

        editor.kill();
        editor.waitForFinished(5000);
    }

    // A busy window manager (here: frozen for two and a half seconds) is slow to show the bar:
    // what the user types meanwhile, a key every tenth of a second, is held for the bar and
    // handed to it in order; nothing reaches the editor the user was in.
    void typingReachesTheBarThatABusyWindowManagerShowsLate()
    {
        const pid_t windowManager = privateWindowManager();
        QVERIFY(windowManager > 0);
        TheBar& world = theBar();
        const auto putAway = qScopeGuard([&world, windowManager] {
            kill(windowManager, SIGCONT);
            world.putAway();
        });
        QProcess editor;
        QByteArray editorOut;
        QVERIFY(!startEditor(editor, editorOut).isEmpty());
        userPause();

        const QString intent = QStringLiteral("a busy desktop holds the keys");
        QVERIFY(kill(windowManager, SIGSTOP) == 0);
        QTimer::singleShot(2500, this, [windowManager] { kill(windowManager, SIGCONT); });
        world.grabber.press();
        QProcess typist;
        typist.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                 QStringLiteral("100"), intent});
        QTRY_COMPARE_WITH_TIMEOUT(typist.state(), QProcess::NotRunning, 15000);
        QTRY_COMPARE(world.model.inputText(), intent);
        QTRY_VERIFY(viewable(*world.panel()));
        QTest::qWait(200);
        editorOut += editor.readAllStandardOutput();
        QVERIFY2(!editorOut.contains("text:"), editorOut.constData());
        QTRY_VERIFY(!KeyboardHold::shared().isHolding());
        editor.kill();
        editor.waitForFinished(5000);
    }

    // A bar that has the keyboard already holds nothing when asked for it again (by the bar's
    // own field, say, before the toolkit has heard that it is active).
    void noHoldWhileTheBarHasTheKeyboard()
    {
        BarWithHotKey bar;
        KeyablePanel* panel = bar.panel();
        bar.grabber.press();
        QTRY_VERIFY(viewable(*panel));
        QTRY_VERIFY(panel->isActiveWindow());
        QTRY_VERIFY(!KeyboardHold::shared().isHolding());
        HoldCount holds;
        KeyboardHold::shared().holdFor(panel);
        QVERIFY(!KeyboardHold::shared().isHolding());
        panel->makeKeyAndOrderFront();
        QVERIFY(!KeyboardHold::shared().isHolding());
        QCOMPARE(holds.begun(), 0);
        bar.grabber.press();
        QTRY_VERIFY(!viewable(*panel));
    }

    void theBarAtAStartLeavesTheKeyboardWhereTheUserIs_data()
    {
        QTest::addColumn<bool>("movedOn"); // to an editor, before the bar came
        QTest::newRow("still in Zered") << false;
        QTest::newRow("moved on to an editor") << true;
    }

    // Zered starts signed in: its main window comes up, and then the bar. A user still in
    // Zered's window gets the bar with the keyboard; one who has gone on to type in an editor
    // keeps typing there, with the bar shown.
    void theBarAtAStartLeavesTheKeyboardWhereTheUserIs()
    {
        QFETCH(bool, movedOn);
        X11ActiveWindow active;
        QLineEdit main;
        main.setWindowTitle(QStringLiteral("Zered"));
        main.resize(500, 40);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId(main)});
        QTRY_COMPARE(active.current(), quint64(main.winId()));
        WindowManager windows(&active);
        windows.setupPanelOnFirstShow([] { return paintedContent(); });
        QTRY_VERIFY(main.isActiveWindow());

        QProcess editor;
        QByteArray editorOut;
        QString editorId;
        if (movedOn) {
            editorId = startEditor(editor, editorOut);
            QVERIFY(!editorId.isEmpty());
            QTRY_COMPARE(active.current(), editorId.toULongLong());
            userPause();
        }
        KeyablePanel* panel = windows.bringPanelForwardAtStart();
        QVERIFY(panel);
        const auto putAway = qScopeGuard([panel] { panel->orderOut(); });
        QTRY_VERIFY(viewable(*panel));
        if (!movedOn) {
            QTRY_COMPARE(active.current(), quint64(panel->winId()));
            return;
        }
        QTest::qWait(300);
        QCOMPARE(active.current(), editorId.toULongLong());
        QVERIFY(!KeyboardHold::shared().isHolding());
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"),
                 QStringLiteral("still here")});
        QVERIFY2(waitForLine(editor, editorOut, "text:still here"), editorOut.constData());
        editor.kill();
        editor.waitForFinished(5000);
    }

    // Minimised by the window manager (its menu, a key binding, a script), the bar comes back
    // with the next press of the hot key, on every desktop as before; the press after hides it.
    void theHotKeyBringsBackAMinimisedBar()
    {
        BarWithHotKey bar;
        FakeHotKeyGrabber& grabber = bar.grabber;
        KeyablePanel* panel = bar.panel();
        for (int round = 0; round < 2; ++round) {
            grabber.press();
            QTRY_VERIFY(viewable(*panel));
            userPause();
            xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), windowId(*panel)});
            QTRY_VERIFY(!viewable(*panel));
            QTRY_COMPARE(wmState(*panel), QStringLiteral("Iconic, hidden"));
            userPause();
            grabber.press();
            QTRY_VERIFY(viewable(*panel));
            QTRY_COMPARE(wmState(*panel), QStringLiteral("Normal"));
            QTRY_COMPARE(missingHints(*panel), QString());
            userPause();
            grabber.press();
            QTRY_VERIFY(!viewable(*panel));
        }
    }

    // The window manager drops a window's hints when it is hidden: each show puts them back,
    // also when it follows the hide at once, and the bar is on the next desktop too.
    void theBarFollowsTheUserAcrossDesktops()
    {
        BarWithHotKey bar;
        FakeHotKeyGrabber& grabber = bar.grabber;
        KeyablePanel* panel = bar.panel();

        grabber.press();
        QTRY_VERIFY(viewable(*panel));
        QTRY_COMPARE(missingHints(*panel), QString());
        for (const bool atOnce : {false, true}) {
            grabber.press();
            if (!atOnce)
                QTRY_VERIFY(!viewable(*panel));
            grabber.press();
            QTRY_VERIFY(viewable(*panel));
            QTRY_COMPARE(missingHints(*panel), QString());
        }
        QTest::qWait(200); // anything the window manager still had to do
        QCOMPARE(missingHints(*panel), QString());

        QVERIFY(goToDesktop(1));
        QTRY_VERIFY(viewable(*panel));
        grabber.press();
        QTRY_VERIFY(!viewable(*panel));
    }

    void theHotKeyBringsTheBarBackFromShowDesktop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("asked as a pager does") << "message";
        // openbox's own binding (Super+D): its ToggleShowDesktop.
        QTest::newRow("openbox's key") << "key";
    }

    // The window manager shows the desktop (every window out of sight, the bar's too), with the
    // bar up or hidden: the hot key brings the bar back where the user looks, and the next press
    // hides it.
    void theHotKeyBringsTheBarBackFromShowDesktop()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("key") &&
            qEnvironmentVariable("ZERED_E2E_WM", QStringLiteral("openbox")) !=
                QLatin1String("openbox"))
            QSKIP("Super+D shows the desktop under openbox only");
        BarWithHotKey bar;
        FakeHotKeyGrabber& grabber = bar.grabber;
        KeyablePanel* panel = bar.panel();
        const auto leave = qScopeGuard([] { showDesktop(false); });
        for (const bool barUp : {true, false}) {
            if (barUp) {
                grabber.press();
                QTRY_VERIFY(viewable(*panel));
                userPause();
            }
            if (how == QLatin1String("key"))
                xdotool({QStringLiteral("key"), QStringLiteral("super+d")});
            else
                showDesktop(true);
            QTRY_VERIFY(showingDesktop());
            userPause();
            if (barUp && viewable(*panel)) {
                // Left in sight (xfwm4 keeps a window above the others on every desktop): the
                // hot key hides it, as any other time.
                grabber.press();
                QTRY_VERIFY(!viewable(*panel));
                showDesktop(false);
                QTRY_VERIFY(!showingDesktop());
                continue;
            }
            QVERIFY(!viewable(*panel));
            grabber.press();
            QTRY_VERIFY(viewable(*panel));
            QTRY_COMPARE(missingHints(*panel), QString());
            QTRY_VERIFY(panel->isActiveWindow());
            userPause();
            grabber.press();
            QTRY_VERIFY(!viewable(*panel));
            showDesktop(false);
            QTRY_VERIFY(!showingDesktop());
            userPause();
        }
    }

    // Starting Zered again while the window manager shows the desktop brings its main window
    // where the user looks.
    void startingZeredAgainBringsItsWindowBackFromShowDesktop()
    {
        QTemporaryDir dir;
        Settings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat));
        AppDelegate delegate(settings);
        QMainWindow main;
        main.setWindowTitle(QStringLiteral("Zered"));
        main.resize(600, 400);
        main.show();
        QTRY_VERIFY(viewable(main));
        const auto leave = qScopeGuard([] { showDesktop(false); });
        showDesktop(true);
        QTRY_VERIFY(showingDesktop());
        QTRY_VERIFY(!viewable(main));
        userPause();
        delegate.handleInstanceMessage("reopen");
        QTRY_VERIFY(viewable(main));
    }

    // Alt+Space is held by another program (or the window manager's own binding for its window
    // menu) as Zered starts: the one-time alert that says so, with the command to bind instead,
    // comes with the keyboard, so that Return closes it.
    void theAlertThatAltSpaceIsTakenHasTheKeyboard()
    {
        QProcess holder;
        holder.start(QStringLiteral(GRAB_HOLDER));
        const auto release = qScopeGuard([&holder] {
            holder.kill();
            holder.waitForFinished(5000);
        });
        QByteArray held;
        // (Held by the window manager already, it is not ours to take: that refuses Zered too.)
        waitForLine(holder, held, "grabbed", 3000);

        Session session;
        QProcess zered;
        session.start(zered);
        const auto quit = qScopeGuard([&zered] {
            zered.terminate();
            zered.waitForFinished(5000);
        });
        QByteArray out;
        QVERIFY2(waitForLine(zered, out, "❌ Could not register Alt + Space global shortcut"),
                 out.constData());
        QString alert;
        QTRY_VERIFY_WITH_TIMEOUT(!(alert = shownDialog(zered.processId())).isEmpty(), 10000);
        X11ActiveWindow active;
        QTRY_COMPARE(active.current(), alert.toULongLong());
        const QString shots = qEnvironmentVariable("ZERED_E2E_SHOTS");
        if (!shots.isEmpty())
            run(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"),
                 shots + QStringLiteral("/hot-key-alert-") + qEnvironmentVariable("ZERED_E2E_WM") +
                     QStringLiteral(".png")});
        // The user reads it; meanwhile the main window's own request to be activated, made as
        // it mapped, may be granted: the keyboard comes back to the alert.
        QTest::qWait(1500);
        QTRY_COMPARE(active.current(), alert.toULongLong());
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY(shownDialog(zered.processId()).isEmpty());
        QCOMPARE(zered.state(), QProcess::Running);
    }

    // Shown, but held on another desktop (as a window manager that lost the hints would): the
    // hot key brings it where the user is, rather than hiding a bar nobody sees.
    void theHotKeyShowsABarOutOfSight()
    {
        BarWithHotKey bar;
        FakeHotKeyGrabber& grabber = bar.grabber;
        KeyablePanel* panel = bar.panel();
        grabber.press();
        QTRY_VERIFY(viewable(*panel));
        userPause();
        QVERIFY(goToDesktop(1));
        xdotool({QStringLiteral("set_desktop_for_window"), windowId(*panel), QStringLiteral("0")});
        QTRY_VERIFY(!viewable(*panel));
        QVERIFY(panel->isVisible());
        userPause();
        // On every desktop again...
        grabber.press();
        QTRY_VERIFY(viewable(*panel));
        QTRY_COMPARE(missingHints(*panel), QString());
        userPause();
        // ...and hidden once it is seen.
        grabber.press();
        QVERIFY(!panel->isVisible());
        QTRY_VERIFY(!viewable(*panel));
    }
};

int main(int argc, char* argv[])
{
    PrivateDesktop::Options options;
    options.windowManager = qEnvironmentVariable("ZERED_E2E_WM", QStringLiteral("openbox"));
    return runOnPrivateDesktop<BarOnDesktopE2ETest>(argc, argv, options);
}

#include "BarOnDesktopE2ETest.moc"
