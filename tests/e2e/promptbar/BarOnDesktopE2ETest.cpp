// The bar on a desktop with a window manager (the one ZERED_E2E_WM names; openbox by default) and
// several desktops, on an X server of its own: it stays on every desktop after each show, the hot
// key shows it wherever it is not seen, and the paste goes back to the application the user was
// in before turning to it, however long it has been up.
#include "../../support/FakePasteSink.h"
#include "E2eSupport.h"
#include "PrivateDesktop.h"

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/ClipboardWriter.h"
#include "platform/x11/KeySender.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/GlobalShortcutManager.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>

using namespace zered;
using namespace e2e;
using zered::testsupport::FakeHotKeyGrabber;

namespace {
struct Silent final : SoundPlayer
{
    void play(const QString&) override {}
};

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString windowId(const QWidget& window)
{
    return QString::number(window.winId());
}

// As the X server says, not as the toolkit believes.
bool viewable(const QWidget& window)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)})
        .contains(QLatin1String("Map State: IsViewable"));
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

bool windowManagerSupports(const char* state)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")})
        .contains(QLatin1String(state));
}

// What the window manager keeps of the panel's hints; empty when all are there.
QString missingHints(const QWidget& panel)
{
    const QString props = run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), windowId(panel),
                               QStringLiteral("_NET_WM_DESKTOP"), QStringLiteral("_NET_WM_STATE")});
    QStringList missing;
    if (!props.contains(QLatin1String("_NET_WM_DESKTOP(CARDINAL) = 4294967295")))
        missing << QStringLiteral("on every desktop");
    QStringList states{QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"),
                       QStringLiteral("_NET_WM_STATE_SKIP_PAGER"),
                       QStringLiteral("_NET_WM_STATE_ABOVE")};
    // Some managers (openbox) say "every desktop" by the desktop number alone.
    if (windowManagerSupports("_NET_WM_STATE_STICKY"))
        states << QStringLiteral("_NET_WM_STATE_STICKY");
    for (const QString& state : std::as_const(states))
        if (!props.contains(state))
            missing << state;
    return missing.isEmpty() ? QString() : missing.join(QLatin1String(", ")) + u'\n' + props;
}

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

QWidget* paintedContent()
{
    auto* content = new QWidget;
    content->setFixedSize(220, 60);
    content->setAutoFillBackground(true);
    content->setPalette(QPalette(QColor(0x56, 0x7E, 0xFC)));
    return content;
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
        editor.start(QStringLiteral(PASTE_TARGET));
        QByteArray out;
        QVERIFY2(waitForLine(editor, out, "ready"), out.constData());
        const QString editorId = run(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--pid"),
                                      QString::number(editor.processId()), QStringLiteral("--name"),
                                      QStringLiteral("^paste target$")})
                                     .trimmed();
        QVERIFY(!editorId.isEmpty());
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), editorId});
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
