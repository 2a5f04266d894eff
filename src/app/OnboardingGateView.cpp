#include "app/OnboardingGateView.h"

#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "mainwindow/AuthViewModel.h"
#include "onboarding/OnboardingView.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {
// The waiting screen: the night gradient under a pink spinner.
class WaitingScreen : public QWidget
{
public:
    explicit WaitingScreen(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("onboardingGateWaiting"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* column = new QVBoxLayout(this);
        auto* spinner = new ActivityIndicator(32, this);
        spinner->setColor(Color::zeredPinkAlias());
        column->addWidget(spinner, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), LinearGradient::zeredNight().toGradient(QRectF(rect())));
    }
};
} // namespace

OnboardingGateView::OnboardingGateView(AuthViewModel& authViewModel,
                                       std::function<void()> onComplete, QWidget* parent,
                                       OnboardingFactory makeOnboarding)
    : QWidget(parent)
    , authViewModel_(authViewModel)
    , onComplete_(std::move(onComplete))
    , makeOnboarding_(std::move(makeOnboarding))
{
    setObjectName(QStringLiteral("onboardingGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    waiting_ = new WaitingScreen(this);
    layout->addWidget(waiting_);
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] { askForUserId(); });
}

void OnboardingGateView::showEvent(QShowEvent*)
{
    if (!userId_)
        askForUserId();
}

void OnboardingGateView::hideEvent(QHideEvent*)
{
    retry_.stop();
}

QCoro::Task<void> OnboardingGateView::askForUserId()
{
    if (asking_ || userId_)
        co_return;
    asking_ = true;
    QPointer<OnboardingGateView> self(this);
    AuthViewModel& auth = authViewModel_;
    const SignInTicket asked = auth.signInTicket();
    const std::optional<QUuid> id = co_await auth.currentUserId();
    if (!self)
        co_return;
    asking_ = false;
    // Another sign-in's id would start the onboarding of a user who is not the gate's.
    if (!auth.holds(asked, QStringLiteral("OnboardingGateView"), QStringLiteral("The user id")))
        co_return;
    if (!id) {
        // A user without a session yet: keep asking while the gate is on screen.
        if (isVisible())
            retry_.start();
        co_return;
    }
    userId_ = id;
    showOnboarding();
    Q_EMIT userIdChanged();
}

void OnboardingGateView::showOnboarding()
{
    onboarding_ = makeOnboarding_ ? makeOnboarding_(*userId_, onComplete_, this)
                                  : new OnboardingView(*userId_, onComplete_, this);
    layout()->replaceWidget(waiting_, onboarding_);
    waiting_->hide();
    waiting_->deleteLater();
    waiting_ = nullptr;
    onboarding_->show();
}

} // namespace zered
