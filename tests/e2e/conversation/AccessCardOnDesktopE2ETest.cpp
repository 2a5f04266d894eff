// The access card in a main window the user cannot see (minimised, on another desktop, closed),
// on an X server of its own with a window manager (the one ZERED_E2E_WM names; openbox by
// default), while the user types in another program: the window comes where the user looks, just
// under the window they are in, asking for attention; the keyboard stays with them until they go
// to the window, where the card has it. What the X server and the window manager say is what is
// checked, not what the toolkit believes.
#include "../../support/PermissionRequestFixture.h"

#include "conversation/PermissionAlertCard.h"
#include "conversation/PermissionAlertModifier.h"
#include "design/Motion.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

// Xlib's macros (Bool, None...) come after every Qt header.
#include "../promptbar/DesktopProbes.h"
#include "../promptbar/E2eSupport.h"
#include "../promptbar/PrivateDesktop.h"

using namespace zered;
using namespace e2e;
using zered::testsupport::awaitTask;
using zered::testsupport::PermissionRequestFixture;

namespace {

QString rootProperty(const char* name)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QLatin1String(name)});
}

// The windows listed in a root property of window ids, as numbers.
QList<quint64> windowList(const char* name)
{
    QList<quint64> ids;
    const QString line = rootProperty(name);
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0)
        return ids;
    const QStringList items = line.mid(hash + 1).split(u',', Qt::SkipEmptyParts);
    for (const QString& item : items)
        ids << item.trimmed().toULongLong(nullptr, 16);
    return ids;
}

quint64 activeWindow()
{
    const QList<quint64> active = windowList("_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? 0 : active.first();
}

int currentDesktop()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")}).trimmed().toInt();
}

int desktopOf(const QString& window)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop_for_window"), window})
        .trimmed()
        .toInt();
}

// The titles of the windows the window manager has stacked over `window`, bottom to top; "not
// stacked" when it does not list it.
QStringList stackedOver(quint64 window)
{
    const QList<quint64> stacking = windowList("_NET_CLIENT_LIST_STACKING");
    const qsizetype at = stacking.indexOf(window);
    if (at < 0)
        return {QStringLiteral("not stacked")};
    QStringList titles;
    for (const quint64 over : stacking.mid(at + 1))
        titles << run(QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowname"), QString::number(over)})
                      .trimmed();
    return titles;
}

// Told as the desktop's taskbar reads it: the window manager's state, or the urgency hint.
bool asksForAttention(const QString& window)
{
    const QString props =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_HINTS"),
                                      QStringLiteral("_NET_WM_STATE")});
    return props.contains(QLatin1String("_NET_WM_STATE_DEMANDS_ATTENTION")) ||
           props.contains(QLatin1String("urgency hint"), Qt::CaseInsensitive);
}

// A user takes a moment between two windows, in which the application hears of each change.
void userPause()
{
    QTest::qWait(300);
}

// The main window as the access card sees it: a search field that had the keyboard, and the
// card's layer over the whole window.
struct MainWindow
{
    QWidget window;
    QLineEdit* search = new QLineEdit(&window);
    PermissionAlertModifier* overlay;

    explicit MainWindow(PermissionRequestService& service)
    {
        window.setWindowTitle(QStringLiteral("Zered"));
        window.resize(800, 600);
        window.move(300, 200);
        (new QVBoxLayout(&window))->addWidget(search);
        search->setFocus();
        overlay = new PermissionAlertModifier(&window, service);
    }
    QString id() const { return windowId(window); }
};

} // namespace

class AccessCardOnDesktopE2ETest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!privateDesktopError().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no desktop of its own: ") + privateDesktopError()));
        Motion::setEnabled(false);
    }

    void aRequestBringsTheWindowBehindTheUsersOne_data()
    {
        QTest::addColumn<QString>("where"); // the main window, when the request comes
        QTest::newRow("minimised") << "minimised";
        QTest::newRow("on another desktop") << "on another desktop";
        QTest::newRow("closed") << "closed";
    }

    // The user works in an editor, the main window out of sight, when the workflow asks for a
    // secret. The window comes on the desktop the user is on, just under the editor, asking for
    // attention; what they type goes on reaching the editor and answers nothing. Once they go to
    // the window, the card has the keyboard.
    void aRequestBringsTheWindowBehindTheUsersOne()
    {
        QFETCH(QString, where);
        PermissionRequestFixture f;
        QVERIFY(f.start());
        f.backend.script("GET", PermissionRequestFixture::table, 200, QJsonArray{});
        MainWindow main(*f.service);
        main.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        QTRY_VERIFY(viewable(main.window));
        awaitTask(f.service->startListening(PermissionRequestFixture::userA));

        QProcess editor;
        QByteArray out;
        const QString editorId = startPasteTarget(editor, out, QStringLiteral(PASTE_TARGET));
        QVERIFY2(!editorId.isEmpty(), out.constData());
        const auto closeEditor = qScopeGuard([&editor] {
            editor.kill();
            editor.waitForFinished(5000);
        });
        QTRY_COMPARE(activeWindow(), editorId.toULongLong());
        userPause();

        if (where == QLatin1String("minimised")) {
            xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), main.id()});
        } else if (where == QLatin1String("on another desktop")) {
            xdotool({QStringLiteral("set_desktop_for_window"), main.id(), QStringLiteral("1")});
            QTRY_COMPARE(desktopOf(main.id()), 1);
        } else {
            main.window.close();
        }
        QTRY_VERIFY(!viewable(main.window));
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), editorId});
        QTRY_COMPARE(activeWindow(), editorId.toULongLong());
        userPause();

        f.push(PermissionRequestFixture::row(QStringLiteral("OPENAI_KEY")));
        QTRY_VERIFY(main.overlay->shownRequest().has_value());
        const quint64 window = main.window.winId();
        QTRY_VERIFY(viewable(main.window));
        QCOMPARE(activeWindow(), editorId.toULongLong());
        QCOMPARE(desktopOf(main.id()), currentDesktop());
        QTRY_COMPARE(stackedOver(window), QStringList{QStringLiteral("paste target")});
        QTRY_VERIFY(asksForAttention(main.id()));
        userPause();
        QCOMPARE(activeWindow(), editorId.toULongLong());
        QVERIFY(main.overlay->card()->isVisible());

        // Typing goes on where the user is, and nothing of it reaches the card.
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"),
                 QStringLiteral("still here")});
        QVERIFY2(waitForLine(editor, out, "text:still here"), out.constData());
        QCOMPARE(main.search->text(), QString());
        QVERIFY(main.overlay->shownRequest().has_value());
        QVERIFY(f.backend.requestsTo("PATCH", PermissionRequestFixture::table).isEmpty());

        // The user goes to the window: the card has the keyboard there.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), main.id()});
        QTRY_COMPARE(activeWindow(), quint64(window));
        QTRY_COMPARE(QApplication::focusWidget(), main.overlay->card());
    }
};

int main(int argc, char* argv[])
{
    PrivateDesktop::Options options;
    options.windowManager = qEnvironmentVariable("ZERED_E2E_WM", QStringLiteral("openbox"));
    return runOnPrivateDesktop<AccessCardOnDesktopE2ETest>(argc, argv, options);
}

#include "AccessCardOnDesktopE2ETest.moc"
