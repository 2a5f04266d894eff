#include "app/OnboardingGateView.h"

#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/SharedViews.h"
#include "mainwindow/AuthViewModel.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {
// Stands where the onboarding flow goes until it exists: one button that completes it.
class ContinueButton : public QAbstractButton
{
public:
    explicit ContinueButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Continue"));
        setAccessibleName(text());
        setFixedSize(220, 50);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(rect()), 14), Color::zeredAccent());
        p.setFont(Fonts::named(QStringLiteral("HelveticaNowDisplay-Bold"), 16));
        p.setPen(Color::zeredTextPrimary());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

class OnboardingPlaceholder : public ZeredPageBackground
{
public:
    OnboardingPlaceholder(std::function<void()> onComplete, QWidget* parent)
        : ZeredPageBackground(parent)
    {
        setObjectName(QStringLiteral("onboardingPlaceholder"));
        auto* column = new QVBoxLayout(this);
        column->addStretch(1);
        auto* button = new ContinueButton(this);
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addStretch(1);
        connect(button, &QAbstractButton::clicked, this, [onComplete] {
            if (onComplete)
                onComplete();
        });
    }
};

// The waiting screen: the night gradient under a pink spinner.
class WaitingScreen : public QWidget
{
public:
    explicit WaitingScreen(QWidget* parent) : QWidget(parent)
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

OnboardingGateView::OnboardingGateView(AuthViewModel& authViewModel, std::function<void()> onComplete,
                                       QWidget* parent)
    : QWidget(parent), authViewModel_(authViewModel), onComplete_(std::move(onComplete))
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
    const std::optional<QUuid> id = co_await authViewModel_.currentUserId();
    if (!self)
        co_return;
    asking_ = false;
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
    onboarding_ = new OnboardingPlaceholder(onComplete_, this);
    layout()->replaceWidget(waiting_, onboarding_);
    waiting_->hide();
    waiting_->deleteLater();
    waiting_ = nullptr;
    onboarding_->show();
}

} // namespace zered
