#include "app/ContentView.h"

#include "app/OnboardingGateView.h"
#include "app/SessionSplashView.h"
#include "backend/VaultService.h"
#include "backend/VaultUploadProgressService.h"
#include "conversation/VaultAnswerWriter.h"
#include "dashboard/DashboardView.h"
#include "design/AfterNextFrame.h"
#include "design/BundledImages.h"
#include "design/Fonts.h"
#include "design/InputHold.h"
#include "design/Motion.h"
#include "design/PacedAnimation.h"
#include "design/PictureFade.h"
#include "design/Transition.h"
#include "design/ZeredStrings.h"
#include "mainwindow/AuthView.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/ChatView.h"
#include "mainwindow/VaultSavedToast.h"
#include "platform/AppConfig.h"
#include "platform/LocaleDates.h"
#include "platform/Log.h"
#include "platform/OnboardingFlag.h"
#include "platform/Settings.h"
#include "platform/x11/ClipboardWriter.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"
#include "vault/VaultItemSaver.h"

#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QWindow>

#include <QVariantAnimation>
#include <algorithm>

#include <malloc.h>

namespace zered {

namespace {
// Where the sign-in notice sits: under the signed-in window's top bar, as its toasts do.
constexpr int kNoticeTop = 80;
constexpr int kNoticeMaxWidth = 520;
constexpr int kNoticeMs = 10000;

void setOpacity(QWidget* widget, qreal opacity)
{
    if (!widget)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        // The splash and the sign-in screen hold still while they fade, so each is drawn once
        // for the whole fade. The onboarding and the signed-in window move by themselves as they
        // arrive or leave (entrances, pulses, spinners) and are drawn at every frame.
        if (qobject_cast<SessionSplashView*>(widget) || qobject_cast<AuthView*>(widget))
            effect = new PictureFade(widget);
        else
            effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
    // At full strength a plain fade adds nothing, and Qt would draw the screen through it
    // straight into the window without handing its painter on: a piece under an effect of its
    // own (a pill button with its shadow) is then refused a painter and left out of the frame.
    // Off at full strength, the screen is drawn as it is without a fade. A picture fade stays
    // on: it keeps the picture it readies for the fade about to begin.
    if (!dynamic_cast<PictureFade*>(effect))
        effect->setEnabled(opacity < 1.0);
}
} // namespace

ContentView::ContentView(AuthViewModel* authViewModel, Settings& settings,
                         SignedInServices services, QWidget* parent)
    : QWidget(parent)
    , authViewModel_(authViewModel)
    , settings_(settings)
    , services_(std::move(services))
{
    setObjectName(QStringLiteral("contentView"));
    authViewModel_->setParent(this);
    // The services' late answers are checked against this window's sign-ins.
    SignedInSession::setWindow(authViewModel_);
    // Screens that set no font of their own get the window's body face.
    setFont(Fonts::instrumentSans(14));

    fade_ = new PacedAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(kRouteFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const qreal t = Motion::easeInOut(v.toReal());
        setOpacity(screen_, t);
        setOpacity(outgoing_, 1 - t);
    });
    connect(fade_, &QVariantAnimation::finished, this, &ContentView::finishFade);

    connect(authViewModel_, &AuthViewModel::isCheckingSessionChanged, this,
            [this] { updateRoute(true); });
    connect(authViewModel_, &AuthViewModel::isAuthenticatedChanged, this,
            [this] { updateRoute(true); });
    connect(authViewModel_, &AuthViewModel::authenticatedUserIdChanged, this,
            &ContentView::onAuthenticatedUserChange);
    connect(authViewModel_, &AuthViewModel::appleSignInEmailChanged, this,
            &ContentView::followAppleSignIn);
    connect(authViewModel_, &AuthViewModel::isLoadingChanged, this, [this](bool loading) {
        // A sign-in sent from the sign-in screen: the signed-in window's first frame is readied
        // while the answer is on its way, so the turn that builds it does not wait on them.
        if (loading && route_ == Route::SignIn)
            prepareSignedInFrame();
    });

