// The bar's screenshot on a desktop with a window manager (the one ZERED_E2E_WM names; openbox by
// default), on an X server of its own. Our windows leave the screen for the grab; afterwards each
// is back where the user had put it, with its size, in the same stacking order, and the window
// that had the keyboard has it again. The floating bar stays the floating bar: on every desktop,
// above the others, and without the keyboard unless it had it.
#include "platform/ScreenGrabber.h"
#include "platform/x11/ActiveWindow.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QPalette>
#include <QScopeGuard>

// Xlib's macros (Bool, None...) come after every Qt header.
#include "DesktopProbes.h"
#include "E2eSupport.h"
#include "PrivateDesktop.h"

using namespace zered;
using namespace e2e;

namespace {

// Where the window's inside is on the screen and how large, as the X server says.
QRect placeOnScreen(const QWidget& window)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)});
    const auto field = [&info](QLatin1String name) {
        const qsizetype at = info.indexOf(name);
        return at < 0 ? -1 : info.mid(at + name.size()).section(u'\n', 0, 0).trimmed().toInt();
    };
    if (!info.contains(QLatin1String("Map State: IsViewable")))
        return {};
    return QRect(field(QLatin1String("Absolute upper-left X:")),
                 field(QLatin1String("Absolute upper-left Y:")), field(QLatin1String("Width:")),
                 field(QLatin1String("Height:")));
}

// The given windows in the window manager's stacking order, bottom first, by their names.
QStringList stacking(const QList<QWidget*>& windows)
{
    const QString list =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList order;
    for (const QString& id : list.section(u'#', 1).split(u',', Qt::SkipEmptyParts)) {
        const quint64 value = id.trimmed().toULongLong(nullptr, 16);
        for (QWidget* w : windows)
            if (quint64(w->winId()) == value)
                order << w->objectName();
    }
    return order;
}

QString activeName(ActiveWindow& active, const QList<QWidget*>& windows)
{
    const quint64 current = active.current();
    for (QWidget* w : windows)
        if (quint64(w->winId()) == current)
            return w->objectName();
    return QStringLiteral("none (0x%1)").arg(current, 0, 16);
}

bool iconic(const QWidget& window)
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), windowId(window), QStringLiteral("WM_STATE")})
        .contains(QLatin1String("window state: Iconic"));
}

// A top-level as the application shows one: sized, placed by the window manager, then moved
// and sized by the user (the window manager does it, as with a drag).
void showAsTheUserLeftIt(QWidget& window, const QRect& place, const QColor& colour)
{
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(colour));
    window.resize(320, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), windowId(window),
             QString::number(place.width()), QString::number(place.height())});
    xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), windowId(window),
             QString::number(place.x()), QString::number(place.y())});
    QTRY_COMPARE(window.size(), place.size());
}

void saveScreenshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("ZERED_E2E_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                   folder + u'/' + name + QLatin1String(".png")});
}

} // namespace

