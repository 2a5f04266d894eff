#include "../../support/RecordingBackend.h"

#include "app/AppDelegate.h"
#include "backend/PromptHistoryStore.h"
#include "mainwindow/AuthViewModel.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "promptbar/GlobalShortcutManager.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace zered;

class AppDelegateTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir_;

    std::unique_ptr<Settings> freshSettings(const QString& name)
    {
        return std::make_unique<Settings>(
            std::make_unique<QSettings>(dir_.filePath(name), QSettings::IniFormat));
    }

private Q_SLOTS:
    void launchDefaults_data()
    {
        QTest::addColumn<QString>("systemLanguage");
        QTest::newRow("fr") << "fr";
        QTest::newRow("en") << "en";
    }

    void launchDefaults()
    {
        QFETCH(QString, systemLanguage);
        auto settings = freshSettings(QStringLiteral("defaults-%1.ini").arg(systemLanguage));
        AppDelegate::registerDefaults(*settings, systemLanguage);
        QCOMPARE(settings->boolValue(QLatin1String(SettingsKey::autoPaste)), true);
        QCOMPARE(settings->boolValue(QLatin1String(SettingsKey::soundEnabled)), true);
        QCOMPARE(settings->stringValue(QLatin1String(SettingsKey::language)), systemLanguage);
        for (const char* key :
             {SettingsKey::autoPaste, SettingsKey::soundEnabled, SettingsKey::language})
            QVERIFY(!settings->isStored(QLatin1String(key)));
    }

    // The application menu ends with "Quit Zered", and Ctrl+Q ends the event loop even though
    // closing windows never does (the bar lives on).
    void applicationMenuAndQuit()
    {
        QMainWindow window;
        AppDelegate::addApplicationMenu(&window);
        QMenu* menu = window.menuBar()->actions().value(0)->menu();
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("About Zered"), QStringLiteral("Check for Updates…"),
                              QStringLiteral("Quit Zered")}));
        QCOMPARE(menu->actions().last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The hot key leaves a lone Alt press and release in the focused window: the menu stays
        // closed and the next keys typed stay with the window.
        QTest::keyPress(&window, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(&window, Qt::Key_Alt);
        QTest::keyClick(&window, Qt::Key_Z);
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(!window.menuBar()->activeAction());
        QVERIFY(!menu->isVisible());
        QTimer::singleShot(0, &window,
                           [&window] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); });
        // Only a quit ends this loop in time; the watchdog's code tells the two apart.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        watchdog.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // "About Zered" stands beside the application: nothing else stops taking input (the bar
    // among them), and asking again brings the same one forward.
    void aboutIsOneNonModalWindow()
    {
        QMainWindow window;
        AppDelegate::addApplicationMenu(&window);
        window.show();
        QAction* about = window.menuBar()->actions().value(0)->menu()->actions().value(0);
        QCOMPARE(about->text(), QStringLiteral("About Zered"));
        const auto shownAbouts = [&window] {
            QList<QMessageBox*> out;
            for (QMessageBox* box : window.findChildren<QMessageBox*>())
                if (box->isVisible())
                    out.append(box);
            return out;
        };
        // A modal loop would hold the test here: the watchdog ends it, and the test fails.
        bool wasModal = false;
        QTimer watchdog;
        connect(&watchdog, &QTimer::timeout, &window, [&wasModal] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                wasModal = true;
                modal->close();
            }
        });
        watchdog.start(500);
        about->trigger();
        about->trigger();
        QVERIFY(!wasModal);
        QCOMPARE(shownAbouts().size(), 1);
        QMessageBox* box = shownAbouts().first();
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(box->text().startsWith(QStringLiteral("Zered ")));
        QPointer<QMessageBox> closed(box);
        box->close();
        QTRY_VERIFY(!closed);
        about->trigger();
        QCOMPARE(shownAbouts().size(), 1);
        shownAbouts().first()->close();
    }

    // `zered --toggle` that started Zered: the bar comes once the stored session is checked and
    // a user is signed in, and only then; a start that ends signed out leaves it hidden, and the
    // user's own toggle meanwhile is the last word.
    void toggleThatStartedZeredShowsTheBarOnceSignedIn_data()
    {
        QTest::addColumn<bool>("storedSession");
        QTest::addColumn<bool>("toggledMeanwhile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("signed in") << true << false << true;
        QTest::newRow("signed out") << false << false << false;
        // Shown by the user during the start, then hidden again: it stays hidden.
        QTest::newRow("toggled twice during the start") << true << true << false;
    }
    void toggleThatStartedZeredShowsTheBarOnceSignedIn()
    {
        QFETCH(bool, storedSession);
        QFETCH(bool, toggledMeanwhile);
        QFETCH(bool, shown);
        const QUuid ada = QUuid::createUuid();
        testsupport::RecordingBackend backend;
        QVERIFY(backend.start());
        backend.script("GET", "/rest/v1/prompt_history", 200, QJsonArray{});
        backend.script("GET", "/auth/v1/user", 200,
                       QJsonObject{{"id", ada.toString(QUuid::WithoutBraces)}});
        auto store = std::make_unique<MemorySessionStore>();
        if (storedSession)
            testsupport::awaitTask(
                store->save(QStringLiteral("sb-127-auth-token"),
                            QJsonDocument(testsupport::sessionJson(ada, "a0", "r0")).toJson()));
        SupabaseClient client(backend.url(), QStringLiteral("anon"), std::move(store));
        PromptHistoryStore history(client);
        AuthViewModel auth(&client.auth(), &history, nullptr);

        WindowManager::shared().setupPanelOnFirstShow([] { return new QWidget; });
        if (KeyablePanel* panel = WindowManager::shared().panel())
            panel->hide();
        const auto barShown = [] {
            const KeyablePanel* panel = WindowManager::shared().panel();
            return panel && panel->isVisible();
        };
        auto settings = freshSettings(QStringLiteral("toggle-start.ini"));
        AppDelegate delegate(*settings);
        QVERIFY(auth.isCheckingSession());
        delegate.showBarWhenSignedIn(auth);
        QVERIFY(!barShown());
        if (toggledMeanwhile) {
            delegate.handleInstanceMessage("toggle");
            QVERIFY(barShown());
            delegate.handleInstanceMessage("toggle");
            QVERIFY(!barShown());
        }
        QVERIFY(QTest::qWaitFor([&] { return !auth.isCheckingSession(); }));
        QCOMPARE(auth.isAuthenticated(), storedSession);
        QCoreApplication::processEvents();
        QCOMPARE(barShown(), shown);
        if (KeyablePanel* panel = WindowManager::shared().panel())
            panel->hide();
    }

    // What a second launch asks for through the single-instance channel: the hidden main window
    // comes back.
    void reopenShowsTheHiddenWindows()
    {
        auto settings = freshSettings(QStringLiteral("reopen.ini"));
        AppDelegate delegate(*settings);
        QMainWindow window;
        // The floating panel comes forward too, as the hot key shows it: asking first, so the
        // window in front is noted for a later paste.
        KeyablePanel panel;
        QSignalSpy cameForward(&panel, &KeyablePanel::aboutToComeForward);
        // The application's own panel, not made yet at that point, comes forward as well.
        WindowManager::shared().setupPanelOnFirstShow([] { return new QWidget; });
        QVERIFY(!window.isVisible());
        delegate.handleInstanceMessage("reopen");
        QVERIFY(window.isVisible());
        QVERIFY(panel.isVisible());
        QCOMPARE(cameForward.count(), 1);
        QVERIFY(WindowManager::shared().panel());
        QVERIFY(WindowManager::shared().panel()->isVisible());
        delegate.handleInstanceMessage("something else");
        QVERIFY(window.isVisible());
    }

    // A minimised main window is not on screen: starting Zered again while the bar is hidden
    // brings it back as it was (a maximised one stays maximised).
    void reopenBringsBackAMinimisedWindow_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void reopenBringsBackAMinimisedWindow()
    {
        QFETCH(bool, maximised);
        auto settings = freshSettings(QStringLiteral("minimised.ini"));
        AppDelegate delegate(*settings);
        QMainWindow window;
        window.show();
        if (maximised)
            window.setWindowState(Qt::WindowMaximized);
        window.setWindowState(window.windowState() | Qt::WindowMinimized);
        // Nothing else of the application is on screen: the bar is hidden.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != &window)
                w->hide();
        }
        QVERIFY(window.isVisible() && window.isMinimized());
        delegate.handleInstanceMessage("reopen");
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QCOMPARE(window.isMaximized(), maximised);
    }

    // Starting Zered again while something of it shows (the bar, or the main window itself under
    // another window) brings the main window to the front, active, where it was.
    void reopenBringsTheMainWindowForward_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("covered by another window") << "covered";
        QTest::newRow("minimised while the bar shows") << "minimised";
        QTest::newRow("closed while the bar shows") << "closed";
    }
    void reopenBringsTheMainWindowForward()
    {
        QFETCH(QString, state);
        auto settings = freshSettings(QStringLiteral("forward.ini"));
        AppDelegate delegate(*settings);
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        QMainWindow window;
        window.setGeometry(120, 90, 640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect where = window.geometry();
        QWidget bar(nullptr, Qt::Tool);
        bar.setGeometry(300, 700, 400, 60);
        bar.show();
        QWidget other;
        other.setGeometry(100, 80, 700, 560);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        if (state == QLatin1String("minimised"))
            window.setWindowState(Qt::WindowMinimized);
        else if (state == QLatin1String("closed"))
            window.close();
        if (state != QLatin1String("covered"))
            other.hide();

        delegate.handleInstanceMessage("reopen");
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.geometry(), where);
        QVERIFY(bar.isVisible());
    }
};

QTEST_MAIN(AppDelegateTest)
#include "AppDelegateTest.moc"