    route_ = routeFor(authViewModel_->isCheckingSession(), authViewModel_->isAuthenticated(),
                      hasCompletedOnboarding_);
    screen_ = makeScreen(route_, true);
    updateMinimumSize();
}

ContentView::ContentView(QWidget* parent)
    : ContentView(AuthViewModel::create(), Settings::shared(), {}, parent)
{
    processWide_ = true;
}

ContentView::~ContentView()
{
    SignedInSession::clearWindow(authViewModel_);
}

ContentView::Route ContentView::routeFor(bool isCheckingSession, bool isAuthenticated,
                                         bool hasCompletedOnboarding)
{
    if (isCheckingSession)
        return Route::Splash;
    if (isAuthenticated && !hasCompletedOnboarding)
        return Route::OnboardingGate;
    if (isAuthenticated)
        return Route::AuthenticatedRoot;
    return Route::SignIn;
}

QSize ContentView::minimumSizeFor(Route route)
{
    switch (route) {
    case Route::OnboardingGate:
    case Route::AuthenticatedRoot:
        return {800, 600};
    case Route::Splash:
    case Route::SignIn:
        break;
    }
    return {500, 600};
}

void ContentView::completeOnboarding()
{
    const std::optional<QUuid> userId = authViewModel_->authenticatedUserId();
    if (!userId)
        return;
    markOnboardingCompleted(settings_, *userId);
    hasCompletedOnboarding_ = true;
    updateRoute(true);
}

void ContentView::onAuthenticatedUserChange(const std::optional<QUuid>& userId)
{
    forgetEarlierUser();
    if (userId) {
        // Readied before the window that follows is built. A signed-out start never needs them.
        prepareSignedInFrame();
        hasCompletedOnboarding_ = zered::hasCompletedOnboarding(settings_, *userId);
        updateRoute(false);
        return;
    }
    hasCompletedOnboarding_ = false;
    updateRoute(false);
    if (KeyablePanel* panel = WindowManager::shared().panel())
        panel->orderOut();
    // The prompt last put on the clipboard was the leaving user's: the next one's Ctrl+V must
    // not paste it. What was copied since, here or elsewhere, stays.
    if (QtClipboardWriter::takeBackOwnText())
        zlog(QStringLiteral("[ContentView] The leaving user's prompt was taken off the clipboard"));
}

void ContentView::forgetEarlierUser()
{
    // The signed-in window is made anew for each user; what outlives it is the services'.
    VaultUploadProgressService& uploads =
        services_.uploadProgress ? *services_.uploadProgress : VaultUploadProgressService::shared();
    uploads.forgetUser();
    // Without a backend nobody can have been signed in, and the shared Vault needs one.
    VaultService* vault = services_.mainWindow.vault;
    if (!vault && AppConfig::current().hasBackend())
        vault = &VaultService::shared();
    if (vault)
        VaultAnswerWriter::of(*vault).forgetWaiting();
}

void ContentView::prepareSignedInFrame()
{
    // The dashboard writes dates in its first frame, in its own fonts and in the interface's
    // language.
    LocaleDates::prepare(ZeredStrings::shared().dateLocale());
    Fonts::prepare(DashboardView::firstFrameFonts() + ChatView::firstFrameFonts());
}

QWidget* ContentView::makeScreen(Route route, bool shown)
{
    QWidget* screen = nullptr;
    switch (route) {
    case Route::Splash:
        screen = new SessionSplashView(this);
        break;
    case Route::OnboardingGate:
        // The welcome page behind the gate shows the backdrop whole, decoded meanwhile.
        BundledImages::prefetch(BundledImages::brandBackdropPath());
        screen = new OnboardingGateView(
            *authViewModel_, [this] { completeOnboarding(); }, this, services_.makeOnboarding);
        break;
    case Route::AuthenticatedRoot: {
        // Decoded for a sign-in or welcome page that a signed-in start never shows.
        BundledImages::release(BundledImages::brandBackdropPath());
        // Readied out of sight, the window's page comes in a turn after its frame (arrive()).
        SignedInServices services = services_;
        services.mainWindow.firstPageLater = !shown;
        // The running app's window offers its failed imports again. Taken only now: the
        // process-wide saver needs the backend, which a signed-in user has.
        if (processWide_ && !services.saver)
            services.saver = &VaultItemSaver::shared();
        screen = new AuthenticatedRootView(*authViewModel_, services, this);
        break;
    }
    case Route::SignIn:
        screen = new AuthView(*authViewModel_, this);
        break;
    }
    screen->setGeometry(rect());
    if (shown)
        screen->show();
    return screen;
}

