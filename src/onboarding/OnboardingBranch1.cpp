#include "onboarding/OnboardingBranch1.h"

#include "design/Accessibility.h"
#include "design/BoxLayouts.h"
#include "design/Surface.h"
#include "onboarding/OBBranchQuestionPage.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingViewModel.h"

#include <QBoxLayout>

namespace zered {

OnboardingBranch1::OnboardingBranch1(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OnboardingBranch1"));
    auto* row = hbox(this);
    row->addWidget(new OBSidebar(2, OBSidebar::standardSteps(), this));

    const BranchQuestion question =
        OnboardingViewModel::branchQuestion(vm_.userRole().value_or(UserRole::Solopreneur));
    auto* cards = new QWidget;
    auto* cardsLayout = hbox(cards, 16);
    static const UserBranch answers[] = {UserBranch::Solo, UserBranch::MultiClient,
                                         UserBranch::Builder};
    for (int i = 0; i < std::min<int>(3, int(question.cards.size())); ++i) {
        auto* card = new BranchCard(question.cards[i].first, question.cards[i].second, cards);
        cardsLayout->addWidget(card, 1);
        connect(card, &QAbstractButton::clicked, this,
                [this, branch = answers[i]] { vm_.selectBranch(branch); });
        cards_.append(card);
    }
    const auto showAnswer = [this] {
        for (int i = 0; i < cards_.size(); ++i)
            Accessibility::setChecked(cards_.at(i), vm_.branch() == answers[i]);
    };
    showAnswer();
    connect(&vm_, &OnboardingViewModel::branchChanged, this, showAnswer);
    auto* content = new Surface(Qt::white, this);
    auto* contentLayout = vbox(content);
    contentLayout->addWidget(new OBBranchQuestionPage(
        QStringLiteral("STEP 2 OF 6"), question.question,
        QStringLiteral("We'll adapt the context to your profile."), cards, content));
    row->addWidget(content, 1);
}

} // namespace zered
