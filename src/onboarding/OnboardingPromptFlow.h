#pragma once

// The guided first prompt without its layouts: a prompt-bar model of its own in onboarding mode
// (the first Vault document attached), the tutorial step the page shows, the time the prompt
// took, the automatic resends when no prompt comes back and the automatic skip of a second set
// of questions. The page creates it when it appears and destroys it when it goes; nothing is
// sent, copied or pasted after that.

#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "promptbar/DesktopViewModelServices.h"
#include "promptbar/PromptFailure.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace zered {

class DesktopViewModel;
class OnboardingViewModel;

class OnboardingPromptFlow : public QObject
{
    Q_OBJECT
public:
    enum class PromptTutorialStep { TypeHere, SendIt, Thinking, ShowPrompt, Done };

    struct Delays
    {
        std::chrono::milliseconds resend{1500};  // after a request that brought no prompt
        std::chrono::milliseconds autoSkip{300}; // after a second set of questions
        std::chrono::milliseconds advance{300};  // after "Continue →"
    };
    static constexpr int maxAutoResends = 2;

    // With the process-wide services; the prompt is delivered by deliver().
    explicit OnboardingPromptFlow(OnboardingViewModel& onboarding, QObject* parent = nullptr);
    OnboardingPromptFlow(OnboardingViewModel& onboarding, DesktopViewModelServices services,
                         Delays delays, QObject* parent = nullptr);
    ~OnboardingPromptFlow() override;

    DesktopViewModel& desktopViewModel() const { return *bar_; }
    PromptTutorialStep tutorialStep() const { return tutorialStep_; }
    // The prompt shown on the result layout.
    const QString& builtPrompt() const { return builtPrompt_; }
    QString displayedPrompt() const;
    bool questionsRoundDone() const { return questionsRoundDone_; }
    int autoRetryCount() const { return autoRetryCount_; }
    bool isResendPending() const { return resendTimer_.isActive(); }
    // Why the last try made no prompt, once the page has given up resending: told to the user
    // until they type, send or start over.
    const std::optional<PromptFailure>& failure() const { return failure_; }

    // The question card's buttons.
    void submitAnswers(const InteractiveResponse& response);
    void skipQuestions();
    // "Continue →": the calculator comes a moment later.
    void continueToCalculator();

    // How a prompt of the guided page reaches the user: clipboard, sound and toast, and Ctrl+V
    // only into another program's window in front.
    static BarPromptPaster& deliver();

Q_SIGNALS:
    void tutorialStepChanged();
    void builtPromptChanged();
    void failureChanged();

private:
    void onIntentTextChange(const QString& text);
    void onThinkingChange(bool thinking);
    void onQuestionsChange(const QList<InteractiveElement>& elements);
    void onSessionReset();
    void setTutorialStep(PromptTutorialStep step);
    // Runs the handlers of the bar's changes once its change is complete, together.
    void handleLater(std::function<void()> handler);
    void handlePending();
    void scheduleResend();
    void resend();
    void autoSkip();
    void dropPendingResend();
    void giveUp();
    void setFailure(std::optional<PromptFailure> failure);
    void attachLateDocument();
    // Runs a request the page starts itself and notes that it was not the user's.
    template <typename Send>
    void sendFromPage(Send send);

    OnboardingViewModel& onboarding_;
    DesktopViewModel* bar_;
    Delays delays_;

    PromptTutorialStep tutorialStep_ = PromptTutorialStep::TypeHere;
    bool wasThinking_ = false;
    QString builtPrompt_;
    bool questionsRoundDone_ = false;
    int autoRetryCount_ = 0;

    QList<std::function<void()>> pending_;
    bool handling_ = false;
    bool anyRequestStarted_ = false;
    bool pageStartedRequest_ = false;
    QString intent_; // the text of the user's own last send
    QString resendText_;
    std::optional<PromptFailure> failure_;
    // What the bar held when the page gave up: typing anything else moves on from the failure.
    QString textAtFailure_;
    QTimer resendTimer_;
    QTimer skipTimer_;
    QTimer advanceTimer_;
};

} // namespace zered
