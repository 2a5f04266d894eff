#pragma once

#include "onboarding/OnboardingVocabulary.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace zered {

class BranchCard;
class OnboardingViewModel;
class PillButton;

// "Got a document?", in the words of the user's role: the role's kinds of document as cards,
// two to a row. The "nothing" card turns the page into a reassurance that leads straight to the
// guided first prompt or back to the question.
class OnboardingBranch3 : public QWidget
{
    Q_OBJECT
public:
    // The question and subtitle of a role.
    static std::pair<QString, QString> texts(UserRole role);

    explicit OnboardingBranch3(OnboardingViewModel& vm, QWidget* parent = nullptr);
    const QList<BranchCard*>& cards() const { return cards_; }
    const QList<DocumentOption>& options() const { return options_; }
    bool showsNoDocumentState() const;
    QWidget* questionState() const { return question_; }
    QWidget* noDocumentState() const { return noDocument_; }
    PillButton* continueWithoutButton() const { return continueWithout_; }
    QAbstractButton* haveOneButton() const { return haveOne_; }

private:
    void updateState();

    OnboardingViewModel& vm_;
    QList<DocumentOption> options_;
    QList<BranchCard*> cards_;
    QWidget* question_;
    QWidget* noDocument_;
    PillButton* continueWithout_;
    QAbstractButton* haveOne_;
};

} // namespace zered
