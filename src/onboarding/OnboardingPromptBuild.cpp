#include "onboarding/OnboardingPromptBuild.h"

#include "design/Accessibility.h"
#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Entrance.h"
#include "design/Glass.h"
#include "design/InputHold.h"
#include "design/LeavingPicture.h"
#include "design/PaintedView.h"
#include "design/PillButton.h"
#include "design/ScrollStyle.h"
#include "design/Shadow.h"
#include "design/ShadowHost.h"
#include "design/ShadowedEffect.h"
#include "design/Surface.h"
#include "design/Symbols.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "onboarding/OBAnalysisViews.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"
#include "onboarding/TutorialArrow.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingQuestionCard.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/PromptFailureLine.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>

namespace zered {

namespace {
const Curve kRowSpring = Curve::springy(0.35, 0.825);

// An accent capsule with a soft accent glow, holding a row of pieces.
QWidget* accentCapsule(qreal padH, qreal padV, qreal shadowRadius, qreal shadowY, QWidget* parent)
{
    auto* capsule = new PaintedView(
        [](QPainter& p, const QRectF& r) { p.fillPath(Glass::capsule(r), Color::zeredAccent()); },
        parent);
    auto* row = hbox(capsule, 8);
    row->setContentsMargins(int(padH), int(padV), int(padH), int(padV));
    ShadowedEffect::of(capsule)->setShadow(
        Shadow{Color::withOpacity(Color::zeredAccent(), 0.45), shadowRadius, QPointF(0, shadowY)},
        [](const QRectF& r) { return Glass::capsule(r); });
    return capsule;
}

QString hintText(OnboardingPromptFlow::PromptTutorialStep step)
{
    if (step == OnboardingPromptFlow::PromptTutorialStep::TypeHere)
        return QStringLiteral("Type your intent here.\nIn natural language, no structure needed.");
    return QStringLiteral("Ctrl+\u21A9 to send \u2014 Zered builds the complete prompt.");
}
} // namespace

OnboardingPromptBuild::OnboardingPromptBuild(OnboardingViewModel& vm, const FlowFactory& flow,
                                             QWidget* parent, AutoPasteService* pasteService)
    : QWidget(parent)
    , vm_(vm)
    , flow_(flow ? flow(vm, this) : new OnboardingPromptFlow(vm, this))
    , paste_(pasteService ? *pasteService : AutoPasteService::shared())
{
    setObjectName(QStringLiteral("OnboardingPromptBuild"));
    // The bar's pieces cast their shadows on the page, which is opaque: they show with or
    // without a compositing manager. Its tooltip and popover live here too.
    shadows_ = new ShadowHost(this);
    layouts_ = new QStackedLayout(this);
    layouts_->setStackingMode(QStackedLayout::StackOne);
    guided_ = buildGuided();
    result_ = buildResult();
    layouts_->addWidget(guided_);
    layouts_->addWidget(result_);

    DesktopViewModel& bar = flow_->desktopViewModel();
    connect(flow_, &OnboardingPromptFlow::tutorialStepChanged, this,
            [this] { updateLayoutForStep(true); });
    connect(flow_, &OnboardingPromptFlow::failureChanged, this,
            &OnboardingPromptBuild::updateFailure);
    connect(flow_, &OnboardingPromptFlow::builtPromptChanged, this,
            [this] { prompt_->setText(shownPrompt()); });
    connect(&bar, &DesktopViewModel::lastBuiltPromptChanged, this,
            [this] { prompt_->setText(shownPrompt()); });
    connect(&bar, &DesktopViewModel::interactiveElementsChanged, this,
            &OnboardingPromptBuild::updateQuestions);
    connect(&bar, &DesktopViewModel::isThinkingChanged, this, [this] { updateThinking(true); });
    // After the last resend the intent comes back into the bar: the typing field shows it again
    // (the bar closes it when it sends), so the hint about sending points at the text.
    connect(&bar, &DesktopViewModel::inputTextChanged, this, [this] {
        const DesktopViewModel& model = flow_->desktopViewModel();
        if (!model.inputText().isEmpty() && !model.isThinking() &&
            bar_->uiState() == FloatingUIState::idle)
            bar_->switchToTextMode();
    });
    connect(&paste_, &AutoPasteService::showCopiedToastChanged, this,
            [this] { updateCopied(true); });
    connect(continue_, &QAbstractButton::clicked, flow_,
            &OnboardingPromptFlow::continueToCalculator);
    connect(bar_, &PromptBarView::voiceModeChanged, this,
            [this](bool voice) { isVoiceMode_ = voice; });

    updateLayoutForStep(false);
    updateQuestions();
    updateThinking(false);
    updateCopied(false);
}

OnboardingPromptBuild::~OnboardingPromptBuild()
{
    // The bar's views go before the bar's model, which the flow owns.
    delete layouts_;
    // One at a time: a child's destructor may delete its siblings (the bar deletes its tooltip).
    while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    delete flow_;
}

QWidget* OnboardingPromptBuild::buildGuided()
{
    auto* guided = new QWidget(this);
    auto* outer = vbox(guided);
    outer->addStretch(1);

    column_ = new QWidget(guided);
    auto* column = vbox(column_, 6);
    column->setContentsMargins(24, 0, 24, 0);

    copied_ = accentCapsule(16, 10, 12, 3, column_);
    Accessibility::setOutcomeLine(copied_);
    Accessibility::setOutcomeText(copied_, QStringLiteral("Prompt copied"));
    auto* copiedRow = static_cast<QBoxLayout*>(copied_->layout());
    const int check = int(Symbols::boxSize(14));
    copiedRow->addWidget(new PaintedView(
        QSize(check, check),
        [](QPainter& p, const QRectF& r) {
            Symbols::drawCentered(p, QStringLiteral("checkmark.circle.fill"), r.center(), 14,
                                  Color::zeredTextPrimary());
        },
        copied_));
    copiedRow->addWidget(new TextView(QStringLiteral("Prompt copied"),
                                      ob::system(13, QFont::DemiBold), Color::zeredTextPrimary(),
                                      copied_));
    column->addWidget(copied_, 0, Qt::AlignHCenter);

    // The question card goes here when the workflow asks (index 1 of the column).

    progress_ = accentCapsule(14, 10, 14, 4, column_);
    progress_->setAccessibleName(QStringLiteral("Zered is building your prompt\u2026"));
    auto* progressRow = static_cast<QBoxLayout*>(progress_->layout());
    progressRow->addWidget(new OBBouncingDots(Color::zeredTextPrimary(), progress_), 0,
                           Qt::AlignVCenter);
    progressRow->addWidget(new TextView(QStringLiteral("Zered is building your prompt\u2026"),
                                        ob::system(12, QFont::DemiBold), Color::zeredTextPrimary(),
                                        progress_));
    column->addWidget(progress_, 0, Qt::AlignHCenter);

    hintSlot_ = new QWidget(column_);
    vbox(hintSlot_);
    column->addWidget(hintSlot_, 0, Qt::AlignHCenter);

    // The bar's own line, where the bar shows it: over the field.
    failureLine_ = new PromptFailureLine(column_);
    failureLine_->hide();
    column->addWidget(failureLine_, 0, Qt::AlignHCenter);

    bar_ = new PromptBarView(flow_->desktopViewModel(), column_);
    bar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(bar_, 0, Qt::AlignHCenter);
    outer->addWidget(column_);

    // The reminder of the shortcut.
    auto* reminder = new QWidget(guided);
    auto* reminderRow = hbox(reminder, 12);
    reminderRow->setContentsMargins(24, 20, 24, 0);
    reminderRow->addStretch(1);
    const QString keys = ob::shortcutKeys(vm_.toggleCommand());
    const QFont keyFont = ob::monospaced(13, QFont::DemiBold);
    const QSizeF keySize = QFontMetricsF(keyFont).size(0, keys);
    auto* key = new PaintedView(
        QSize(int(std::ceil(keySize.width() + 20)), int(std::ceil(keySize.height() + 10))),
        [keyFont, keys](QPainter& p, const QRectF& r) {
            const QPainterPath shape = Glass::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8);
            p.fillPath(shape, Color::paleGray());
            p.setPen(QPen(Color::zeredLightGray(), 1));
            p.drawPath(shape);
            p.setFont(keyFont);
            p.setPen(Color::charcoal());
            p.drawText(r, Qt::AlignCenter, keys);
        },
        reminder);
    key->setAccessibleName(keys);
    reminderRow->addWidget(key, 0, Qt::AlignVCenter);
    reminderRow->addWidget(
        new TextView(QStringLiteral("This shortcut opens Zered on top of any app."), ob::sans(12),
                     Color::zeredGray(), reminder),
        0, Qt::AlignVCenter);
    reminderRow->addStretch(1);
    outer->addWidget(reminder);
    if (!vm_.toggleCommand().isEmpty()) {
        auto* note = ob::toggleBindingNote(vm_.toggleCommand(), 12, Color::zeredGray(), guided);
        note->setContentsMargins(24, 8, 24, 0);
        outer->addWidget(note);
    }
    outer->addStretch(1);
    return guided;
}