void ContentView::updateRoute(bool animated)
{
    const Route next = routeFor(authViewModel_->isCheckingSession(),
                                authViewModel_->isAuthenticated(), hasCompletedOnboarding_);
    if (next == route_)
        return;
    // A change during a fade, or while the screen is still readied for one: the earlier one ends
    // where it was going.
    if (fade_->state() == QAbstractAnimation::Running || arriving_) {
        fade_->stop();
        finishFade();
    }
    const bool fades = animated && Motion::isEnabled();
    // A window not on screen yet (a session check that answers before the first frame) shows the
    // old screen first; the new one's picture is made with the fade's frames, whose clock waits
    // for them.
    const QWindow* shown = window()->windowHandle();
    const bool readied = fades && shown && shown->isExposed();
    route_ = next;
    outgoing_ = screen_;
    screen_ = makeScreen(next, !readied);
    layoutSignInNotice();
    updateMinimumSize();
    if (fades) {
        // Neither screen takes the pointer until the new one is in place: the second click of a
        // double click that changed the route would otherwise press whatever of the new screen
        // lies under it.
        for (QWidget* w : {screen_.data(), outgoing_.data()})
            Transition::holdInput(w);
        if (readied) {
            // The new screen's first picture is made while the old one still shows, so the fade
            // starts from it rather than stalling on it; built, drawn and shown in turns of their
            // own, each within a frame, the fade beginning a few frames later.
            arriving_ = true;
            ++arrival_;
            const qreal dpr = devicePixelRatioF();
            const QSize pixels = (QSizeF(width(), (height() + 1) / 2) * dpr).toSize();
            scratch_ = PictureFade::blankOnWorker(pixels, dpr);
            queueArrival(0);
        } else {
            setOpacity(screen_, 0);
            fade_->start();
        }
    } else {
        finishFade();
    }
    Q_EMIT routeChanged(next);
}

void ContentView::arrive(int step)
{
    if (!arriving_ || !screen_)
        return;
    // The signed-in window's page built, the screen laid out, then drawn where nobody sees it,
    // its top half and then its bottom half; then shown, still transparent; then the leaving
    // screen's picture taken and the fade begun.
    const QRect whole = screen_->rect();
    const QRect top(whole.topLeft(), QSize(whole.width(), whole.height() / 2));
    // Drawn into memory touched on a worker when it is ready in time.
    if (scratchImage_.isNull() && scratch_.isValid() && scratch_.isFinished()) {
        scratchImage_ = scratch_.takeResult();
        scratch_ = {};
    }
    switch (step) {
    case 0:
        // Only the signed-in window has a page to build: the others are laid out in this turn.
        if (auto* root = qobject_cast<AuthenticatedRootView*>(screen_))
            root->chatView().buildFirstPage();
        else
            return arrive(1);
        break;
    case 1:
        Transition::prepare(screen_, QRect(whole.topLeft(), QSize(1, 1)));
        break;
    case 2:
        Transition::prepare(screen_, top, &scratchImage_);
        break;
    case 3:
        Transition::prepare(screen_, whole.adjusted(0, top.height(), 0, 0), &scratchImage_);
        break;
    case 4:
        dropScratch();
        setOpacity(screen_, 0);
        screen_->show();
        // The leaving screen's picture is drawn into memory readied meanwhile. (Given its fade
        // only now: a screen under an effect is drawn whole at each of its frames.)
        setOpacity(outgoing_, 1);
        if (PictureFade* picture = leavingPicture())
            picture->prepare();
        break;
    default:
        // The fade begins in the turn that takes its picture: a turn of its own would only add a
        // frame's wait before it.
        if (PictureFade* picture = leavingPicture())
            picture->takePictureAhead();
        arriving_ = false;
        fade_->start();
        return;
    }
    queueArrival(step + 1);
}

