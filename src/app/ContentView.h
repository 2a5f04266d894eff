#pragma once

#include "app/AuthenticatedRootView.h"

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QUuid>
#include <QWidget>
#include <optional>

namespace zered {

class AuthViewModel;
class PacedAnimation;
class PictureFade;
class Settings;
class VaultSavedToast;

// The whole content of the main window. It owns the sign-in model and shows, from what the
// model publishes and the signed-in user's onboarding flag, one of four screens: the splash
// while the stored session is checked, the onboarding gate, the signed-in root, or the sign-in
// screen. Route changes cross-fade over 0.3 s; the minimum size is the larger of the route's
// and the shown screen's own. At sign-out the floating panel is hidden. After a Sign in with
// Apple a notice names the account that was signed into.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    enum class Route { Splash, OnboardingGate, AuthenticatedRoot, SignIn };
    Q_ENUM(Route)

    static constexpr int kRouteFadeMs = 300;

    // Takes ownership of the model. Signed-in roots work with the given services (the
    // process-wide ones by default).
    ContentView(AuthViewModel* authViewModel, Settings& settings, SignedInServices services = {},
                QWidget* parent = nullptr);
    // The shared model wiring and the user's settings.
    explicit ContentView(QWidget* parent = nullptr);
    ~ContentView() override;

    static Route routeFor(bool isCheckingSession, bool isAuthenticated,
                          bool hasCompletedOnboarding);
    // The route's own minimum; the window's is at least the shown screen's too.
    static QSize minimumSizeFor(Route route);

    AuthViewModel& authViewModel() const { return *authViewModel_; }
    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    Route route() const { return route_; }
    // The screen of the current route.
    QWidget* screen() const { return screen_; }

    // The gate's completion: stores the signed-in user's flag and moves on to the main window.
    void completeOnboarding();
    // A new signed-in user reads their own flag; a sign-out forgets it and hides the panel.
    // Either way nothing the services kept for the earlier user stays: the upload banner, the
    // form answers waiting to be written.
    void onAuthenticatedUserChange(const std::optional<QUuid>& userId);

Q_SIGNALS:
    void routeChanged(zered::ContentView::Route route);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void forgetEarlierUser();
    void updateMinimumSize();
    // What the signed-in window's first frame writes with, loaded ahead in turns of its own.
    void prepareSignedInFrame();
    void updateRoute(bool animated);
    QWidget* makeScreen(Route route, bool shown);
    // The arriving screen's next step before its fade, in a turn of the event loop of its own.
    void arrive(int step);
    void queueArrival(int step);
    // The memory the arriving screen is drawn into let go, readied or still on its way.
    void dropScratch();
    // The fade's picture effect on the screen that leaves, if it has one.
    PictureFade* leavingPicture() const;
    void finishFade();
    // After a Sign in with Apple, a notice over whichever screen shows names the account.
    void followAppleSignIn();
    void layoutSignInNotice();

    AuthViewModel* authViewModel_;
    Settings& settings_;
    SignedInServices services_;
    // Built by the running app on the process-wide services (not a window given its own).
    bool processWide_ = false;
    bool hasCompletedOnboarding_ = false;
    Route route_ = Route::Splash;
    QPointer<QWidget> screen_;
    QPointer<QWidget> outgoing_;
    QPointer<VaultSavedToast> signInNotice_;
    PacedAnimation* fade_;
    // Counts the arrivals that were set going: a step queued for an earlier one does nothing.
    quint64 arrival_ = 0;
    bool arriving_ = false;
    // What the arriving screen is drawn into while nobody sees it, readied on a worker.
    QFuture<QImage> scratch_;
    QImage scratchImage_;
};

} // namespace zered