class ScreenshotOnDesktopE2ETest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!privateDesktopError().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no desktop of its own: ") + privateDesktopError()));
    }

    void windowsComeBackAsTheyWere_data()
    {
        QTest::addColumn<QString>("top");    // the ordinary window above the other
        QTest::addColumn<QString>("active"); // the window that has the keyboard
        // From the bar's attachment menu: the bar has the keyboard.
        QTest::newRow("from the bar") << "main"
                                      << "panel";
        QTest::newRow("main window active") << "main"
                                            << "main";
        QTest::newRow("second window active, above") << "second"
                                                     << "second";
        QTest::newRow("main window active, below") << "second"
                                                   << "main";
    }

    // Signed in, the main window moved away from the corner, another window of ours beside it
    // and the bar up: a screenshot leaves every one of them as it was.
    void windowsComeBackAsTheyWere()
    {
        QFETCH(QString, top);
        QFETCH(QString, active);
        X11ActiveWindow activeWindow;

        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        main.setWindowTitle(QStringLiteral("Zered"));
        showAsTheUserLeftIt(main, QRect(250, 140, 900, 620), QColor(0xF2, 0x3F, 0xC9));
        QWidget second;
        second.setObjectName(QStringLiteral("second"));
        second.setWindowTitle(QStringLiteral("Vault item"));
        showAsTheUserLeftIt(second, QRect(820, 420, 520, 380), QColor(0xD4, 0xFF, 0x3A));
        // Minimised: out of the picture already, and it stays minimised.
        QWidget minimised;
        minimised.setObjectName(QStringLiteral("minimised"));
        showAsTheUserLeftIt(minimised, QRect(60, 600, 300, 200), QColor(0xFF, 0xB0, 0x82));
        minimised.showMinimized();
        QTRY_VERIFY(iconic(minimised));

        WindowManager windows(&activeWindow);
        windows.setupPanel(paintedContent());
        KeyablePanel* panel = windows.panel();
        panel->setObjectName(QStringLiteral("panel"));
        const auto putAway = qScopeGuard([panel] { panel->orderOut(); });
        panel->setAllowsExternalFrameChanges(true);
        panel->setFrame(QRect(600, 860, 400, 100));
        panel->setAllowsExternalFrameChanges(false);

        // The stacking first, then the keyboard: as the user clicks into a window, the bar
        // (whose window manager may let it have the keyboard only after a click on it) or a
        // lower window that a focus-follows-mouse desktop hands the keyboard without raising it.
        QWidget& lower = top == QLatin1String("main") ? second : main;
        QWidget& upper = top == QLatin1String("main") ? main : second;
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId(lower)});
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId(upper)});
        panel->orderFront();
        QTRY_VERIFY(placeOnScreen(*panel).isValid());
        if (active == QLatin1String("panel")) {
            const QPoint centre =
                panel->contentView()->mapToGlobal(panel->contentView()->rect().center());
            xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                     QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
            panel->makeKeyAndOrderFront();
        } else if (active != top) {
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     windowId(active == QLatin1String("main") ? main : second)});
        }
        const QList<QWidget*> ours{&main, &second, &minimised, panel};
        // A minimised window's place in the stack shows nowhere.
        const QList<QWidget*> shown{&main, &second, panel};
        QTRY_COMPARE(activeName(activeWindow, ours), active);
        QTRY_COMPARE(missingHints(*panel), QString());
        QTest::qWait(200);

        const QRect mainBefore = placeOnScreen(main);
        const QRect secondBefore = placeOnScreen(second);
        const QRect panelBefore = placeOnScreen(*panel);
        const QStringList stackedBefore = stacking(shown);
        QCOMPARE(stackedBefore, (QStringList{top == QLatin1String("main") ? QStringLiteral("second")
                                                                          : QStringLiteral("main"),
                                             top, QStringLiteral("panel")}));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        saveScreenshot(tag + QLatin1String("-before"));

        QtScreenGrabber grabber;
        const ScreenGrabResult result = QCoro::waitFor(grabber.grabFirstScreen());
        QCOMPARE(result.kind, ScreenGrabResult::Kind::Captured);

        // The window manager answers the re-mapping a moment later; what it does then holds.
        QTRY_VERIFY(placeOnScreen(main).isValid() && placeOnScreen(second).isValid() &&
                    placeOnScreen(*panel).isValid());
        QTest::qWait(500);
        saveScreenshot(tag + QLatin1String("-after"));
        QCOMPARE(placeOnScreen(main), mainBefore);
        QCOMPARE(placeOnScreen(second), secondBefore);
        QCOMPARE(placeOnScreen(*panel), panelBefore);
        // Window managers raise the window they activate: one that had the keyboard under
        // another comes back on top of ours (and xfwm4 would hand the keyboard to any window
        // raised over it).
        QStringList stackedAfter = stackedBefore;
        if (active != QLatin1String("panel"))
            stackedAfter.move(stackedAfter.indexOf(active), stackedAfter.size() - 2);
        QCOMPARE(stacking(shown), stackedAfter);
        QCOMPARE(activeName(activeWindow, ours), active);
        QCOMPARE(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                              : QString(),
                 active);
        QCOMPARE(missingHints(*panel), QString());
        QVERIFY(iconic(minimised));
        QVERIFY(!minimised.isVisible() || minimised.isMinimized());
    }
};

int main(int argc, char* argv[])
{
    PrivateDesktop::Options options;
    options.windowManager = qEnvironmentVariable("ZERED_E2E_WM", QStringLiteral("openbox"));
    return runOnPrivateDesktop<ScreenshotOnDesktopE2ETest>(argc, argv, options);
}

#include "ScreenshotOnDesktopE2ETest.moc"
