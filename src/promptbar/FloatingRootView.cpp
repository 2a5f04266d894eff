#include "promptbar/FloatingRootView.h"

#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingPromptSummaryCard.h"
#include "promptbar/FloatingQuestionCard.h"
#include "promptbar/FloatingRootParts.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/PromptFailureLine.h"
#include "promptbar/WindowManager.h"

#include "design/ControlFeedback.h"
#include "design/HeightFitting.h"
#include "design/ShadowHost.h"
#include "design/Transition.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zered {

namespace {

QWidget* makeBarStandIn(QWidget* parent)
{
    auto* bar = new GlassCapsule(parent);
    bar->setObjectName(QStringLiteral("PromptBar"));
    bar->setAccessibleName(QStringLiteral("Prompt bar"));
    bar->setFixedSize(168, 52);
    return bar;
}

} // namespace

FloatingRootView::Components& FloatingRootView::defaultComponents()
{
    static Components components = [] {
        Components c;
        c.bar = [](DesktopViewModel& viewModel, FloatingRootView& root) -> QWidget* {
            auto* bar = new PromptBarView(viewModel, &root);
            QObject::connect(bar, &PromptBarView::voiceModeChanged, &root,
                             &FloatingRootView::setVoiceMode);
            return bar;
        };
        return c;
    }();
    return components;
}

FloatingRootView::FloatingRootView(QWidget* parent)
    : FloatingRootView(nullptr, AutoPasteService::shared(), defaultComponents(), parent)
{}

FloatingRootView::FloatingRootView(DesktopViewModel* viewModel, AutoPasteService& pasteService,
                                   const Components& components, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel ? viewModel : new DesktopViewModel(this))
    , pasteService_(pasteService)
    , components_(components)
{
    setObjectName(QStringLiteral("FloatingRootView"));
    setAttribute(Qt::WA_TranslucentBackground);
    shadows_ = new ShadowHost(this);

    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(kSideInset, kTopInset, kSideInset, kBottomInset);
    stack_->setSpacing(kSpacing);
    // The content keeps its ideal size: the panel around it is sized to fit, never the reverse.
    stack_->setSizeConstraint(QLayout::SetFixedSize);

    toast_ = new CopiedToast(this);
    toast_->hide();
    thinking_ = new ThinkingRow(this);
    thinking_->hide();
    failure_ = new PromptFailureLine(this);
    failure_->hide();
    bar_ = components_.bar ? components_.bar(*viewModel_, *this) : nullptr;
    if (!bar_)
        bar_ = makeBarStandIn(this);
    bar_->setParent(this);

    // The cards go between the toast and the thinking row when they appear.
    stack_->addWidget(toast_, 0, Qt::AlignHCenter);
    stack_->addWidget(thinking_, 0, Qt::AlignHCenter);
    stack_->addWidget(failure_, 0, Qt::AlignHCenter);
    stack_->addWidget(bar_, 0, Qt::AlignHCenter);

    connect(&pasteService_, &AutoPasteService::showCopiedToastChanged, this,
            &FloatingRootView::updateToast);
    connect(viewModel_, &DesktopViewModel::isThinkingChanged, this,
            &FloatingRootView::updateThinking);
    connect(viewModel_, &DesktopViewModel::interactiveElementsChanged, this,
            &FloatingRootView::updateQuestionCard);
    // The card holds the message but shows nothing of it: a new message for the same questions
    // keeps the card, and the answers being given with it.
    connect(viewModel_, &DesktopViewModel::lastAIMessageChanged, this, [this] {
        if (auto* card = qobject_cast<FloatingQuestionCard*>(questionCard_.data()))
            card->setMessage(viewModel_->lastAIMessage());
    });
    connect(viewModel_, &DesktopViewModel::promptSummaryChanged, this,
            &FloatingRootView::updateSummaryCard);
    connect(viewModel_, &DesktopViewModel::promptFailureChanged, this,
            &FloatingRootView::updateFailure);

    updateToast();
    updateThinking();
    updateFailure();
    updateQuestionCard();
    updateSummaryCard();
}

FloatingRootView::~FloatingRootView() = default;

QWidget* FloatingRootView::copiedToast() const
{
    return toast_->isVisibleTo(this) ? toast_ : nullptr;
}

QWidget* FloatingRootView::thinkingRow() const
{
    return thinking_->isVisibleTo(this) ? thinking_ : nullptr;
}

PromptFailureLine* FloatingRootView::failureLine() const
{
    return failure_->isVisibleTo(this) ? failure_ : nullptr;
}

