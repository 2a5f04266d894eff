#include "onboarding/OnboardingPromptFlow.h"

#include "onboarding/OnboardingViewModel.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"

#include <QDateTime>
#include <algorithm>

namespace zered {

namespace {

class OnboardingPaster final : public BarPromptPaster
{
public:
    void copyAndPasteFromPanel(const QString& text) override
    {
        AutoPasteService::shared().copyAndPasteFromOnboarding(text);
    }
};

DesktopViewModelServices onboardingServices()
{
    DesktopViewModelServices services = DesktopViewModelServices::live();
    services.paster = &OnboardingPromptFlow::deliver();
    return services;
}

} // namespace

BarPromptPaster& OnboardingPromptFlow::deliver()
{
    static OnboardingPaster paster;
    return paster;
}

OnboardingPromptFlow::OnboardingPromptFlow(OnboardingViewModel& onboarding, QObject* parent)
    : OnboardingPromptFlow(onboarding, onboardingServices(), Delays{}, parent)
{}

OnboardingPromptFlow::OnboardingPromptFlow(OnboardingViewModel& onboarding,
                                           DesktopViewModelServices services, Delays delays,
                                           QObject* parent)
    : QObject(parent)
    , onboarding_(onboarding)
    , bar_(new DesktopViewModel(std::move(services), this))
    , delays_(delays)
{
    for (QTimer* timer : {&resendTimer_, &skipTimer_, &advanceTimer_})
        timer->setSingleShot(true);
    resendTimer_.setInterval(delays_.resend);
    skipTimer_.setInterval(delays_.autoSkip);
    advanceTimer_.setInterval(delays_.advance);
    connect(&resendTimer_, &QTimer::timeout, this, &OnboardingPromptFlow::resend);
    connect(&skipTimer_, &QTimer::timeout, this, &OnboardingPromptFlow::autoSkip);
    connect(&advanceTimer_, &QTimer::timeout, this, [this] { onboarding_.advanceStep(); });

    bar_->isOnboardingMode = true;
    if (const auto& document = onboarding_.createdVaultDocument())
        bar_->setSelectedDocuments({*document});
    connect(&onboarding_, &OnboardingViewModel::createdVaultDocumentChanged, this,
            &OnboardingPromptFlow::attachLateDocument);

    // The bar's model changes several fields in one go (a reply ends the thinking before it
    // sets the prompt): each handler runs once the change is complete, with the value it
    // announced, in the order the changes were made.
    connect(bar_, &DesktopViewModel::inputTextChanged, this, [this] {
        handleLater([this, text = bar_->inputText()] { onIntentTextChange(text); });
    });
    connect(bar_, &DesktopViewModel::isThinkingChanged, this, [this] {
        handleLater([this, thinking = bar_->isThinking()] { onThinkingChange(thinking); });
    });
    // A reset (the bar's ↻) empties the bar while a request may still be on its way.
    connect(bar_, &DesktopViewModel::conversationIdChanged, this,
            [this] { handleLater([this] { onSessionReset(); }); });
    connect(bar_, &DesktopViewModel::interactiveElementsChanged, this, [this] {
        handleLater(
            [this, elements = bar_->interactiveElements()] { onQuestionsChange(elements); });
    });
}

OnboardingPromptFlow::~OnboardingPromptFlow()
{
    // The bar's model goes first, with the page: a reply still on its way finds no model to
    // deliver through.
    delete bar_;
}

QString OnboardingPromptFlow::displayedPrompt() const
{
    return builtPrompt_.isEmpty() ? bar_->lastBuiltPrompt() : builtPrompt_;
}

void OnboardingPromptFlow::setTutorialStep(PromptTutorialStep step)
{
    if (tutorialStep_ == step)
        return;
    tutorialStep_ = step;
    if (!handling_)
        Q_EMIT tutorialStepChanged();
}

void OnboardingPromptFlow::handleLater(std::function<void()> handler)
{
    pending_.append(std::move(handler));
    if (pending_.size() == 1)
        QTimer::singleShot(0, this, &OnboardingPromptFlow::handlePending);
}

void OnboardingPromptFlow::handlePending()
{
    // One change of the bar often passes through a step on its way to another (a send empties
    // the bar, then starts thinking): the page hears where the steps end up, never a step
    // between, so no hint shows for a moment that nobody asked for.
    const PromptTutorialStep before = tutorialStep_;
    handling_ = true;
    while (!pending_.isEmpty())
        pending_.takeFirst()();
    handling_ = false;
    if (tutorialStep_ != before)
        Q_EMIT tutorialStepChanged();
}

template <typename Send>
void OnboardingPromptFlow::sendFromPage(Send send)
{
    send();
    // The bar starts thinking at once when the request went out.
    pageStartedRequest_ = bar_->isThinking();
}

// ---- handlers of the bar's changes -----------------------------------------------------------

void OnboardingPromptFlow::onIntentTextChange(const QString& text)
{
    if (text != textAtFailure_)
        setFailure(std::nullopt);
    if (!text.isEmpty() && tutorialStep_ == PromptTutorialStep::TypeHere)
        setTutorialStep(PromptTutorialStep::SendIt);
    else if (text.isEmpty() && tutorialStep_ == PromptTutorialStep::SendIt)
        setTutorialStep(PromptTutorialStep::TypeHere);
}

void OnboardingPromptFlow::onThinkingChange(bool thinking)
{
    if (thinking) {
        setFailure(std::nullopt);
        setTutorialStep(PromptTutorialStep::Thinking);
        wasThinking_ = true;
        // What ends this thinking decides whether a prompt came back: not a prompt that a
        // request from before a reset left behind.
        bar_->setLastBuiltPrompt(QString());
        anyRequestStarted_ = true;
        // One request at a time on the bar's model: whatever started now replaces a resend.
        dropPendingResend();
        if (!pageStartedRequest_)
            intent_ = bar_->lastSubmittedText;
        pageStartedRequest_ = false;
        return;
    }
    if (!wasThinking_)
        return;

    const QString prompt = bar_->lastBuiltPrompt();
    if (!prompt.trimmed().isEmpty()) {
        dropPendingResend();
        autoRetryCount_ = 0;
        if (const std::optional<QDateTime>& started = bar_->lastPromptRequestTime()) {
            const qint64 seconds = started->msecsTo(QDateTime::currentDateTime()) / 1000;
            onboarding_.setElapsedSeconds(int(std::max<qint64>(seconds, 1)));
        }
        if (builtPrompt_ != prompt) {
            builtPrompt_ = prompt;
            Q_EMIT builtPromptChanged();
        }
        setTutorialStep(PromptTutorialStep::ShowPrompt);
        return;
    }

    wasThinking_ = false;
    if (autoRetryCount_ < maxAutoResends)
        scheduleResend();
    else
        giveUp();
}

void OnboardingPromptFlow::onSessionReset()
{
    // The user started over: the page no longer waits for what was asked before. The thinking
    // that the reset ended is no failure to resend, and a resend still pending is dropped. A
    // reply still on its way is dropped by the bar's model in onboarding mode.
    wasThinking_ = false;
    dropPendingResend();
    autoRetryCount_ = 0;
    setFailure(std::nullopt);
    if (tutorialStep_ == PromptTutorialStep::Thinking)
        setTutorialStep(PromptTutorialStep::TypeHere);
}

void OnboardingPromptFlow::onQuestionsChange(const QList<InteractiveElement>& elements)
{
    if (elements.isEmpty())
        return;
    if (!questionsRoundDone_) {
        questionsRoundDone_ = true;
        return;
    }
    // Only the first set of questions is put to the user.
    skipTimer_.start();
}

// ---- the page's own requests -------------------------------------------------------------------

void OnboardingPromptFlow::scheduleResend()
{
    ++autoRetryCount_;
    resendText_ = bar_->lastSubmittedText;
    resendTimer_.start();
}

void OnboardingPromptFlow::dropPendingResend()
{
    if (!resendTimer_.isActive())
        return;
    resendTimer_.stop();
    --autoRetryCount_;
}

void OnboardingPromptFlow::resend()
{
    if (resendText_.isEmpty())
        return;
    if (bar_->isThinking()) {
        --autoRetryCount_;
        return;
    }
    setTutorialStep(PromptTutorialStep::Thinking);
    sendFromPage([this] { bar_->sendPrompt(resendText_); });
}

void OnboardingPromptFlow::autoSkip()
{
    // The questions may be gone already (answered, skipped, or a request under way).
    if (bar_->isThinking() || bar_->interactiveElements().isEmpty())
        return;
    dropPendingResend();
    sendFromPage([this] { bar_->skipClarification(); });
}

void OnboardingPromptFlow::giveUp()
{
    // Taken before the intent goes back: the bar's model drops its failure at any new text.
    const PromptFailure why =
        bar_->promptFailure().value_or(PromptFailure{PromptFailure::Cause::NoPrompt, {}, 0});
    setTutorialStep(PromptTutorialStep::TypeHere);
    autoRetryCount_ = 0;
    // The user's intent goes back into the bar, in place of an empty bar or of the text of the
    // last resend that the bar's model put back after its failure.
    const QString shown = bar_->inputText();
    if (!intent_.isEmpty() && (shown.isEmpty() || shown == bar_->lastSubmittedText))
        bar_->setInputText(intent_);
    textAtFailure_ = bar_->inputText();
    setFailure(why);
}

void OnboardingPromptFlow::setFailure(std::optional<PromptFailure> failure)
{
    if (failure_ == failure)
        return;
    failure_ = std::move(failure);
    Q_EMIT failureChanged();
}

void OnboardingPromptFlow::submitAnswers(const InteractiveResponse& response)
{
    dropPendingResend();
    sendFromPage([this, &response] { bar_->submitInteractiveResponses(response); });
}

void OnboardingPromptFlow::skipQuestions()
{
    dropPendingResend();
    sendFromPage([this] { bar_->skipClarification(); });
}

void OnboardingPromptFlow::continueToCalculator()
{
    // A second click must not move the onboarding past the calculator.
    if (tutorialStep_ != PromptTutorialStep::ShowPrompt)
        return;
    setTutorialStep(PromptTutorialStep::Done);
    advanceTimer_.start();
}

void OnboardingPromptFlow::attachLateDocument()
{
    // A document whose row arrives after the page appeared still goes with the first send.
    const std::optional<VaultDocument>& document = onboarding_.createdVaultDocument();
    if (anyRequestStarted_ || bar_->isThinking() || !document)
        return;
    const QList<VaultDocument>& selected = bar_->selectedDocuments();
    const bool present = std::any_of(selected.cbegin(), selected.cend(),
                                     [&](const VaultDocument& d) { return d.id == document->id; });
    if (!present)
        bar_->setSelectedDocuments(QList<VaultDocument>(selected) << *document);
}

} // namespace zered
