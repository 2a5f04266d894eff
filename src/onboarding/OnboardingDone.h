#pragma once

#include <QWidget>
#include <functional>

namespace zered {

class OnboardingViewModel;
class PillButton;

// The closing page: the shortcut that summons the bar, "That's it." and the button that ends the
// onboarding. The button acts once: the flag, the profile save and the completion callback run
// a single time however often it is clicked.
class OnboardingDone : public QWidget
{
    Q_OBJECT
public:
    OnboardingDone(OnboardingViewModel& vm, std::function<void()> onComplete,
                   QWidget* parent = nullptr);
    PillButton* startButton() const { return start_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    OnboardingViewModel& vm_;
    std::function<void()> onComplete_;
    PillButton* start_;
};

} // namespace zered
