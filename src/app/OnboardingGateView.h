#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

namespace zered {

class AuthViewModel;

// The route of a signed-in user who has not completed the onboarding. The onboarding needs the
// user's id: while it is not known, a waiting screen shows (night gradient, pink spinner) and
// the id is asked for again every 2 s while the gate is shown; then the onboarding screen takes
// its place.
class OnboardingGateView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRetryMs = 2000;

    using OnboardingFactory =
        std::function<QWidget*(QUuid userId, std::function<void()> onComplete, QWidget* parent)>;

    // An empty factory gives the onboarding on the process-wide services.
    OnboardingGateView(AuthViewModel& authViewModel, std::function<void()> onComplete,
                       QWidget* parent = nullptr, OnboardingFactory makeOnboarding = {});

    const std::optional<QUuid>& userId() const { return userId_; }
    // The onboarding's place once the id is known; nothing while the waiting screen shows.
    QWidget* onboarding() const { return onboarding_; }

Q_SIGNALS:
    void userIdChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> askForUserId();
    void showOnboarding();

    AuthViewModel& authViewModel_;
    std::function<void()> onComplete_;
    OnboardingFactory makeOnboarding_;
    std::optional<QUuid> userId_;
    QWidget* waiting_;
    QPointer<QWidget> onboarding_;
    QTimer retry_;
    bool asking_ = false;
};

} // namespace zered