QWidget* OnboardingPromptBuild::buildResult()
{
    auto* result = new QWidget(this);
    auto* row = hbox(result);
    row->addWidget(new OBSidebar(6, OBSidebar::standardSteps(), result));
    auto* content = new Surface(Qt::white, result);
    auto* column = vbox(content);

    auto* header = new QWidget(content);
    auto* headerLayout = vbox(header, 12);
    headerLayout->setContentsMargins(40, 40, 40, 20);
    headerLayout->addWidget(new TextView(QStringLiteral("PROMPT GENERATED"),
                                         ob::sans(10, QFont::DemiBold, 2), Color::zeredPinkAlias(),
                                         header));
    headerLayout->addWidget(new TextView(QStringLiteral("Ready to paste\ninto your AI tool."),
                                         ob::black(26, -0.5), Color::charcoal(), header));
    headerLayout->addWidget(
        new TextView(QStringLiteral("Zered transformed your intent into a structured prompt."),
                     ob::sans(13), Color::zeredTextSecondary(), header));
    column->addWidget(header);

    auto* boxHost = new QWidget(content);
    auto* boxLayout = vbox(boxHost);
    boxLayout->setContentsMargins(40, 0, 40, 24);
    auto* box = new PaintedView(
        [](QPainter& p, const QRectF& r) {
            const QPainterPath shape = Glass::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 16);
            p.fillPath(shape, Color::paleGray());
            p.setPen(QPen(Color::zeredLightGray(), 1));
            p.drawPath(shape);
        },
        boxHost);
    box->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* inBox = vbox(box);
    inBox->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageLayout = vbox(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    prompt_ = new TextView(QString(), ob::monospaced(13), Color::charcoal(), page);
    prompt_->setObjectName(QStringLiteral("builtPrompt"));
    pageLayout->addWidget(prompt_);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    ScrollStyle::pageIndicator(scroll, Color::withOpacity(Color::charcoal(), 0.25));
    inBox->addWidget(scroll);
    boxLayout->addWidget(box);
    column->addWidget(boxHost, 1);

    auto* continueRow = new QWidget(content);
    auto* continueLayout = hbox(continueRow);
    continueLayout->setContentsMargins(0, 0, 0, 36);
    continue_ = ob::accentButton(QStringLiteral("Continue \u2192"), ob::bold(15), 14, {0, 5},
                                 {28, 13, 28, 13}, continueRow);
    continueLayout->addStretch(1);
    continueLayout->addWidget(continue_);
    continueLayout->addStretch(1);
    column->addWidget(continueRow);
    row->addWidget(content, 1);
    return result;
}

