#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace zered {

class OnboardingViewModel;
class Entrance;
class PillButton;

// One value line of the welcome page's dark half.
struct OBDarkProp
{
    QString icon;
    QString text;
};

// The first page: a dark half with the promise and three value lines, a light half with the
// "Get started →" button. Its three blocks fade in and rise into place when it comes on screen.
class OnboardingWelcome : public QWidget
{
    Q_OBJECT
public:
    static const QList<OBDarkProp>& welcomeProps();

    explicit OnboardingWelcome(OnboardingViewModel& vm, QWidget* parent = nullptr);
    PillButton* startButton() const { return start_; }

private:
    OnboardingViewModel& vm_;
    PillButton* start_;
    QList<Entrance*> blocks_;
};

} // namespace zered
