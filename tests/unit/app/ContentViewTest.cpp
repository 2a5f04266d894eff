#include "../../support/FakeSecretItemSource.h"
#include "../../support/RecordingBackend.h"

#include "app/AuthenticatedRootView.h"
#include "app/ContentView.h"
#include "app/OnboardingGateView.h"
#include "backend/PermissionRequestService.h"
#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "backend/VaultUploadProgressService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "conversation/PermissionAlertModifier.h"
#include "conversation/VaultAnswerWriter.h"
#include "dashboard/DashboardView.h"
#include "design/Fonts.h"
#include "design/InputHold.h"
#include "design/PictureFade.h"
#include "design/PillButton.h"
#include "design/Transition.h"
#include "mainwindow/AuthView.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/ChatView.h"
#include "mainwindow/VaultSavedToast.h"
#include "onboarding/OnboardingDone.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/OnboardingViewModel.h"
#include "platform/OnboardingFlag.h"
#include "platform/Settings.h"
#include "platform/apple/AppleIdentityProvider.h"
#include "platform/secrets/CoffreFortStore.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/x11/ClipboardWriter.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"
#include "support/RecordPrinters.h"
#include "vault/VaultUploadProgressBanner.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;
using Route = ContentView::Route;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid ada = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid bob = QUuid::fromString(QStringLiteral("6fa459ea-ee8a-3ca4-894e-db77e160355e"));

// Apple answering at once with a token; the backend decides whose account it is.
class InstantApple final : public AppleIdentityProvider
{
public:
    QCoro::Task<QString> authorize(QString, QStringList) override
    {
        co_return QStringLiteral("apple.id.token");
    }
    void cancel() override {}
};

// Tells of every widget painted in the application while installed, and of every frame asked of
// a window.
struct PaintFilter : QObject
{
    std::function<void(QObject*)> onPaint;
    std::function<void()> onFrame;
    std::function<void(QObject*)> onShow;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            onPaint(watched);
        else if (event->type() == QEvent::UpdateRequest && onFrame)
            onFrame();
        else if (event->type() == QEvent::Show && onShow)
            onShow(watched);
        return false;
    }
};
} // namespace

class ContentViewTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    // What each signed-in root's main-window model works with.
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<PromptHistoryStore> promptHistory;
    std::unique_ptr<ConversationStore> conversations;
    std::unique_ptr<SupabaseConversationService> remoteConversations;
    testsupport::FakeSecretItemSource keyring;
    std::unique_ptr<CoffreFortStore> secrets;
    std::unique_ptr<PermissionRequestService> permissions;
    std::unique_ptr<VaultUploadProgressService> uploads;
    InstantApple apple;
    std::unique_ptr<ContentView> view;

    int conversationListReads() const
    {
        return backend->requestsTo("GET", "/rest/v1/conversations").size();
    }

    AuthViewModel& model() const { return view->authViewModel(); }

    void signIn(const QUuid& user)
    {
        backend->script("POST", "/auth/v1/token", 200, sessionJson(user, "a", "r"));
        awaitTask(model().signIn("someone@example.com", "pw"));
        QVERIFY(model().isAuthenticated());
    }
    void signOut()
    {
        awaitTask(model().signOut());
        QCOMPARE(view->route(), Route::SignIn);
    }

    // The onboarding on this test's settings, without network.
    OnboardingGateView::OnboardingFactory makeOnboarding()
    {
        return [this](QUuid userId, std::function<void()> onComplete, QWidget* parent) {
            OnboardingServices onboarding;
            onboarding.settings = settings.get();
            return new OnboardingView(userId, std::move(onComplete), onboarding, {}, nullptr,
                                      parent);
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        Motion::setEnabled(false);
        // As the launch does: the panel is made when it is first shown.
        WindowManager::shared().setupPanelOnFirstShow([] { return new QWidget; });
    }

    void init()
    {
        settings = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("%1.ini").arg(QUuid::createUuid().toString())),
            QSettings::IniFormat));
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        backend->script("POST", "/auth/v1/logout", 204, QJsonObject{});
        backend->script("GET", "/rest/v1/conversations", 200, QJsonArray{});
        backend->script("POST", "/rest/v1/conversations", 201, QJsonArray{});
        backend->script("GET", "/rest/v1/vault_documents", 200, QJsonArray{});
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey,
                                                  std::make_unique<MemorySessionStore>());
        vault = std::make_unique<VaultService>(*client, backend->url());
        promptHistory = std::make_unique<PromptHistoryStore>(*client);
        conversations = std::make_unique<ConversationStore>(
            dir.filePath(QStringLiteral("conversations-%1").arg(QUuid::createUuid().toString())));
        remoteConversations = std::make_unique<SupabaseConversationService>(*client);
        client->realtime().setJoinTimeout(std::chrono::seconds(2));
        secrets = std::make_unique<CoffreFortStore>(CoffreFortStore::defaultService, keyring);
        permissions = std::make_unique<PermissionRequestService>(*client, *secrets, backend->url());
        SignedInServices services;
        services.makeChatViewModel = [this](QObject* parent) {
            return new ChatViewModel(*vault, *promptHistory, *conversations, *remoteConversations,
                                     *settings, parent);
        };
        services.permissions = permissions.get();
        services.mainWindow.history = promptHistory.get();
        services.mainWindow.vault = vault.get();
        services.mainWindow.settings = settings.get();
        services.makeOnboarding = makeOnboarding();
        uploads = std::make_unique<VaultUploadProgressService>();
        services.uploadProgress = uploads.get();
        view = std::make_unique<ContentView>(new AuthViewModel(&client->auth(), nullptr, &apple),
                                             *settings, services);
        view->resize(900, 700);
        view->show();
        QCOMPARE(view->route(), Route::Splash);
        QVERIFY(QTest::qWaitFor([&] { return view->route() == Route::SignIn; }));
    }
    void cleanup()
    {
        view.reset();
        uploads.reset();
        permissions.reset();
        secrets.reset();
        remoteConversations.reset();
        conversations.reset();
        promptHistory.reset();
        vault.reset();
        client.reset();
        backend.reset();
    }

    void routing_data()
    {
        QTest::addColumn<bool>("checking");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<Route>("route");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("checking") << true << false << false << Route::Splash << QSize(500, 600);
        QTest::newRow("checking wins over signed in")
            << true << true << true << Route::Splash << QSize(500, 600);
        QTest::newRow("signed in, not onboarded")
            << false << true << false << Route::OnboardingGate << QSize(800, 600);
        QTest::newRow("signed in, onboarded")
            << false << true << true << Route::AuthenticatedRoot << QSize(800, 600);
        QTest::newRow("signed out") << false << false << false << Route::SignIn << QSize(500, 600);
        QTest::newRow("signed out, flag left from before")
            << false << false << true << Route::SignIn << QSize(500, 600);
    }
    void routing()
    {
        QFETCH(bool, checking);
        QFETCH(bool, authenticated);
        QFETCH(bool, onboarded);
        QFETCH(Route, route);
        QFETCH(QSize, minimum);
        QCOMPARE(ContentView::routeFor(checking, authenticated, onboarded), route);
        QCOMPARE(ContentView::minimumSizeFor(route), minimum);
    }

    void flagKeyIsPerUserInUpperCase()
    {
        QCOMPARE(onboardingFlagKey(ada),
                 QString("hasCompletedOnboarding_0F8FAD5B-D9CB-469F-A165-70867728950E"));
        markOnboardingCompleted(*settings, ada);
        QVERIFY(settings->isStored("hasCompletedOnboarding_0F8FAD5B-D9CB-469F-A165-70867728950E"));
        QVERIFY(hasCompletedOnboarding(*settings, ada));
        QVERIFY(!hasCompletedOnboarding(*settings, bob));
    }

    // Whoever answers Apple's page decides the account: the window names it, over whichever
    // screen follows, until the user changes.
    void appleSignInNamesTheAccount()
    {
        backend->script("POST", "/auth/v1/token", 200,
                        sessionJson(bob, "a", "r", 3600, QStringLiteral("mallory@example.net")));
        awaitTask(model().signInWithApple());
        QCOMPARE(view->route(), Route::OnboardingGate);
        auto* notice = view->findChild<VaultSavedToast*>(QStringLiteral("signInNotice"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->message(), QString("Signed in with Apple as mallory@example.net"));
        // Over the screen, not under it.
        QWidget* top = view->childAt(notice->geometry().center());
        QVERIFY(top == notice || notice->isAncestorOf(top));
        signOut();
        QTRY_VERIFY(!view->findChild<VaultSavedToast*>(QStringLiteral("signInNotice")));

        // A password sign-in names nobody.
        signIn(ada);
        QVERIFY(!view->findChild<VaultSavedToast*>(QStringLiteral("signInNotice")));
    }

    // The dashboard's fonts are loaded once a user is known, a restored session's behind the
    // splash; a sign-out asks for none, and nothing is left waiting.
    void fontsAreMadeReadyForAUserOnly()
    {
        // The sign-in screen looked at loads none.
        QTRY_COMPARE(Fonts::pendingPreparation(), 0);
        const qsizetype firstFrame =
            DashboardView::firstFrameFonts().size() + ChatView::firstFrameFonts().size();
        QList<qsizetype> whenSent;
        QList<qsizetype> forUser;
        connect(&model(), &AuthViewModel::isLoadingChanged, view.get(), [&](bool loading) {
            if (loading)
                whenSent << Fonts::pendingPreparation();
        });
        connect(&model(), &AuthViewModel::authenticatedUserIdChanged, view.get(),
                [&] { forUser << Fonts::pendingPreparation(); });
        markOnboardingCompleted(*settings, ada);
        // Queued as the sign-in is sent, and again for the user it signs in (loaded by then or
        // not).
        signIn(ada);
        QTRY_COMPARE(Fonts::pendingPreparation(), 0);
        signOut();
        QCOMPARE(whenSent, QList<qsizetype>{firstFrame});
        QCOMPARE(forUser.size(), 2);
        QVERIFY(forUser.at(0) >= firstFrame);
        QCOMPARE(forUser.at(1), 0);
    }

    void screensFollowTheUserAndTheirFlag()
    {
        QVERIFY(qobject_cast<AuthView*>(view->screen()));
        QCOMPARE(view->minimumSize(), QSize(500, 600));
        markOnboardingCompleted(*settings, ada);

        signIn(ada);
        QCOMPARE(view->route(), Route::AuthenticatedRoot);
        QCOMPARE(view->minimumSize(), QSize(800, 600));
        signOut();
        QVERIFY(!view->hasCompletedOnboarding());
        QVERIFY(qobject_cast<AuthView*>(view->screen()));

        // Another user reads their own flag.
        signIn(bob);
        QCOMPARE(view->route(), Route::OnboardingGate);
        auto* gate = qobject_cast<OnboardingGateView*>(view->screen());
        QVERIFY(gate);
        QVERIFY(QTest::qWaitFor([&] { return gate->onboarding() != nullptr; }));
        QCOMPARE(gate->userId(), std::optional<QUuid>(bob));
        // The onboarding's closing page completes it.
        auto* onboarding = qobject_cast<OnboardingView*>(gate->onboarding());
        QVERIFY(onboarding);
        onboarding->viewModel().goTo(OnboardingStep::Done);
        auto* closing = qobject_cast<OnboardingDone*>(onboarding->currentPage());
        QVERIFY(closing);
        // A person clicks once the screen has faded in (until then it takes no clicks).
        QTRY_VERIFY(!Transition::holdsInput(view->screen()) && !Transition::holdsInput(closing));
        QTest::mouseClick(closing->startButton(), Qt::LeftButton);
        QCOMPARE(view->route(), Route::AuthenticatedRoot);
        QVERIFY(hasCompletedOnboarding(*settings, bob));

        // Signing in again reads the stored flag afresh: straight to the main window.
        signOut();
        signIn(bob);
        QCOMPARE(view->route(), Route::AuthenticatedRoot);
    }

    // The route cross-fades: a click that lands while the screens fade (the second click of the
    // double click that signed in or finished the onboarding) presses nothing of the new screen.
    void noClickLandsWhileTheRouteFades_data()
    {
        QTest::addColumn<bool>("signingIn");
        QTest::newRow("signed in: to the main window") << true;
        QTest::newRow("signed out: to the sign-in screen") << false;
    }

    void noClickLandsWhileTheRouteFades()
    {
        QFETCH(bool, signingIn);
        markOnboardingCompleted(*settings, ada);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        if (!signingIn)
            signIn(ada);
        Motion::setEnabled(true);
        const auto transitionsOff = qScopeGuard([] { Motion::setEnabled(false); });
        QPointer<QAbstractButton> target;
        QPoint at;
        int clicks = 0;
        connect(
            view.get(), &ContentView::routeChanged, this,
            [&] {
                QWidget* screen = view->screen();
                // Laid out as it will show (it is readied hidden before its fade).
                Transition::prepare(screen);
                for (QAbstractButton* b : screen->findChildren<QAbstractButton*>()) {
                    if (b->isVisibleTo(screen) && b->isEnabled() && !b->size().isEmpty()) {
                        target = b;
                        break;
                    }
                }
                if (!target)
                    return;
                connect(target, &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
                at = target->mapTo(view.get(), target->rect().center());
                QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, at);
            },
            Qt::SingleShotConnection);
        if (signingIn)
            signIn(ada);
        else
            awaitTask(model().signOut());
        QCOMPARE(view->route(), signingIn ? Route::AuthenticatedRoot : Route::SignIn);
        QVERIFY(target);
        QCOMPARE(clicks, 0);

        // In place, the same spot presses the button.
        QTRY_VERIFY(view->screen()->isVisible() && !view->screen()->graphicsEffect());
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY2(clicks == 1, qPrintable(target ? target->accessibleName() : QString("gone")));
    }

    // The signed-in window arrives without holding the window for longer than a frame: the turn
    // that signed in builds its frame, later turns its page, lay it out and draw it where nobody
    // sees it (its top and bottom halves apart), show it and take the leaving screen's picture,
    // and only then its fade begins, from pictures ready.
    void theArrivingWindowIsReadiedInTurnsOfItsOwn()
    {
        markOnboardingCompleted(*settings, ada);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        Motion::setEnabled(true);
        const auto transitionsOff = qScopeGuard([] { Motion::setEnabled(false); });
        QPointer<QWidget> arriving;
        int turn = 0;
        QList<int> drawnInTurn; // the turn of each painting of the arriving window's pieces
        PaintFilter filter;
        filter.onPaint = [&](QObject* watched) {
            for (QObject* o = watched; o; o = o->parent()) {
                if (qobject_cast<AuthenticatedRootView*>(o)) {
                    drawnInTurn << turn;
                    return;
                }
            }
        };
        qApp->installEventFilter(&filter);
        const auto unfilter = qScopeGuard([&] { qApp->removeEventFilter(&filter); });
        connect(
            view.get(), &ContentView::routeChanged, this, [&] { arriving = view->screen(); },
            Qt::SingleShotConnection);
        const QPointer<QWidget> leaving = view->screen();
        signIn(ada);
        auto* root = qobject_cast<AuthenticatedRootView*>(arriving.data());
        QVERIFY(root);
        // Its frame built, and nothing more, in the turn of the sign-in.
        QVERIFY(drawnInTurn.isEmpty());
        QVERIFY(!arriving->isVisible());
        QVERIFY(!root->chatView().destinationView());
        // Each frame of the window begins a turn: the old screen is drawn between two of them.
        filter.onFrame = [&] { ++turn; };
        std::optional<qreal> opacityWhenShown;
        filter.onShow = [&](QObject* watched) {
            if (watched != arriving || opacityWhenShown)
                return;
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(arriving->graphicsEffect());
            opacityWhenShown = fade ? fade->opacity() : 1.0;
        };
        QTRY_VERIFY(arriving->isVisible());
        QVERIFY(turn < 20);
        // Drawn before it showed, in parts over several frames; shown transparent, to fade in.
        QVERIFY(QSet<int>(drawnInTurn.cbegin(), drawnInTurn.cend()).size() >= 2);
        QCOMPARE(opacityWhenShown, std::optional<qreal>(0.0));
        QVERIFY(qobject_cast<DashboardView*>(root->chatView().destinationView()));
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(arriving->graphicsEffect());
        QVERIFY(fade);
        // The leaving screen's picture is taken in a turn before the fade, and is what it shows.
        const QPointer<PictureFade> picture = dynamic_cast<PictureFade*>(leaving->graphicsEffect());
        QVERIFY(picture);
        // Seen as each frame begins: the first one the fade shows in has the picture already.
        int takenAtFadesFirstFrame = -1;
        filter.onFrame = [&] {
            if (takenAtFadesFirstFrame < 0 && fade->opacity() > 0 && picture)
                takenAtFadesFirstFrame = picture->picturesTaken();
        };
        QTRY_VERIFY(fade->opacity() > 0.2);
        QCOMPARE(takenAtFadesFirstFrame, 1);
        QVERIFY(picture);
        QCOMPARE(picture->picturesTaken(), 1);
        QTRY_VERIFY(!arriving->graphicsEffect());
    }

    // A sign-out while the signed-in window is still readied, whichever turn it has reached, ends
    // it; the turns it had queued do nothing to the next window, which arrives whole. A second
    // sign-in while the first one's window arrives changes nothing.
    void anArrivalCutShortLeavesTheNextOneWhole_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<bool>("signsOut");
        for (int turns = 0; turns <= 7; ++turns) {
            QTest::addRow("sign-out after %d turns", turns) << turns << true;
            QTest::addRow("second sign-in after %d turns", turns) << turns << false;
        }
    }
    void anArrivalCutShortLeavesTheNextOneWhole()
    {
        QFETCH(int, turns);
        QFETCH(bool, signsOut);
        markOnboardingCompleted(*settings, ada);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        Motion::setEnabled(true);
        const auto transitionsOff = qScopeGuard([] { Motion::setEnabled(false); });
        // No signed-in window is ever drawn without its page.
        bool drawnWithoutPage = false;
        PaintFilter filter;
        filter.onPaint = [&](QObject* watched) {
            for (QObject* o = watched; o; o = o->parent()) {
                if (auto* root = qobject_cast<AuthenticatedRootView*>(o)) {
                    drawnWithoutPage |= !root->chatView().destinationView();
                    return;
                }
            }
        };
        int frames = 0;
        filter.onFrame = [&] { ++frames; };
        // Each frame of the window begins a turn of the arrival.
        const auto waitForFrames = [&](int count) {
            const int until = frames + count;
            QVERIFY(QTest::qWaitFor([&] { return frames >= until; }));
        };
        qApp->installEventFilter(&filter);
        const auto unfilter = qScopeGuard([&] { qApp->removeEventFilter(&filter); });

        signIn(ada);
        const QPointer<AuthenticatedRootView> first =
            qobject_cast<AuthenticatedRootView*>(view->screen());
        QVERIFY(first);
        if (signsOut) {
            // The session ends a few turns after the arrival has had `turns` of its own (the
            // answer takes some too): the rows go past every turn of it and into its fade.
            QCoro::Task<void> signingOut = model().signOut();
            waitForFrames(turns);
            awaitTask(std::move(signingOut));
            QVERIFY(qobject_cast<AuthView*>(view->screen()));
            QTRY_VERIFY(!first);
            QTRY_VERIFY(!view->screen()->graphicsEffect());
            signIn(ada);
        } else {
            // The answer to a second click finds the user signed in: the window arriving stays.
            waitForFrames(turns);
            backend->script("POST", "/auth/v1/token", 200, sessionJson(ada, "a2", "r2"));
            awaitTask(model().signIn("someone@example.com", "pw"));
            QCOMPARE(view->screen(), first.data());
        }
        const QPointer<AuthenticatedRootView> root =
            qobject_cast<AuthenticatedRootView*>(view->screen());
        QVERIFY(root);
        QTRY_VERIFY(root && root->isVisible() && !root->graphicsEffect());
        QVERIFY(qobject_cast<DashboardView*>(root->chatView().destinationView()));
        // One screen is left: the window's other child is the access card's layer, which lies
        // over whatever screen shows.
        const auto screens = [this] {
            int count = 0;
            for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                count += qobject_cast<PermissionAlertModifier*>(child) ? 0 : 1;
            return count;
        };
        QTRY_COMPARE(screens(), 1);
        QCOMPARE(view->route(), Route::AuthenticatedRoot);
        QVERIFY(!drawnWithoutPage);
    }

    // The sign-in screen holds still while it fades in over the signed-in window that leaves:
    // it is drawn once for the fade, while the leaving window, which may move by itself, is
    // drawn at each frame.
    void theSignInScreenIsDrawnOnceForItsFade()
    {
        markOnboardingCompleted(*settings, ada);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        signIn(ada);
        const QPointer<QWidget> leaving = view->screen();
        QTRY_VERIFY(!leaving->graphicsEffect());
        Motion::setEnabled(true);
        const auto transitionsOff = qScopeGuard([] { Motion::setEnabled(false); });
        QPointer<QWidget> arriving;
        int arrivingDrawn = 0;
        int leavingDrawn = 0;
        PaintFilter filter;
        filter.onPaint = [&](QObject* watched) {
            if (arriving && watched == arriving && arriving->graphicsEffect())
                ++arrivingDrawn;
            else if (leaving && leaving->graphicsEffect() && watched->isWidgetType() &&
                     leaving->isAncestorOf(static_cast<QWidget*>(watched)))
                ++leavingDrawn;
        };
        qApp->installEventFilter(&filter);
        const auto unfilter = qScopeGuard([&] { qApp->removeEventFilter(&filter); });
        connect(
            view.get(), &ContentView::routeChanged, this, [&] { arriving = view->screen(); },
            Qt::SingleShotConnection);
        signOut();
        QVERIFY(qobject_cast<AuthView*>(arriving.data()));
        QTRY_VERIFY(!arriving->graphicsEffect() && !leaving);
        QVERIFY2(leavingDrawn >= 3, qPrintable(QString::number(leavingDrawn)));
        QVERIFY2(arrivingDrawn <= 2, qPrintable(QString::number(arrivingDrawn)));
    }

    // Every route's fade draws both screens whole, pieces under an effect of their own (a pill
    // button with its shadow) included: none is refused a painter ("A paint device can only be
    // painted by one painter at a time") and left out of a frame.
    void fadesDrawEveryPiece_data()
    {
        QTest::addColumn<QString>("fade");
        for (const char* fade : {"sign-in to onboarding", "onboarding to window",
                                 "sign-in to window", "window to sign-in"})
            QTest::newRow(fade) << QString::fromLatin1(fade);
    }

    void fadesDrawEveryPiece()
    {
        QFETCH(QString, fade);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const bool onboards = fade == QLatin1String("sign-in to onboarding") ||
                              fade == QLatin1String("onboarding to window");
        if (!onboards)
            markOnboardingCompleted(*settings, ada);
        if (fade == QLatin1String("onboarding to window")) {
            signIn(ada);
            QCOMPARE(view->route(), Route::OnboardingGate);
            auto* gate = qobject_cast<OnboardingGateView*>(view->screen());
            QTRY_VERIFY(gate->onboarding());
            qobject_cast<OnboardingView*>(gate->onboarding())
                ->viewModel()
                .goTo(OnboardingStep::Done);
        } else if (fade == QLatin1String("window to sign-in")) {
            signIn(ada);
        }
        QTRY_VERIFY(!view->screen()->graphicsEffect());
        Motion::setEnabled(true);
        const auto transitionsOff = qScopeGuard([] { Motion::setEnabled(false); });
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainter|Painter not active")));
        const QPointer<QWidget> leaving = view->screen();
        if (fade == QLatin1String("onboarding to window"))
            view->completeOnboarding();
        else if (fade == QLatin1String("window to sign-in"))
            signOut();
        else
            signIn(ada);
        QVERIFY(view->screen() != leaving);
        QTRY_VERIFY(!leaving && !view->screen()->graphicsEffect());
    }

    // The window's minimum is the larger of the route's and the shown screen's own: the
    // onboarding needs 880 points across, and more height where a page's fixed rows need it.
    void minimumSizeIsTheRoutesOrTheScreens_data()
    {
        QTest::addColumn<int>("where"); // 0 signed out, 1 onboarded, 2 onboarding, 3 its role page
        QTest::addColumn<QSize>("minimum"); // empty: what the page needs, above 600
        QTest::newRow("sign-in screen") << 0 << QSize(500, 600);
        QTest::newRow("main window") << 1 << QSize(800, 600);
        QTest::newRow("onboarding") << 2 << QSize(880, 600);
        QTest::newRow("onboarding, a page taller than the window") << 3 << QSize();
    }
    void minimumSizeIsTheRoutesOrTheScreens()
    {
        QFETCH(int, where);
        QFETCH(QSize, minimum);
        if (where == 1)
            markOnboardingCompleted(*settings, ada);
        if (where > 0)
            signIn(ada);
        if (where >= 2) {
            auto* gate = qobject_cast<OnboardingGateView*>(view->screen());
            QVERIFY(gate);
            QTRY_VERIFY(gate->onboarding());
            auto* onboarding = qobject_cast<OnboardingView*>(gate->onboarding());
            if (where == 3) {
                onboarding->viewModel().goTo(OnboardingStep::RoleSelect);
                minimum = onboarding->minimumSize();
                QVERIFY(minimum.height() > 600);
            }
        }
        QTRY_COMPARE(view->minimumSize(), minimum);
    }

    void gateAsksAgainUntilThereIsASession()
    {
        OnboardingGateView gate(
            model(), [] {}, nullptr, makeOnboarding());
        gate.show();
        QTest::qWait(100);
        QVERIFY(!gate.userId());
        QVERIFY(!gate.onboarding());
        backend->script("POST", "/auth/v1/token", 200, sessionJson(ada, "a", "r"));
        awaitTask(client->auth().signIn("ada@example.com", "pw"));
        QSignalSpy found(&gate, &OnboardingGateView::userIdChanged);
        QVERIFY(found.wait(OnboardingGateView::kRetryMs + 1000));
        QCOMPARE(gate.userId(), std::optional<QUuid>(ada));
        QVERIFY(gate.onboarding());
    }

    void completingWithoutAUserChangesNothing()
    {
        view->completeOnboarding();
        QCOMPARE(view->route(), Route::SignIn);
        QVERIFY(!view->hasCompletedOnboarding());
        QVERIFY(settings->isStored(onboardingFlagKey(ada)) == false);
    }

    void startUpRunsOncePerRootAndMovesThePanel()
    {
        markOnboardingCompleted(*settings, ada);
        signIn(ada);
        QPointer<AuthenticatedRootView> root = qobject_cast<AuthenticatedRootView*>(view->screen());
        QVERIFY(root);
        QVERIFY(root->userIdLoaded());
        QVERIFY(QTest::qWaitFor([&] {
            return WindowManager::shared().panel() && WindowManager::shared().panel()->isVisible();
        }));
        KeyablePanel* panel = WindowManager::shared().panel();
        QTRY_COMPARE(root->chatViewModel().userId(), std::optional<QUuid>(ada));
        QTRY_COMPARE(permissions->userId(), std::optional<QUuid>(ada));
        QTRY_VERIFY(backend->lastJoin(QStringLiteral("realtime:public:permission_requests")));
        // The start-up's end: the list read, and a first conversation made.
        QTRY_VERIFY(!root->chatViewModel().history().isEmpty());
        QCOMPARE(conversationListReads(), 1);
        QSignalSpy again(root, &AuthenticatedRootView::startUpFinished);
        root->hide();
        root->show();
        awaitTask(root->loadCurrentUser());
        QTest::qWait(20);
        QCOMPARE(again.count(), 0);
        QCOMPARE(conversationListReads(), 1);

        // The main window's sign-out stops the listener, hides the panel and drops the root; the
        // next sign-in starts a new one.
        awaitTask(root->performSignOut());
        QCOMPARE(view->route(), Route::SignIn);
        QVERIFY(!permissions->userId());
        QVERIFY(!panel->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return root.isNull(); }));
        signIn(ada);
        auto* next = qobject_cast<AuthenticatedRootView*>(view->screen());
        QVERIFY(next);
        QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }));
        QTRY_COMPARE(conversationListReads(), 2);
        QCOMPARE(next->chatViewModel().userId(), std::optional<QUuid>(ada));
        QCOMPARE(permissions->userId(), std::optional<QUuid>(ada));
    }

    // The signed-in window is made anew for each user, but some of what it showed lives in the
    // services: an import's banner, form answers waiting to be written. Whoever signs in next
    // finds none of the last user's, whichever way that user left.
    void theNextUserFindsNothingOfTheLastOnes_data()
    {
        QTest::addColumn<bool>("deletesAccount");
        // Something of the user's own copied after Zered's prompt: theirs stays.
        QTest::addColumn<bool>("copiedSince");
        QTest::newRow("signed out") << false << false;
        QTest::newRow("deleted the account") << true << false;
        QTest::newRow("signed out, own copy since") << false << true;
    }
    void theNextUserFindsNothingOfTheLastOnes()
    {
        QFETCH(bool, deletesAccount);
        QFETCH(bool, copiedSince);
        QClipboard* clipboard = QGuiApplication::clipboard();
        markOnboardingCompleted(*settings, ada);
        markOnboardingCompleted(*settings, bob);
        signIn(bob);
        QCOMPARE(view->route(), Route::AuthenticatedRoot);

        // Bob's import is on its way; two sets of a form's answers are written one after the
        // other, the second waiting behind the first, which the backend holds.
        uploads->begin(QStringLiteral("Bob's lease.pdf"));
        uploads->setStep(VaultUploadStep::processing());
        const QString documents = QStringLiteral("/rest/v1/vault_documents");
        backend->script("PATCH", documents, RecordingBackend::Reply{204, {}, {}, true});
        VaultAnswerWriter& answers = VaultAnswerWriter::of(*vault);
        QSignalSpy settled(&answers, &VaultAnswerWriter::settled);
        const QUuid form = QUuid::createUuid();
        InteractiveResponse first = InteractiveResponse::withEmptyMaps();
        first.textValues->insert(QStringLiteral("rent"), QStringLiteral("900"));
        InteractiveResponse second = first;
        second.textValues->insert(QStringLiteral("rent"), QStringLiteral("950"));
        answers.save(form, first);
        answers.save(form, second);
        QTRY_COMPARE(backend->requestsTo("PATCH", documents).size(), 1);
        QtClipboardWriter().setText(QStringLiteral("Bob's prompt"));
        if (copiedSince)
            clipboard->setText(QStringLiteral("Bob's own words"));

        if (deletesAccount) {
            model().setAccountRemoval({client.get(), settings.get(), conversations.get()});
            backend->script("POST", "/rest/v1/rpc/delete_own_account", 204, QJsonValue());
            QVERIFY(awaitTask(model().deleteAccount()));
        } else {
            awaitTask(model().signOut());
        }
        QCOMPARE(view->route(), Route::SignIn);
        QVERIFY(!uploads->isVisible());
        QCOMPARE(uploads->documentTitle(), QString());
        QCOMPARE(clipboard->text(), copiedSince ? QStringLiteral("Bob's own words") : QString());
        // The write under way ends; the one waiting never goes out, and its document tells so.
        backend->releaseHeld();
        QVERIFY(settled.wait(5000));
        QCOMPARE(settled.first().at(0).value<QUuid>(), form);
        QCOMPARE(settled.first().at(1).value<std::optional<QString>>(),
                 std::optional<QString>(VaultAnswerWriter::signedOutFailure));

        signIn(ada);
        auto* root = qobject_cast<AuthenticatedRootView*>(view->screen());
        QVERIFY(root);
        VaultUploadProgressBanner* banner = root->uploadBanner();
        QVERIFY(banner);
        QCOMPARE(banner->presence(), 0.0);
        QVERIFY(!banner->isVisible());
        QCOMPARE(banner->documentTitleText(), QString());
        QTest::qWait(50);
        backend->releaseHeld();
        QTest::qWait(50);
        QCOMPARE(backend->requestsTo("PATCH", documents).size(), 1);
    }

    // The server ends the session of the signed-in user (here: it refuses the session's
    // refresh, as after a sign-out carried out late): the window goes to the sign-in screen,
    // which says why, the bar hides and the permission listener stops, as at a sign-out.
    void aSessionTheServerEndedBringsTheSignInScreen()
    {
        markOnboardingCompleted(*settings, ada);
        signIn(ada);
        QPointer<AuthenticatedRootView> root = qobject_cast<AuthenticatedRootView*>(view->screen());
        QVERIFY(root);
        QTRY_COMPARE(permissions->userId(), std::optional<QUuid>(ada));
        QTRY_VERIFY(WindowManager::shared().panel() &&
                    WindowManager::shared().panel()->isVisible());

        backend->script("POST", "/auth/v1/token", 400,
                        QJsonObject{{"msg", "Invalid Refresh Token: Refresh Token Not Found"}});
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(client->auth().refreshSession()));
        QCOMPARE(view->route(), Route::SignIn);
        auto* signInScreen = qobject_cast<AuthView*>(view->screen());
        QVERIFY(signInScreen);
        QTRY_VERIFY(!Transition::holdsInput(signInScreen));
        bool told = false;
        for (const QLabel* label : signInScreen->findChildren<QLabel*>())
            told =
                told || (label->isVisible() && label->text() == AuthViewModel::sessionEndedMessage);
        QVERIFY(told);
        QVERIFY(!permissions->userId());
        QVERIFY(!WindowManager::shared().panel()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return root.isNull(); }));
        // The next Login clears the word and signs in.
        signIn(ada);
        QVERIFY(!model().errorMessage());
        QCOMPARE(view->route(), Route::AuthenticatedRoot);
    }

    // The bar waits for nothing on the network: a realtime server slow to let the permission
    // listener join (it has two seconds here) does not keep it away.
    void theBarComesForwardWhileTheListenerJoins()
    {
        KeyablePanel* panel = WindowManager::shared().ensurePanel();
        panel->orderOut();
        backend->setDelayJoinReplies(true);
        markOnboardingCompleted(*settings, ada);
        signIn(ada);
        QVERIFY(qobject_cast<AuthenticatedRootView*>(view->screen()));
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 1000);
        QTRY_VERIFY(backend->lastJoin(QStringLiteral("realtime:public:permission_requests")));
        backend->releaseJoinReplies();
        QTRY_COMPARE(conversationListReads(), 1);
    }

    // No screen needs the conversation list first: a server slow to give it (a read may wait
    // its whole time-out) does not keep the bar away. The list still loads after the listener.
    void theBarComesForwardWhileTheConversationsLoad()
    {
        KeyablePanel* panel = WindowManager::shared().ensurePanel();
        panel->orderOut();
        backend->unscript("GET", "/rest/v1/conversations");
        backend->script("GET", "/rest/v1/conversations",
                        RecordingBackend::Reply{200, "[]", "application/json", true});
        markOnboardingCompleted(*settings, ada);
        signIn(ada);
        auto* root = qobject_cast<AuthenticatedRootView*>(view->screen());
        QVERIFY(root);
        QSignalSpy finished(root, &AuthenticatedRootView::startUpFinished);
        QTRY_VERIFY(panel->isVisible());
        QTRY_VERIFY(backend->lastJoin(QStringLiteral("realtime:public:permission_requests")));
        QTRY_COMPARE(conversationListReads(), 1);
        QVERIFY(root->chatViewModel().history().isEmpty());
        QCOMPARE(finished.count(), 0);

        backend->releaseHeld();
        QVERIFY(finished.wait());
        QCOMPARE(root->chatViewModel().history().size(), 1); // a first conversation, made now
        QVERIFY(panel->isVisible());
    }
};

QTEST_MAIN(ContentViewTest)
#include "ContentViewTest.moc"