PictureFade* ContentView::leavingPicture() const
{
    return outgoing_ ? dynamic_cast<PictureFade*>(outgoing_->graphicsEffect()) : nullptr;
}

void ContentView::dropScratch()
{
    scratch_.cancel();
    scratch_ = {};
    scratchImage_ = QImage();
}

void ContentView::queueArrival(int step)
{
    // A frame between two turns: what the old screen still shows moving is drawn between them.
    afterNextFrame(this, this, [this, arrival = arrival_, step] {
        if (arrival == arrival_)
            arrive(step);
    });
}

void ContentView::finishFade()
{
    arriving_ = false;
    ++arrival_;
    dropScratch();
    if (outgoing_) {
        outgoing_->hide();
        outgoing_->deleteLater();
        // The allocator keeps what a screen frees for later use; once the screen that left is
        // gone (the splash with its glow, the pictures of the fade), the memory goes back.
        connect(outgoing_, &QObject::destroyed, this, [this] {
            QMetaObject::invokeMethod(
                this, [] { malloc_trim(0); }, Qt::QueuedConnection);
        });
    }
    outgoing_ = nullptr;
    if (screen_) {
        screen_->show();
        screen_->setGraphicsEffect(nullptr);
        Transition::releaseInput(screen_);
    }
}

void ContentView::updateMinimumSize()
{
    QSize minimum = minimumSizeFor(route_);
    if (screen_)
        minimum = minimum.expandedTo(screen_->minimumSizeHint()).expandedTo(screen_->minimumSize());
    setMinimumSize(minimum);
}

bool ContentView::event(QEvent* event)
{
    // The screens are no items of a layout: a screen whose needs change (the onboarding behind
    // its gate, a page of it) asks this view directly.
    if (event->type() == QEvent::LayoutRequest)
        updateMinimumSize();
    return QWidget::event(event);
}

void ContentView::resizeEvent(QResizeEvent*)
{
    // The sign-in screen's backdrop is decoded and scaled to the window on a worker while the
    // splash shows: leaving the splash then does not wait for it.
    if (route_ == Route::Splash)
        BundledImages::prefetchFilling(BundledImages::brandBackdropPath(), size(),
                                       devicePixelRatioF());
    for (QWidget* w : {screen_.data(), outgoing_.data()})
        if (w)
            w->setGeometry(rect());
    layoutSignInNotice();
}

void ContentView::followAppleSignIn()
{
    const std::optional<QString>& email = authViewModel_->appleSignInEmail();
    if (!email) {
        delete signInNotice_;
        return;
    }
    if (!signInNotice_) {
        signInNotice_ = new VaultSavedToast([this] { signInNotice_->deleteLater(); },
                                            ZeredStrings::shared(), this);
        signInNotice_->setObjectName(QStringLiteral("signInNotice"));
        QTimer::singleShot(kNoticeMs, signInNotice_, &QObject::deleteLater);
    }
    const bool fr = ZeredStrings::shared().isFrench();
    signInNotice_->setMessage(
        email->isEmpty()
            ? (fr ? QStringLiteral("Connecté avec Apple (aucune adresse e-mail partagée)")
                  : QStringLiteral("Signed in with Apple (no e-mail address shared)"))
            : (fr ? QStringLiteral("Connecté avec Apple en tant que %1")
                  : QStringLiteral("Signed in with Apple as %1"))
                  .arg(*email));
    signInNotice_->show();
    layoutSignInNotice();
}

void ContentView::layoutSignInNotice()
{
    if (!signInNotice_)
        return;
    const QMargins room = VaultSavedToast::shadowMargins();
    const int width = std::min(kNoticeMaxWidth, std::max(0, this->width() - 40));
    signInNotice_->setGeometry((this->width() - width) / 2 - room.left(), kNoticeTop - room.top(),
                               width + room.left() + room.right(),
                               signInNotice_->sizeHint().height());
    signInNotice_->raise();
}

} // namespace zered
