#pragma once

#include "onboarding/OnboardingPromptFlow.h"
#include "onboarding/TutorialArrow.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedLayout;

namespace zered {

class AutoPasteService;
class OnboardingViewModel;
class PromptBarView;
class PromptFailureLine;
class ShadowHost;
class TutorialArrow;
class TextView;
class PillButton;

// The guided first prompt. While the user types: the real prompt bar on the page's own bar
// model, a hint bubble for the first two moves, the progress capsule while the prompt is being
// built, the "Prompt copied" capsule, the question card when the workflow asks, and the reminder
// of the shortcut. Once a prompt is back: the sidebar at step 6 and the prompt, with the button
// that leads to the calculator.
class OnboardingPromptBuild : public QWidget
{
    Q_OBJECT
public:
    using FlowFactory = std::function<OnboardingPromptFlow*(OnboardingViewModel&, QObject* parent)>;
    using Step = OnboardingPromptFlow::PromptTutorialStep;

    // An empty factory gives the flow on the process-wide services; no paste service means the
    // shared one.
    OnboardingPromptBuild(OnboardingViewModel& vm, const FlowFactory& flow,
                          QWidget* parent = nullptr, AutoPasteService* pasteService = nullptr);
    ~OnboardingPromptBuild() override;

    OnboardingPromptFlow& flow() const { return *flow_; }
    bool showsResult() const;
    PromptBarView* bar() const { return bar_; }
    // The hint shown now, if any.
    TutorialArrow* hint() const { return hint_; }
    QWidget* questionCard() const { return questionCard_; }
    QWidget* progressCapsule() const { return progress_; }
    QWidget* copiedCapsule() const { return copied_; }
    // The line that says no prompt was made and why, once the page gave up resending.
    PromptFailureLine* failureLine() const { return failureLine_; }
    QString shownPrompt() const;
    PillButton* continueButton() const { return continue_; }
    bool isVoiceMode() const { return isVoiceMode_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildGuided();
    QWidget* buildResult();
    void updateLayoutForStep(bool animated);
    void updateHint(bool animated);
    void updateQuestions();
    void updateThinking(bool animated);
    void updateCopied(bool animated);
    void updateFailure();

    OnboardingViewModel& vm_;
    OnboardingPromptFlow* flow_;
    ShadowHost* shadows_;
    AutoPasteService& paste_;
    bool isVoiceMode_ = false;
    QStackedLayout* layouts_;
    QWidget* guided_;
    QWidget* result_;
    QWidget* column_;
    QWidget* copied_;
    QWidget* progress_;
    QWidget* hintSlot_;
    PromptFailureLine* failureLine_;
    QPointer<QWidget> leaving_;
    QPointer<TutorialArrow> hint_;
    QPointer<QWidget> questionCard_;
    QList<InteractiveElement> cardElements_;
    PromptBarView* bar_;
    TextView* prompt_;
    PillButton* continue_;
};

} // namespace zered
