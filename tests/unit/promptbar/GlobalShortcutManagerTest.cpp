#include "../../support/FakePasteSink.h"
#include "platform/Log.h"
#include "promptbar/GlobalShortcutManager.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QSignalSpy>
#include <QTest>

using namespace zered;
using zered::testsupport::FakeHotKeyGrabber;

class GlobalShortcutManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void successLineOnlyWhenTheGrabWorked_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("line");
        QTest::newRow("grabbed") << true << QStringLiteral("✅ Registered Alt + Space global shortcut");
        QTest::newRow("taken") << false
                               << QStringLiteral("❌ Could not register Alt + Space global shortcut: "
                                                 "Alt+Space is taken. Bind a desktop shortcut to "
                                                 "`zered --toggle` instead.");
    }

    void successLineOnlyWhenTheGrabWorked()
    {
        QFETCH(bool, ok);
        QFETCH(QString, line);
        FakeHotKeyGrabber grabber;
        grabber.next = {ok, ok ? QString() : QStringLiteral("Alt+Space is taken")};
        WindowManager wm;
        GlobalShortcutManager manager(grabber, wm);
        QSignalSpy failed(&manager, &GlobalShortcutManager::registrationFailed);
        LogCapture log;
        QCOMPARE(manager.registerHotKey(), ok);
        QCOMPARE(log.lines(), QStringList{line});
        QCOMPARE(failed.size(), ok ? 0 : 1);
        QCOMPARE(manager.isRegistered(), ok);
    }

    void eachPressTogglesThePanel()
    {
        FakeHotKeyGrabber grabber;
        WindowManager wm;
        GlobalShortcutManager manager(grabber, wm);
        manager.registerHotKey();
        grabber.press(); // before the panel exists: nothing
        wm.setupPanel(new QWidget);
        const QRect frame = wm.panel()->geometry();

        QList<bool> visibility;
        for (int i = 0; i < 3; ++i) {
            grabber.press();
            visibility << wm.panel()->isVisible();
        }
        QCOMPARE(visibility, QList<bool>({true, false, true}));
        QCOMPARE(wm.panel()->geometry(), frame); // the toggle never moves the panel

        // `zered --toggle` reaches the same toggle.
        manager.togglePanel();
        QVERIFY(!wm.panel()->isVisible());
    }
};

QTEST_MAIN(GlobalShortcutManagerTest)
#include "GlobalShortcutManagerTest.moc"
