// The bar's screenshot on a desktop with a window manager (the one ZERED_E2E_WM names; openbox by
// default), on an X server of its own. Only the bar leaves the picture, and only for the grab: it
// comes back where it was, with its hints and the keyboard if it had it. No other window is
// touched: Zered's main window keeps its place, size, maximised state, desktop and place in the
// stack, an editor over it stays over it, and the window that had the keyboard keeps it.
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

const QColor kMainColour(0xF2, 0x3F, 0xC9);
const QColor kBarColour(0x56, 0x7E, 0xFC);

// Where the window's inside is on the screen and how large, as the X server says, shown or not.
QRect placeOf(const QString& id)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto field = [&info](QLatin1String name) {
        const qsizetype at = info.indexOf(name);
        return at < 0 ? -1 : info.mid(at + name.size()).section(u'\n', 0, 0).trimmed().toInt();
    };
    return QRect(field(QLatin1String("Absolute upper-left X:")),
                 field(QLatin1String("Absolute upper-left Y:")), field(QLatin1String("Width:")),
                 field(QLatin1String("Height:")));
}

bool viewable(const QString& id)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id})
        .contains(QLatin1String("Map State: IsViewable"));
}

// What the window manager keeps of a window: its desktop and its states, sorted.
QString managedState(const QString& id)
{
    const QString props =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_DESKTOP"),
                                      QStringLiteral("_NET_WM_STATE"), QStringLiteral("WM_STATE")});
    QStringList lines = props.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        if (line.startsWith(QLatin1String("_NET_WM_STATE"))) {
            QStringList states = line.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
            for (QString& state : states)
                state = state.trimmed();
            // Whether it has the keyboard is told apart.
            states.removeAll(QStringLiteral("_NET_WM_STATE_FOCUSED"));
            states.sort();
            line = QStringLiteral("states: ") + states.join(u' ');
        }
    }
    return lines.join(u'\n');
}

// The given windows in the window manager's stacking order, bottom first, by their names.
QStringList stacking(const QList<QPair<QString, QString>>& windows)
{
    const QString list =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList order;
    for (const QString& id : list.section(u'#', 1).split(u',', Qt::SkipEmptyParts)) {
        const quint64 value = id.trimmed().toULongLong(nullptr, 16);
        for (const auto& [name, windowId] : windows)
            if (windowId.toULongLong() == value)
                order << name;
    }
    return order;
}

// Everything a user could see change about the desktop, one line a window.
QString desktopAsSeen(const QList<QPair<QString, QString>>& windows, ActiveWindow& active)
{
    QStringList seen;
    for (const auto& [name, id] : windows) {
        const QRect place = placeOf(id);
        seen << QStringLiteral("%1 at %2,%3 %4x%5, %6 %7")
                    .arg(name)
                    .arg(place.x())
                    .arg(place.y())
                    .arg(place.width())
                    .arg(place.height())
                    .arg(viewable(id) ? QStringLiteral("shown") : QStringLiteral("not shown"),
                         managedState(id).replace(u'\n', QLatin1String("; ")));
    }
    seen << QStringLiteral("stacked: ") + stacking(windows).join(QLatin1String(" < "));
    QString activeName = QStringLiteral("none");
    for (const auto& [name, id] : windows)
        if (id.toULongLong() == active.current())
            activeName = name;
    seen << QStringLiteral("active: ") + activeName;
    seen << QStringLiteral("desktop: ") +
                run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")}).trimmed();
    return seen.join(u'\n');
}

bool goToDesktop(int desktop)
{
    xdotool({QStringLiteral("set_desktop"), QString::number(desktop)});
    return QTest::qWaitFor([desktop] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")}).trimmed().toInt() ==
               desktop;
    });
}