void OnboardingPromptBuild::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    shadows_->paint(p);
}

QString OnboardingPromptBuild::shownPrompt() const
{
    return flow_->displayedPrompt();
}

bool OnboardingPromptBuild::showsResult() const
{
    return layouts_->currentWidget() == result_;
}

void OnboardingPromptBuild::updateLayoutForStep(bool animated)
{
    const bool result = flow_->tutorialStep() == Step::ShowPrompt;
    if (result != showsResult()) {
        QWidget* outgoing = result ? guided_ : result_;
        QWidget* incoming = result ? result_ : guided_;
        // The layout that goes leaves as a picture of itself above the one that comes.
        delete leaving_;
        if (animated && Motion::isEnabled() && isVisible()) {
            auto* leaving = new LeavingPicture(outgoing->grab(), this);
            leaving->setGeometry(outgoing->geometry());
            leaving_ = leaving;
        }
        layouts_->setCurrentWidget(incoming);
        prompt_->setText(shownPrompt());
        if (leaving_) {
            leaving_->show();
            leaving_->raise();
            // The result comes in from the bottom edge and leaves the same way, fading; the
            // typing layout only fades. Until it is in place the incoming layout takes no clicks.
            const qreal in = result ? height() : 0;
            const qreal out = result ? 0 : height();
            Transition::holdInput(incoming);
            auto* entrance = new Entrance(incoming, in);
            auto* leaving = static_cast<LeavingPicture*>(leaving_.data());
            auto* away = new Tween(
                0, [leaving, out](qreal t) { leaving->setState(1 - t, QPointF(0, out * t)); },
                leaving);
            connect(entrance, &Entrance::arrived, this,
                    [entrance, incoming, picture = QPointer<QWidget>(leaving)] {
                        Transition::releaseInput(incoming);
                        delete picture;
                        entrance->deleteLater();
                    });
            const Curve curve = Curve::easeOut(0.4);
            entrance->run(curve);
            away->animateTo(1, curve);
        }
    }
    updateHint(animated);
}

