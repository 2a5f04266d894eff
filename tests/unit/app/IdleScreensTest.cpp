// Every screen at rest costs nothing: once it has arrived and loaded, nothing paints, ticks, lays
// out or calls back while nothing changes, with the transitions on (a spring that never settles or
// a loop left running shows here). The caret's blink is the platform's: focus is cleared first.
#include "../../support/FakePasteSink.h"
#include "../../support/IdleProbe.h"
#include "SignedInWorld.h"

#include "app/ContentView.h"
#include "design/Color.h"
#include "design/Transition.h"
#include "design/Tween.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/ChatSidebarView.h"
#include "mainwindow/ChatView.h"
#include "onboarding/OBAnalysisViews.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingViewModel.h"
#include "onboarding/TutorialArrow.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace zered;
using namespace zered::testsupport;

namespace {

// The window of a signed-in user (a stored session) or of nobody, on the recording backend.
struct Window
{
    SignedInWorld world;
    std::unique_ptr<ContentView> view;

    bool open(bool signedIn)
    {
        if (!world.start(signedIn))
            return false;
        // The recording backend has no realtime socket: a channel's join waits out its time
        // limit, a network wait like the heartbeat's, not something the screen does.
        world.client->realtime().setJoinTimeout(std::chrono::seconds(30));
        view = std::make_unique<ContentView>(
            new AuthViewModel(&world.client->auth(), world.history.get(), nullptr), *world.settings,
            world.services());
        view->resize(1100, 720);
        view->show();
        const ContentView::Route route =
            signedIn ? ContentView::Route::AuthenticatedRoot : ContentView::Route::SignIn;
        return QTest::qWaitFor([&] { return view->route() == route; }, 20000);
    }
    ChatView& chat() const
    {
        return qobject_cast<AuthenticatedRootView*>(view->screen())->chatView();
    }
};

// A piece that moves for ever while shown, shown once in a window and then hidden.
template <typename Piece, typename... Args>
std::unique_ptr<QWidget> shownThenHidden(Args&&... args)
{
    auto host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    auto* piece = new Piece(std::forward<Args>(args)..., host.get());
    layout->addWidget(piece);
    host->resize(500, 400);
    host->show();
    if (!QTest::qWaitForWindowExposed(host.get()))
        return nullptr;
    piece->hide();
    return host;
}

} // namespace

class IdleScreensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Motion::setEnabled(true);
        // The window shows the bar after sign-in; here it is an empty stand-in.
        WindowManager::shared().setupPanel(new QWidget);
        // Pieces that reach for the process-wide backend (the document panel's preview loader)
        // find one configured, though nothing here asks it anything.
        qputenv("ZERED_SUPABASE_URL", "http://127.0.0.1:9");
        qputenv("ZERED_SUPABASE_ANON_KEY",
                "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
    }

    void screenAtRestDoesNothing_data()
    {
        QTest::addColumn<QString>("screen");
        // What the backend holds: history entries, notes and templates. A new user has one
        // entry after the onboarding; a list shorter than the screen's first batch has to stop
        // as surely as a long one.
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("notes");
        QTest::addColumn<int>("templates");
        for (const char* screen :
             {"sign-in", "floating bar", "onboarding welcome", "analysis dots, hidden",
              "analysis loader, hidden", "tutorial arrow, hidden"})
            QTest::newRow(screen) << QString::fromLatin1(screen) << 0 << 0 << 0;
        const struct
        {
            const char* name;
            int entries;
            int notes;
            int templates;
        } sizes[] = {
            {"empty", 0, 0, 0}, {"one", 1, 1, 1}, {"a few", 5, 5, 5}, {"many", 120, 40, 24}};
        for (const char* screen : {"dashboard", "Vault tab", "templates", "sidebar", "account page",
                                   "settings page", "document panel"}) {
            for (const auto& size : sizes) {
                // The panel shows a document: there is none to show in an empty Vault.
                if (size.notes == 0 && QLatin1String(screen) == QLatin1String("document panel"))
                    continue;
                const QString name = QString::fromLatin1(screen);
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(size.name)))
                    << name << size.entries << size.notes << size.templates;
            }
        }
    }

    void screenAtRestDoesNothing()
    {
        QFETCH(QString, screen);
        QFETCH(int, entries);
        QFETCH(int, notes);
        QFETCH(int, templates);
        IdleProbe probe;
        Window window;
        window.world.historySize = entries;
        // "… ago" follows the clock while it shows: an entry of a few seconds is rewritten each
        // second, as it should be. Two days old, its words stay for the test's second.
        window.world.historyAgeSecs = 2 * 24 * 3600;
        window.world.noteCount = notes;
        window.world.templateCount = templates;
        std::unique_ptr<QWidget> piece;
        // The bar's own pieces.
        QTemporaryDir dir;
        std::unique_ptr<Settings> barSettings;
        std::unique_ptr<FakePasteSink> sink;
        std::unique_ptr<AutoPasteService> paste;
        std::unique_ptr<DesktopViewModel> bar;
        std::unique_ptr<WindowManager> barWindow;

        if (screen == QLatin1String("sign-in")) {
            QVERIFY(window.open(false));
        } else if (screen == QLatin1String("floating bar")) {
            barSettings = std::make_unique<Settings>(std::make_unique<QSettings>(
                dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
            sink = std::make_unique<FakePasteSink>();
            paste = std::make_unique<AutoPasteService>(*barSettings, *sink, *sink, *sink, *sink,
                                                       nullptr);
            bar = std::make_unique<DesktopViewModel>();
            barWindow = std::make_unique<WindowManager>();
            barWindow->setupPanel(
                new FloatingRootView(bar.get(), *paste, FloatingRootView::defaultComponents()));
            barWindow->panel()->orderFront();
            QVERIFY(QTest::qWaitForWindowExposed(barWindow->panel()));
        } else if (screen == QLatin1String("onboarding welcome")) {
            QVERIFY(window.world.start(false));
            OnboardingServices services;
            services.settings = window.world.settings.get();
            piece = std::make_unique<OnboardingView>(
                SignedInWorld::user, [] {}, services, OnboardingView::PromptFlowFactory{}, nullptr);
            piece->resize(1100, 720);
            piece->show();
        } else if (screen == QLatin1String("analysis dots, hidden")) {
            piece = shownThenHidden<OBBouncingDots>(Color::zeredTextPrimary());
        } else if (screen == QLatin1String("analysis loader, hidden")) {
            piece = shownThenHidden<OBAnalysisLoader>(Color::zeredTextPrimary());
        } else if (screen == QLatin1String("tutorial arrow, hidden")) {
            piece = shownThenHidden<TutorialArrow>(QStringLiteral("Type your intent here."),
                                                   TutorialArrow::Direction::down);
        } else {
            QVERIFY(window.open(true));
            ChatView& chat = window.chat();
            if (screen == QLatin1String("Vault tab") || screen == QLatin1String("document panel"))
                chat.selectTab(ChatTab::vault);
            else if (screen == QLatin1String("templates"))
                chat.selectTab(ChatTab::templates);
            else if (screen == QLatin1String("sidebar"))
                chat.toggleSidebar();
            else if (screen == QLatin1String("account page"))
                chat.navigate(SidebarPage::account);
            else if (screen == QLatin1String("settings page"))
                chat.navigate(SidebarPage::settings);
            if (screen == QLatin1String("document panel")) {
                VaultView* vault = nullptr;
                QTRY_VERIFY((vault = qobject_cast<VaultView*>(chat.destinationView())) &&
                            !vault->viewModel().items().isEmpty());
                vault->setSelectedDocument(vault->viewModel().items().first());
                QTRY_VERIFY(vault->detailPanel());
            }
        }
        QVERIFY(!QTest::currentTestFailed());

        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        if (!probe.settle())
            QFAIL(qPrintable(QStringLiteral("never comes to rest, still doing:\n") +
                             probe.workDuring(300).join('\n')));
        const QStringList work = probe.workDuring(700);
        QVERIFY2(work.isEmpty(),
                 qPrintable(QStringLiteral("work done at rest:\n") + work.join('\n')));
    }
};

QTEST_MAIN(IdleScreensTest)
#include "IdleScreensTest.moc"