void saveScreenshot(const QString& name, const QImage& picture = {})
{
    const QString folder = qEnvironmentVariable("ZERED_E2E_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString file = folder + u'/' + name + QLatin1String(".png");
    if (!picture.isNull())
        picture.save(file);
    else
        run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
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

    void onlyTheBarLeavesThePicture_data()
    {
        QTest::addColumn<QString>("mainWindow"); // "behind the editor", "on another desktop"
        QTest::addColumn<QString>("active");     // the window that has the keyboard
        // From the bar's attachment menu: the bar has the keyboard.
        QTest::newRow("behind an editor, from the bar") << "behind the editor"
                                                        << "bar";
        QTest::newRow("behind an editor, the editor active") << "behind the editor"
                                                             << "editor";
        QTest::newRow("on another desktop, from the bar") << "on another desktop"
                                                          << "bar";
        QTest::newRow("on another desktop, the editor active") << "on another desktop"
                                                               << "editor";
    }

    // Signed in, Zered's main window maximised, an editor over it or the main window on another
    // desktop, and the bar up: a screenshot leaves the desktop as it was.
    void onlyTheBarLeavesThePicture()
    {
        QFETCH(QString, mainWindow);
        QFETCH(QString, active);
        X11ActiveWindow activeWindow;
        const bool elsewhere = mainWindow == QLatin1String("on another desktop");
        const auto backHome = qScopeGuard([] { goToDesktop(0); });

        QWidget main;
        main.setWindowTitle(QStringLiteral("Zered"));
        main.setAutoFillBackground(true);
        main.setPalette(QPalette(kMainColour));
        main.resize(900, 620);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.showMaximized();
        QTRY_VERIFY(managedState(windowId(main)).contains(QLatin1String("MAXIMIZED_HORZ")));
        if (elsewhere) {
            xdotool(
                {QStringLiteral("set_desktop_for_window"), windowId(main), QStringLiteral("1")});
            QTRY_VERIFY(!viewable(windowId(main)));
        }

        QProcess editor;
        QByteArray out;
        const auto closeEditor = qScopeGuard([&editor] {
            editor.kill();
            editor.waitForFinished(5000);
        });
        const QString editorId = startPasteTarget(editor, out, QStringLiteral(PASTE_TARGET));
        QVERIFY2(!editorId.isEmpty(), out.constData());
        xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), editorId,
                 QStringLiteral("700"), QStringLiteral("400")});
        xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), editorId,
                 QStringLiteral("150"), QStringLiteral("120")});
        QTRY_COMPARE(activeWindow.current(), editorId.toULongLong());

        WindowManager windows(&activeWindow);
        windows.setupPanel(paintedContent());
        KeyablePanel* panel = windows.panel();
        const auto putAway = qScopeGuard([panel] { panel->orderOut(); });
        panel->setAllowsExternalFrameChanges(true);
        panel->setFrame(QRect(600, 860, 400, 100));
        panel->setAllowsExternalFrameChanges(false);
        panel->orderFront();
        QTRY_VERIFY(viewable(windowId(*panel)));
        if (active == QLatin1String("bar")) {
            // Once the bar takes clicks there (before, a click goes through to the window below).
            const QPoint inPanel =
                panel->contentView()->mapTo(panel, panel->contentView()->rect().center());
            QTRY_VERIFY(panel->inputRegion().contains(inPanel));
            const QPoint centre = panel->mapToGlobal(inPanel);
            xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                     QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
            panel->makeKeyAndOrderFront();
            QTRY_COMPARE(activeWindow.current(), quint64(panel->winId()));
        }
        QTRY_COMPARE(missingHints(*panel), QString());
        QTest::qWait(300);

        const QList<QPair<QString, QString>> seen{{QStringLiteral("main"), windowId(main)},
                                                  {QStringLiteral("editor"), editorId},
                                                  {QStringLiteral("bar"), windowId(*panel)}};
        const QString before = desktopAsSeen(seen, activeWindow);
        QVERIFY2(before.contains(QLatin1String("active: ") + active), qPrintable(before));
        if (!elsewhere)
            QVERIFY2(before.contains(QLatin1String("stacked: main < editor < bar")),
                     qPrintable(before));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        saveScreenshot(tag + QLatin1String("-before"));

        QtScreenGrabber grabber([&windows] { return windows.stepPanelAside(); });
        const ScreenGrabResult result = QCoro::waitFor(grabber.grabFirstScreen());
        QCOMPARE(result.kind, ScreenGrabResult::Kind::Captured);
        saveScreenshot(tag + QLatin1String("-picture"), result.image);

        // The bar is not in the picture; what is behind it is, Zered's main window included.
        const QRect barPainted =
            QRect(panel->contentView()->mapToGlobal(QPoint()), panel->contentView()->size());
        QVERIFY(result.image.pixelColor(barPainted.center()) != kBarColour);
        const QPoint mainOnly(1400, 300); // right of the editor, over the main window
        QCOMPARE(result.image.pixelColor(mainOnly) == kMainColour, !elsewhere);

        // Anything the window manager might do in answer has had its time.
        QTest::qWait(600);
        saveScreenshot(tag + QLatin1String("-after"));
        QCOMPARE(desktopAsSeen(seen, activeWindow), before);
        QCOMPARE(missingHints(*panel), QString());
        QVERIFY(!panel->isSteppedAside());
        QCOMPARE(panel->isActiveWindow(), active == QLatin1String("bar"));
        // And it shows again: its painted block is on the screen.
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QCOMPARE(shown.pixelColor(barPainted.center()), kBarColour);
    }
};

int main(int argc, char* argv[])
{
    PrivateDesktop::Options options;
    options.windowManager = qEnvironmentVariable("ZERED_E2E_WM", QStringLiteral("openbox"));
    return runOnPrivateDesktop<ScreenshotOnDesktopE2ETest>(argc, argv, options);
}

#include "ScreenshotOnDesktopE2ETest.moc"
