#include "promptbar/AutoPasteService.h"
#include "../../support/FakePasteSink.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

using namespace zered;
using zered::testsupport::FakePasteSink;

namespace {
const QString kOff =
    QStringLiteral("[AutoPasteService] Auto-paste désactivé → clipboard uniquement.");
const QString kNoAccess =
    QStringLiteral("[AutoPasteService] Accessibility non accordée → Ctrl+V manuel.");
const QString kPasted = QStringLiteral("[AutoPasteService] ✅ Ctrl+V simulé dans l'app active");
const QString kNoneKnown =
    QStringLiteral("[AutoPasteService] Aucune autre app connue où coller → clipboard uniquement.");
const QString kClosed =
    QStringLiteral("[AutoPasteService] L'app précédente a été fermée → clipboard uniquement.");
const QString kNotBack = QStringLiteral("[AutoPasteService] L'app précédente n'est pas revenue au "
                                        "premier plan → clipboard uniquement.");
constexpr quint64 kEditorWindow = 0x4200007;
constexpr quint64 kTerminalWindow = 0x3a00011;
} // namespace

class AutoPasteServiceTest : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QTemporaryDir dir;
        Settings settings{std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat)};
        FakePasteSink sink;
        WindowManager windows{&sink};
        AutoPasteService service{settings, sink, sink, sink, sink, &windows};

        Fixture()
        {
            settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), true},
                                       {QLatin1String(SettingsKey::soundEnabled), true}});
            auto* content = new QWidget;
            content->setFixedSize(100, 40);
            windows.setupPanel(content);
            // The user was typing in another program when the bar came up.
            sink.activeWindow = kEditorWindow;
            windows.panel()->orderFront();
            sink.activeWindow = 0xBA7; // the bar took the focus meanwhile
        }
    };

    // Zered started signed in: its main window in front, the bar shown over it with the
    // keyboard. Where the user goes from there is the test's.
    struct SignedInStart
    {
        QTemporaryDir dir;
        Settings settings{std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat)};
        FakePasteSink sink;
        QWidget mainWindow;
        std::unique_ptr<WindowManager> windows;
        std::unique_ptr<AutoPasteService> service;

        SignedInStart()
        {
            settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), true}});
            mainWindow.resize(300, 200);
            mainWindow.show();
            sink.activeWindow = mainWindow.winId();
            windows = std::make_unique<WindowManager>(&sink);
            auto* content = new QWidget;
            content->setFixedSize(100, 40);
            windows->setupPanel(content);
            service =
                std::make_unique<AutoPasteService>(settings, sink, sink, sink, sink, windows.get());
            panel()->makeKeyAndOrderFront();
            sink.switchTo(panel()->winId());
        }
        KeyablePanel* panel() const { return windows->panel(); }
        // Its window manager tells of each window the user turns to.
        void turnTo(quint64 window)
        {
            sink.switchTo(window == 0 ? quint64(mainWindow.winId()) : window);
        }
        // The user clicks into the bar ("Start writing") and sends.
        void sendFromTheBar(const QString& prompt)
        {
            panel()->makeKeyAndOrderFront();
            sink.switchTo(panel()->winId());
            service->copyAndPasteFromPanel(prompt);
        }
    };

