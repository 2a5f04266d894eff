#include "promptbar/GlobalShortcutManager.h"
#include "../../support/FakePasteSink.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/WindowManager.h"
#include "support/RecordPrinters.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zered;
using zered::testsupport::FakeHotKeyGrabber;
using zered::testsupport::FakePasteSink;

class GlobalShortcutManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void successLineOnlyWhenTheGrabWorked_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("line");
        QTest::newRow("grabbed") << true
                                 << QStringLiteral("✅ Registered Alt + Space global shortcut");
        // Named by the whole path of the program that runs: nothing puts `zered` on the PATH.
        QTest::newRow("taken") << false
                               << QStringLiteral(
                                      "❌ Could not register Alt + Space global shortcut: "
                                      "Alt+Space is taken. Bind a desktop shortcut to "
                                      "`%1 --toggle` instead.")
                                      .arg(QCoreApplication::applicationFilePath());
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
        // Nothing was refused before a try: the onboarding and the settings teach Alt+Space then.
        QVERIFY(!manager.hasFailed());
        QCOMPARE(manager.toggleCommandToTeach(), QString());
        LogCapture log;
        QCOMPARE(manager.registerHotKey(), ok);
        QCOMPARE(log.lines(), QStringList{line});
        QCOMPARE(failed.size(), ok ? 0 : 1);
        QCOMPARE(manager.isRegistered(), ok);
        QCOMPARE(manager.hasFailed(), !ok);
        QCOMPARE(manager.toggleCommandToTeach(), ok ? QString()
                                                    : GlobalShortcutManager::toggleCommand(
                                                          QCoreApplication::applicationFilePath()));
    }

    // A desktop reads a shortcut's command as a shell would: a path with a space or a quote is
    // quoted, so the shortcut runs this program and not a part of its path.
    void toggleCommandQuotesWhatAShellWouldSplit_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << "/home/ada/zered/build/zered"
                               << "/home/ada/zered/build/zered --toggle";
        QTest::newRow("space") << "/home/ada/My Projects/build/zered"
                               << "'/home/ada/My Projects/build/zered' --toggle";
        QTest::newRow("quote") << "/home/ada/ada's/zered"
                               << "'/home/ada/ada'\\''s/zered' --toggle";
    }
    void toggleCommandQuotesWhatAShellWouldSplit()
    {
        QFETCH(QString, program);
        QFETCH(QString, command);
        QCOMPARE(GlobalShortcutManager::toggleCommand(program), command);
    }

    // The application runs as zered-app; the launcher beside it hands a toggle over without
    // loading the application, so a shortcut names it, when it is there.
    void toggleCommandNamesTheLauncherBesideTheApplication_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("bound");
        QTest::newRow("application with its launcher")
            << QStringList{"zered-app", "zered"} << "zered-app"
            << "zered";
        QTest::newRow("application alone") << QStringList{"zered-app"} << "zered-app"
                                           << "zered-app";
        QTest::newRow("another program") << QStringList{"tests", "zered"} << "tests"
                                         << "tests";
    }
    void toggleCommandNamesTheLauncherBesideTheApplication()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, running);
        QFETCH(QString, bound);
        QTemporaryDir dir;
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        QCOMPARE(GlobalShortcutManager::toggleCommand(dir.filePath(running)),
                 dir.filePath(bound) + QStringLiteral(" --toggle"));
    }

    // The dialog that tells why the grab failed speaks the interface's language.
    void failureReasonInBothLanguages_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        using F = HotKeyGrabber::Failure;
        QTest::newRow("taken")
            << int(F::taken) << "Alt+Space is already taken by another program or by the desktop"
            << "Alt+Espace est déjà pris par un autre programme ou par le bureau";
        QTest::newRow("no display")
            << int(F::noDisplay) << "no X11 display (Wayland or no desktop session)"
            << "aucun affichage X11 (Wayland ou pas de session de bureau)";
        QTest::newRow("refused") << int(F::refused) << "the X server refused the grab (error 10)"
                                 << "le serveur X a refusé la capture (erreur 10)";
    }
    void failureReasonInBothLanguages()
    {
        QFETCH(int, failure);
        QFETCH(QString, english);
        QFETCH(QString, french);
        FakeHotKeyGrabber grabber;
        grabber.next = {false, english, HotKeyGrabber::Failure(failure), 10};
        WindowManager wm;
        GlobalShortcutManager manager(grabber, wm);
        QVERIFY(!manager.registerHotKey());
        QCOMPARE(manager.failureReason(false), english);
        QCOMPARE(manager.failureReason(true), french);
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

    // A launch only arranges for the bar: the first press makes it, shows it at its content's
    // size with the keyboard, and later presses toggle that same panel.
    void theFirstPressMakesTheBarWhichTakesTyping()
    {
        QTemporaryDir dir;
        Settings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat));
        FakePasteSink desktop;
        AutoPasteService paste(settings, desktop, desktop, desktop, desktop, nullptr);
        DesktopViewModel model;
        FakeHotKeyGrabber grabber;
        WindowManager wm;
        GlobalShortcutManager manager(grabber, wm);
        manager.registerHotKey();
        int made = 0;
        wm.setupPanelOnFirstShow([&] {
            ++made;
            return new FloatingRootView(&model, paste, FloatingRootView::defaultComponents());
        });
        QVERIFY(!wm.panel());

        grabber.press();
        KeyablePanel* panel = wm.panel();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        auto* root = qobject_cast<FloatingRootView*>(panel->contentView());
        QVERIFY(root);
        QCOMPARE(panel->size(), root->sizeHint());
        QVERIFY(QTest::qWaitForWindowActive(panel));
        auto* bar = qobject_cast<PromptBarView*>(root->barView());
        QVERIFY(bar);
        QTest::mouseClick(bar->keyboardButton(), Qt::LeftButton);
        QTRY_VERIFY(bar->textInput()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "hello");
        QCOMPARE(model.inputText(), QStringLiteral("hello"));

        grabber.press();
        QVERIFY(!panel->isVisible());
        grabber.press();
        QCOMPARE(wm.panel(), panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(made, 1);
    }

    // However the bar gets the keyboard back, it starts on "Start writing": never on the first
    // control of the Tab order, "Start speaking", where a Space starts a recording. Here the
    // card of questions that had the keyboard goes while the user is in another window.
    void theKeyboardStartsOnStartWriting()
    {
        QTemporaryDir dir;
        Settings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat));
        FakePasteSink desktop;
        AutoPasteService paste(settings, desktop, desktop, desktop, desktop, nullptr);
        DesktopViewModel model;
        FakeHotKeyGrabber grabber;
        // The bar knows itself in the floating panel by the application's own window manager.
        WindowManager& wm = WindowManager::shared();
        GlobalShortcutManager manager(grabber, wm);
        manager.registerHotKey();
        wm.setupPanelOnFirstShow([&] {
            return new FloatingRootView(&model, paste, FloatingRootView::defaultComponents());
        });
        grabber.press();
        KeyablePanel* panel = wm.panel();
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowActive(panel));
        auto* root = qobject_cast<FloatingRootView*>(panel->contentView());
        auto* bar = qobject_cast<PromptBarView*>(root->barView());
        QCOMPARE(QApplication::focusWidget(), bar->keyboardButton());

        InteractiveElement question;
        question.id = QStringLiteral("q1");
        question.type = InteractiveElementType::Toggle;
        question.label = QStringLiteral("Formal tone?");
        model.setInteractiveElements({question});
        QVERIFY(root->questionCard()->isAncestorOf(QApplication::focusWidget()));
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        model.setInteractiveElements({});

        // Back to the bar (a click on it, the window manager's choice)...
        QApplication::setActiveWindow(panel);
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QCOMPARE(QApplication::focusWidget(), bar->keyboardButton());
        // ...or hidden and shown with the hot key.
        bar->resetButton()->setFocus(Qt::TabFocusReason);
        grabber.press();
        QVERIFY(!panel->isVisible());
        grabber.press();
        QVERIFY(panel->isVisible());
        // (Where the keyboard lands in the panel: the offscreen platform does not tell the
        // toolkit again that the panel it had hidden while active is active.)
        QCOMPARE(panel->focusWidget(), bar->keyboardButton());
        panel->orderOut();
    }
};

QTEST_MAIN(GlobalShortcutManagerTest)
#include "GlobalShortcutManagerTest.moc"