void FloatingRootView::setVoiceMode(bool voiceMode)
{
    if (isVoiceMode_ == voiceMode)
        return;
    isVoiceMode_ = voiceMode;
    Q_EMIT voiceModeChanged(voiceMode);
}

QSize FloatingRootView::sizeHint() const
{
    return stack_->sizeHint();
}

void FloatingRootView::reportSize(bool force)
{
    stack_->invalidate();
    reportLaidOutSize(force);
}

void FloatingRootView::reportLaidOutSize(bool force)
{
    fitHeight();
    const QSize size = stack_->sizeHint();
    if (size.isEmpty() || (!force && size == lastReported_))
        return;
    lastReported_ = size;
    Q_EMIT sizeReported(size);
}

void FloatingRootView::fitToScreenWidth(int width)
{
    if (width == fittedWidth_)
        return;
    fittedWidth_ = width;
    const int room = width - 2 * kSideInset;
    if (auto* bar = qobject_cast<PromptBarView*>(bar_))
        bar->setWidthLimit(room);
    failure_->setMaximumWidth(std::clamp(room, 0, int(PromptInput::capsuleWidth)));
    reportSize();
}

void FloatingRootView::fitToScreenHeight(int height)
{
    if (height == fittedHeight_)
        return;
    fittedHeight_ = height;
    reportSize();
}

void FloatingRootView::fitHeight()
{
    // Two groups give up room in turn: first the cards, then what the bar shows (its menus and
    // its tall editor, where the user is at work), the pieces of a group each in proportion to
    // what it can spare.
    struct Piece
    {
        QWidget* widget;
        HeightFitting* fitting;
        int group;
    };
    QList<Piece> pieces;
    const auto consider = [&](QWidget* w, int group) {
        if (auto* fitting = dynamic_cast<HeightFitting*>(w); fitting && w->isVisibleTo(this))
            pieces.append({w, fitting, group});
    };
    consider(questionCard_, 0);
    consider(summaryCard_, 0);
    if (auto* bar = qobject_cast<PromptBarView*>(bar_))
        for (QWidget* w : bar->heightFittingPieces())
            consider(w, 1);

    const QMargins margins = stack_->contentsMargins();
    // What the pieces would take, each at its own height, and what the rest takes.
    int natural = stack_->sizeHint().height() - margins.top() - margins.bottom();
    for (const Piece& p : std::as_const(pieces))
        natural += p.fitting->naturalHeight() - p.widget->sizeHint().height();
    int excess = fittedHeight_ > 0 ? natural - (fittedHeight_ - kLeastTopInset - kBottomInset) : 0;
    int shown = natural;
    QList<int> gives(pieces.size(), 0);
    for (const int group : {0, 1}) {
        int spare = 0;
        for (const Piece& p : std::as_const(pieces))
            if (p.group == group)
                spare += std::max(0, p.fitting->naturalHeight() - p.fitting->leastHeight());
        const int taken = std::clamp(excess, 0, spare);
        int left = taken;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (pieces.at(i).group != group || spare == 0)
                continue;
            const int own = std::max(0, pieces.at(i).fitting->naturalHeight() -
                                            pieces.at(i).fitting->leastHeight());
            // Rounded up, so the group gives all it must; the last pieces take what is left.
            gives[i] = std::min({left, own, int((qint64(taken) * own + spare - 1) / spare)});
            left -= gives.at(i);
        }
        excess -= taken;
        shown -= taken;
    }
    for (qsizetype i = 0; i < pieces.size(); ++i)
        pieces.at(i).fitting->setHeightLimit(
            gives.at(i) > 0 ? pieces.at(i).fitting->naturalHeight() - gives.at(i)
                            : QWIDGETSIZE_MAX);
    const int top = fittedHeight_ > 0
                        ? std::clamp(fittedHeight_ - kBottomInset - shown, 0, int(kTopInset))
                        : int(kTopInset);
    if (top != margins.top())
        stack_->setContentsMargins(kSideInset, top, kSideInset, kBottomInset);
}

void FloatingRootView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    shadows_->paint(p);
}

bool FloatingRootView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A child that changed its own size (a card growing with its text) re-lays the stack out.
    // The layout has just been laid out with the fresh hints: invalidating it here would ask for
    // another pass, and so on for ever while the panel shows.
    if (event->type() == QEvent::LayoutRequest)
        reportLaidOutSize(false);
    return handled;
}