void OnboardingPromptBuild::updateHint(bool animated)
{
    const Step step = flow_->tutorialStep();
    // The failure line speaks for the page while it shows.
    const bool wanted = (step == Step::TypeHere || step == Step::SendIt) && !flow_->failure();
    const std::optional<Curve> curve = animated ? std::optional(Curve::easeOut(0.3)) : std::nullopt;
    if (!wanted) {
        if (hint_)
            Entrance::setShown(hintSlot_, false, 0, curve);
        return;
    }
    const QString text = hintText(step);
    if (hint_ && hint_->label() == text && !hintSlot_->isHidden())
        return;
    delete hint_;
    hint_ = new TutorialArrow(text, TutorialArrow::Direction::down, hintSlot_);
    hintSlot_->layout()->addWidget(hint_);
    hint_->show();
    if (hintSlot_->isHidden())
        Entrance::setShown(hintSlot_, true, 0, curve);
    else if (curve)
        (new Entrance(hint_, 0))->run(*curve);
}

void OnboardingPromptBuild::updateFailure()
{
    const std::optional<PromptFailure>& failure = flow_->failure();
    // Its words are set before it shows: a screen reader announces it with them.
    if (failure)
        failureLine_->setFailure(*failure);
    failureLine_->setVisible(failure.has_value());
    updateHint(true);
}

void OnboardingPromptBuild::updateQuestions()
{
    const QList<InteractiveElement>& elements = flow_->desktopViewModel().interactiveElements();
    if (elements.isEmpty()) {
        if (questionCard_) {
            Entrance::setShown(questionCard_, false, 0, std::nullopt);
            questionCard_->deleteLater();
        }
        cardElements_.clear();
        return;
    }
    if (questionCard_ && elements == cardElements_)
        return;
    delete questionCard_;
    cardElements_ = elements;
    DesktopViewModel& bar = flow_->desktopViewModel();
    auto* card = new FloatingQuestionCard(
        bar.lastAIMessage(), elements,
        [this](const InteractiveResponse& response) { flow_->submitAnswers(response); },
        [this] { flow_->skipQuestions(); }, InteractiveResponse::withEmptyMaps(), column_);
    questionCard_ = card;
    static_cast<QBoxLayout*>(column_->layout())->insertWidget(1, card, 0, Qt::AlignHCenter);
    card->hide();
    Entrance::setShown(card, true, card->sizeHint().height(), kRowSpring);
    // The questions are what comes next: the keyboard goes to the first of their controls.
    ControlFeedback::focusFirstControl(card);
}

void OnboardingPromptBuild::updateThinking(bool animated)
{
    const bool thinking = flow_->desktopViewModel().isThinking();
    Entrance::setShown(progress_, thinking, progress_->sizeHint().height(),
                       animated ? std::optional(kRowSpring) : std::nullopt);
}

void OnboardingPromptBuild::updateCopied(bool animated)
{
    Entrance::setShown(copied_, paste_.showCopiedToast(), copied_->sizeHint().height(),
                       animated ? std::optional(kRowSpring) : std::nullopt);
}

} // namespace zered