private Q_SLOTS:
    // However long the bar has been up and wherever the user went meanwhile: the paste goes to
    // the application they were in last, never to one of Zered's windows.
    void pastesIntoTheApplicationUsedLastBeforeTheBar_data()
    {
        QTest::addColumn<QList<quint64>>("turns"); // 0: Zered's main window
        QTest::addColumn<QList<quint64>>("closed");
        QTest::addColumn<quint64>("pastedInto"); // 0: nowhere
        QTest::addColumn<QString>("line");
        QTest::newRow("an editor clicked while the bar stays up")
            << QList<quint64>{kEditorWindow} << QList<quint64>{} << kEditorWindow << kPasted;
        QTest::newRow("two applications, then back to Zered's window")
            << QList<quint64>{kEditorWindow, kTerminalWindow, 0} << QList<quint64>{}
            << kTerminalWindow << kPasted;
        QTest::newRow("nothing but Zered's own windows")
            << QList<quint64>{0} << QList<quint64>{} << quint64(0) << kNoneKnown;
        QTest::newRow("the application has closed since")
            << QList<quint64>{kEditorWindow, kTerminalWindow, 0} << QList<quint64>{kTerminalWindow}
            << quint64(0) << kClosed;
    }
    void pastesIntoTheApplicationUsedLastBeforeTheBar()
    {
        QFETCH(QList<quint64>, turns);
        QFETCH(QList<quint64>, closed);
        QFETCH(quint64, pastedInto);
        QFETCH(QString, line);
        SignedInStart start;
        for (const quint64 window : std::as_const(turns))
            start.turnTo(window);
        for (const quint64 window : std::as_const(closed))
            start.sink.closedWindows.insert(window);
        LogCapture log;
        start.sendFromTheBar(QStringLiteral("the prompt"));
        QCOMPARE(start.sink.clipboard, QStringLiteral("the prompt"));
        if (pastedInto != 0) {
            QVERIFY(!start.panel()->isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(start.sink.pastes.size(), 1, 2000);
            QCOMPARE(start.sink.focusAtPaste, QList<quint64>{pastedInto});
        } else {
            // Nothing to paste into: the bar stays, with its copied toast, for a paste by hand.
            QVERIFY(start.panel()->isVisible());
            QTest::qWait(AutoPasteService::kPanelPasteDelayMs + 100);
            QVERIFY(start.sink.pastes.isEmpty());
            QVERIFY(start.sink.activations.isEmpty());
        }
        QCOMPARE(log.lines(), QStringList{line});
    }

    // The window is looked at again when the keys have come up: Ctrl+V goes only into it.
    void aWindowThatDoesNotComeBackGetsNoPaste_data()
    {
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("line");
        QTest::newRow("closed while the keys come up") << true << kClosed;
        QTest::newRow("not brought back by the window manager") << false << kNotBack;
    }
    void aWindowThatDoesNotComeBackGetsNoPaste()
    {
        QFETCH(bool, closes);
        QFETCH(QString, line);
        SignedInStart start;
        start.turnTo(kEditorWindow);
        start.sink.modifierPollsHeld = 5;
        start.sink.activationRefused = !closes;
        LogCapture log;
        start.sendFromTheBar(QStringLiteral("x"));
        if (closes)
            start.sink.closedWindows.insert(kEditorWindow);
        QTRY_COMPARE_WITH_TIMEOUT(log.lines(), QStringList{line},
                                  AutoPasteService::kActivationWaitMs + 2000);
        QVERIFY(start.sink.pastes.isEmpty());
        QCOMPARE(start.sink.activations, closes ? QList<quint64>{} : QList<quint64>{kEditorWindow});
    }

    void fromPanelHidesThenPastesIntoTheEarlierWindow()
    {
        Fixture f;
        LogCapture log;
        QVERIFY(f.windows.panel()->isVisible());
        QElapsedTimer clock;
        clock.start();
        f.service.copyAndPasteFromPanel(QStringLiteral("the prompt"));

        QCOMPARE(f.sink.clipboard, QStringLiteral("the prompt"));
        QCOMPARE(f.sink.sounds, QStringList{QStringLiteral("Blow")});
        QVERIFY(!f.windows.panel()->isVisible()); // hidden at once
        QVERIFY(f.sink.pastes.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(f.sink.pastes.size(), 1, 2000);
        QVERIFY(clock.elapsed() >= AutoPasteService::kPanelPasteDelayMs);
        QCOMPARE(f.sink.pastes.first(), QStringLiteral("the prompt"));
        QCOMPARE(f.sink.focusAtPaste.first(), kEditorWindow);
        QVERIFY(log.contains(kPasted));
        QTest::qWait(300);
        QCOMPARE(f.sink.pastes.size(), 1);
    }

    void refusalsCopyButLeaveThePanel_data()
    {
        QTest::addColumn<bool>("autoPaste");
        QTest::addColumn<bool>("xtest");
        QTest::addColumn<QString>("line");
        QTest::newRow("auto-paste off") << false << true << kOff;
        QTest::newRow("no XTEST") << true << false << kNoAccess;
    }

    void refusalsCopyButLeaveThePanel()
    {
        QFETCH(bool, autoPaste);
        QFETCH(bool, xtest);
        QFETCH(QString, line);
        Fixture f;
        f.settings.setValue(QLatin1String(SettingsKey::autoPaste), autoPaste);
        f.sink.xtestAvailable = xtest;
        LogCapture log;

        f.service.copyAndPasteFromPanel(QStringLiteral("text"));
        QCOMPARE(f.sink.clipboard, QStringLiteral("text"));
        QCOMPARE(log.lines(), QStringList{line});
        QVERIFY(f.windows.panel()->isVisible());
        QTRY_VERIFY(f.service.showCopiedToast());
        QTest::qWait(AutoPasteService::kPanelPasteDelayMs + 100);
        QVERIFY(f.sink.pastes.isEmpty());
        QCOMPARE(log.lines().size(), 1);

        // The main window's variant refuses the same way, silently.
        log.clear();
        f.service.copyAndPaste(QStringLiteral("other"));
        QCOMPARE(f.sink.clipboard, QStringLiteral("other"));
        QTest::qWait(AutoPasteService::kPasteDelayMs + 100);
        QVERIFY(f.sink.pastes.isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void onboardingVariantPastesOnlyIntoAnotherProgram_data()
    {
        QTest::addColumn<int>("front"); // 0: another program, 1: one of ours, 2: unknown
        QTest::addColumn<bool>("pasted");
        QTest::newRow("another program in front") << 0 << true;
        QTest::newRow("our own window in front") << 1 << false;
        QTest::newRow("nothing known in front") << 2 << false;
    }
    void onboardingVariantPastesOnlyIntoAnotherProgram()
    {
        QFETCH(int, front);
        QFETCH(bool, pasted);
        Fixture f;
        QWidget onboardingWindow;
        onboardingWindow.resize(200, 100);
        onboardingWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&onboardingWindow));
        f.sink.activeWindow = front == 0   ? kEditorWindow
                              : front == 1 ? quint64(onboardingWindow.windowHandle()->winId())
                                           : 0;
        LogCapture log;
        f.service.copyAndPasteFromOnboarding(QStringLiteral("guided prompt"));
        QCOMPARE(f.sink.clipboard, QStringLiteral("guided prompt"));
        QCOMPARE(f.sink.sounds, QStringList{QStringLiteral("Blow")});
        QTRY_VERIFY(f.service.showCopiedToast());
        if (pasted)
            QTRY_COMPARE(f.sink.pastes, QStringList{QStringLiteral("guided prompt")});
        else
            QTest::qWait(100); // nothing may come: give it the time it would take
        QCOMPARE(f.sink.pastes,
                 pasted ? QStringList{QStringLiteral("guided prompt")} : QStringList{});
        // Copied only: the log says why, as the bar's does.
        QCOMPARE(log.lines(), QStringList{pasted ? kPasted : kNoneKnown});
        // The floating panel and the window it remembered are left alone.
        QVERIFY(f.windows.panel()->isVisible());
        QVERIFY(f.sink.activations.isEmpty());
    }

    void onboardingVariantChecksTheWindowWhenItPastes()
    {
        Fixture f;
        QWidget onboardingWindow;
        onboardingWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&onboardingWindow));
        f.sink.activeWindow = kEditorWindow;
        f.sink.modifierPollsHeld = 5; // Ctrl of Ctrl+Return still down
        f.service.copyAndPasteFromOnboarding(QStringLiteral("x"));
        // The user came back to the onboarding while the keys came up.
        f.sink.activeWindow = onboardingWindow.windowHandle()->winId();
        QTest::qWait(10 * AutoPasteService::kModifierPollMs);
        QTRY_COMPARE(f.sink.modifierPolls, 6);
        QVERIFY(f.sink.pastes.isEmpty());

        LogCapture log;
        f.settings.setValue(QLatin1String(SettingsKey::autoPaste), false);
        f.service.copyAndPasteFromOnboarding(QStringLiteral("y"));
        QCOMPARE(f.sink.clipboard, QStringLiteral("y"));
        QCOMPARE(log.lines(), QStringList{kOff});
    }

    // Someone else signed in: what the paste service still had to do for the earlier user's
    // prompt does not happen, and the toast about it goes.
    void dropPendingForgetsWhatIsStillToCome_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("modifierPolls"); // how long the keys stay down
        QTest::newRow("bar, before its paste delay") << "panel" << 0;
        QTest::newRow("bar, while the keys are down") << "panel" << 1000000;
        QTest::newRow("main window, before its paste delay") << "main" << 0;
        QTest::newRow("onboarding, while the keys are down") << "onboarding" << 1000000;
    }
    void dropPendingForgetsWhatIsStillToCome()
    {
        QFETCH(QString, variant);
        QFETCH(int, modifierPolls);
        Fixture f;
        f.sink.activeWindow = kTerminalWindow;
        f.sink.modifierPollsHeld = modifierPolls;
        if (variant == QLatin1String("panel"))
            f.service.copyAndPasteFromPanel(QStringLiteral("Bob's prompt"));
        else if (variant == QLatin1String("main"))
            f.service.copyAndPaste(QStringLiteral("Bob's prompt"));
        else
            f.service.copyAndPasteFromOnboarding(QStringLiteral("Bob's prompt"));
        if (modifierPolls > 0)
            QTRY_VERIFY(f.sink.modifierPolls > 0);
        QSignalSpy toast(&f.service, &AutoPasteService::showCopiedToastChanged);
        f.service.dropPending();
        f.sink.modifierPollsHeld = 0;
        QTest::qWait(AutoPasteService::kPasteDelayMs + 200);
        QVERIFY(f.sink.pastes.isEmpty());
        QVERIFY(f.sink.activations.isEmpty());
        QVERIFY(!f.service.showCopiedToast());
        for (const QList<QVariant>& change : std::as_const(toast))
            QCOMPARE(change.first().toBool(), false);

        // What comes after is delivered as ever.
        f.service.copyAndPasteFromPanel(QStringLiteral("Alice's prompt"));
        QTRY_VERIFY(f.service.showCopiedToast());
        QTRY_COMPARE_WITH_TIMEOUT(f.sink.pastes, QStringList{QStringLiteral("Alice's prompt")},
                                  2000);
    }

    void mainWindowVariantKeepsThePanelAndWaitsLonger()
    {
        Fixture f;
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        f.service.copyAndPaste(QStringLiteral("chat answer"));
        QVERIFY(f.windows.panel()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(f.sink.pastes.size(), 1, 3000);
        QVERIFY(clock.elapsed() >= AutoPasteService::kPasteDelayMs);
        QVERIFY(f.sink.activations.isEmpty()); // the focus stays where it is
        QCOMPARE(log.lines(), QStringList{kPasted});
    }

    void twoCopiesInQuickSuccessionPasteTheLatestTextTwice()
    {
        Fixture f;
        f.service.copyAndPasteFromPanel(QStringLiteral("first"));
        QTest::qWait(50);
        f.service.copyAndPasteFromPanel(QStringLiteral(""));
        QTRY_COMPARE_WITH_TIMEOUT(f.sink.pastes.size(), 2, 2000);
        // Each paste sends what the clipboard holds at that moment: an empty text is still
        // copied and pasted.
        QCOMPARE(f.sink.pastes, QStringList({QString(), QString()}));
        QCOMPARE(f.sink.clipboardWrites, 2);
    }

    void pasteWaitsForModifiersToBeReleased()
    {
        Fixture f;
        f.sink.modifierPollsHeld = 10;
        QElapsedTimer clock;
        clock.start();
        f.service.copyAndPasteFromPanel(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(f.sink.pastes.size(), 1, 3000);
        QCOMPARE(f.sink.modifierPolls, 11);
        QVERIFY(clock.elapsed() >=
                AutoPasteService::kPanelPasteDelayMs + 10 * AutoPasteService::kModifierPollMs);
    }

    void pasteGivesUpWaitingAfterTwoSeconds()
    {
        Fixture f;
        f.sink.modifierPollsHeld = 1000000; // a key that never comes up
        QElapsedTimer clock;
        clock.start();
        f.service.copyAndPasteFromPanel(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(f.sink.pastes.size(), 1, 5000);
        QVERIFY(clock.elapsed() >= AutoPasteService::kModifierWaitMs);
    }

    void failedKeyEventsPostNothingAndLogNothing()
    {
        Fixture f;
        f.sink.sendSucceeds = false;
        LogCapture log;
        f.service.copyAndPasteFromPanel(QStringLiteral("x"));
        QTest::qWait(AutoPasteService::kPanelPasteDelayMs + 150);
        QVERIFY(f.sink.pastes.isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void soundOffStillShowsTheToast()
    {
        Fixture f;
        f.settings.setValue(QLatin1String(SettingsKey::soundEnabled), false);
        f.service.copyAndPaste(QStringLiteral("x"));
        QVERIFY(!f.service.showCopiedToast()); // rises on a later turn, not during the call
        QTRY_VERIFY(f.service.showCopiedToast());
        QVERIFY(f.sink.sounds.isEmpty());
    }

    void toastLastsThreeSecondsAfterEachCopyAndOldResetsAreNotCancelled()
    {
        Fixture f;
        f.settings.setValue(QLatin1String(SettingsKey::autoPaste), false);
        auto falls = [&f] {
            return f.service.findChildren<QTimer*>(QStringLiteral("copiedToastHide"));
        };
        f.service.copyAndPaste(QStringLiteral("one"));
        QTRY_VERIFY(f.service.showCopiedToast());
        f.service.copyAndPaste(QStringLiteral("two"));
        QTRY_COMPARE(falls().size(), 2);
        const QList<QTimer*> pending = falls();
        for (const QTimer* fall : pending) {
            QVERIFY(fall->isActive());
            QCOMPARE(fall->interval(), AutoPasteService::kToastMs);
        }
        // The first copy's reset lowers the flag when its three seconds are up, before the
        // second copy's own reset could...
        pending.first()->start(0);
        QTRY_VERIFY(!f.service.showCopiedToast());
        // ...and the second copy's reset finds it already down: it stays down.
        QSignalSpy changes(&f.service, &AutoPasteService::showCopiedToastChanged);
        QVERIFY(pending.last()->isActive());
        pending.last()->start(0);
        QTRY_VERIFY(falls().isEmpty());
        QVERIFY(!f.service.showCopiedToast());
        QCOMPARE(changes.size(), 0);
    }

    void withoutPanelThePasteStillHappens()
    {
        QTemporaryDir dir;
        Settings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat));
        settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), true}});
        FakePasteSink sink;
        sink.activeWindow = kEditorWindow;
        WindowManager noPanel(&sink);
        AutoPasteService service(settings, sink, sink, sink, sink, &noPanel);
        service.copyAndPasteFromPanel(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(sink.pastes.size(), 1, 2000);
        QCOMPARE(sink.activations, QList<quint64>{kEditorWindow});
    }
};

QTEST_MAIN(AutoPasteServiceTest)
#include "AutoPasteServiceTest.moc"