void FloatingRootView::keyPressEvent(QKeyEvent* event)
{
    KeyablePanel* panel = WindowManager::shared().panel();
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && panel &&
        panel->isAncestorOf(this)) {
        panel->orderOut();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingRootView::updateToast()
{
    const bool shown = pasteService_.showCopiedToast();
    if (shown != toast_->isVisibleTo(this))
        Transition::settleWithin(this);
    if (shown && !toast_->isVisibleTo(this))
        toast_->refreshText();
    toast_->setVisible(shown);
    reportSize();
}

void FloatingRootView::updateThinking()
{
    const bool shown = viewModel_->isThinking();
    if (shown != thinking_->isVisibleTo(this))
        Transition::settleWithin(this);
    if (shown && !thinking_->isVisibleTo(this))
        thinking_->refreshText();
    thinking_->setVisible(shown);
    reportSize();
}

void FloatingRootView::updateFailure()
{
    const std::optional<PromptFailure>& failure = viewModel_->promptFailure();
    if (failure.has_value() != failure_->isVisibleTo(this))
        Transition::settleWithin(this);
    // Its words are set before it shows: a screen reader announces it with them.
    if (failure)
        failure_->setFailure(*failure);
    failure_->setVisible(failure.has_value());
    reportSize();
}

namespace {
// A card is replaced from inside its own button's click (Continue, Skip, the countdown's end), so
// it must not be destroyed under that handler: take it out now, free it once the event is done.
void retireCard(QPointer<QWidget>& card, QVBoxLayout* stack)
{
    if (!card)
        return;
    stack->removeWidget(card);
    card->hide();
    card->deleteLater();
    card = nullptr;
}
} // namespace

void FloatingRootView::updateQuestionCard()
{
    const QList<InteractiveElement>& elements = viewModel_->interactiveElements();
    if (questionCard_ && elements == questionElements_)
        return;
    if (bool(questionCard_) != !elements.isEmpty())
        Transition::settleWithin(this);
    const bool cardHadKeyboard =
        questionCard_ && questionCard_->isAncestorOf(QApplication::focusWidget());
    retireCard(questionCard_, stack_);
    // Answered or skipped: the keyboard goes back to the bar rather than to whatever follows
    // the card in the Tab order.
    if (cardHadKeyboard && elements.isEmpty())
        if (auto* bar = qobject_cast<PromptBarView*>(bar_))
            bar->placeFocus();
    questionElements_ = elements;
    if (!elements.isEmpty()) {
        auto onSubmit = [this](const InteractiveResponse& response) {
            viewModel_->submitInteractiveResponses(response);
        };
        auto onSkip = [this] { viewModel_->skipClarification(); };
        QWidget* card =
            components_.questionCard
                ? components_.questionCard(viewModel_->lastAIMessage(), elements,
                                           InteractiveResponse::withEmptyMaps(), onSubmit, onSkip)
                : nullptr;
        if (!card)
            card = new FloatingQuestionCard(viewModel_->lastAIMessage(), elements, onSubmit, onSkip,
                                            InteractiveResponse::withEmptyMaps());
        // The bar speaks the user's language; the onboarding's card stays English.
        if (auto* questions = qobject_cast<FloatingQuestionCard*>(card))
            questions->followLanguage();
        card->setParent(this);
        questionCard_ = card;
        stack_->insertWidget(stack_->indexOf(toast_) + 1, card, 0, Qt::AlignHCenter);
        card->show();
        // The questions are what comes next: the keyboard (and a screen reader) goes to the
        // first of their controls.
        ControlFeedback::focusFirstControl(card);
    }
    reportSize();
}

void FloatingRootView::updateSummaryCard()
{
    if (bool(summaryCard_) != viewModel_->promptSummary().has_value())
        Transition::settleWithin(this);
    retireCard(summaryCard_, stack_);
    if (const auto& summary = viewModel_->promptSummary()) {
        QPointer<FloatingRootView> self(this);
        auto onDismiss = [self] {
            if (self)
                self->viewModel_->setPromptSummary(std::nullopt);
        };
        QWidget* card =
            components_.summaryCard ? components_.summaryCard(*summary, onDismiss) : nullptr;
        if (!card)
            card = new FloatingPromptSummaryCard(*summary, onDismiss);
        card->setParent(this);
        summaryCard_ = card;
        stack_->insertWidget(stack_->indexOf(thinking_), card, 0, Qt::AlignHCenter);
        card->show();
    }
    reportSize();
}

} // namespace zered
