#pragma once

#include <QList>
#include <QWidget>

namespace zered {

class BranchCard;
class OnboardingViewModel;

// "Whom do you work for?", in the words of the user's role: three cards, answering solo,
// multiple clients or builder.
class OnboardingBranch1 : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingBranch1(OnboardingViewModel& vm, QWidget* parent = nullptr);
    const QList<BranchCard*>& cards() const { return cards_; }

private:
    OnboardingViewModel& vm_;
    QList<BranchCard*> cards_;
};

} // namespace zered
