#include "promptbar/FloatingQuestionCard.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/FittedScroll.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PaintedButton.h"
#include "design/ZeredStrings.h"
#include "promptbar/QuestionRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <tuple>

namespace zered {

namespace {

constexpr int kMinWidth = 320;
constexpr int kMaxWidth = 420;
constexpr int kMaxHeight = 500;
constexpr qreal kRadius = 24;
// On a short screen the questions keep at least this much room: a question and its answers.
constexpr int kLeastQuestionsHeight = 96;

const Shadow& cardShadow()
{
    static const Shadow s{QColor(0, 0, 0, int(0.45 * 255)), 28, QPointF(0, 12)};
    return s;
}

PaintedButton* cardButton(const QString& name, QWidget* parent)
{
    auto* button = new PaintedButton(parent);
    button->setAccessibleName(name);
    button->setText(name);
    button->setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(button, 14);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void fillButton(PaintedButton* button, QWidget* first, QWidget* second)
{
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(8, 13, 8, 13);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(first, 0, Qt::AlignVCenter);
    row->addWidget(second, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

} // namespace

FloatingQuestionCard::FloatingQuestionCard(const QString& message,
                                           const QList<InteractiveElement>& elements,
                                           std::function<void(const InteractiveResponse&)> onSubmit,
                                           std::function<void()> onSkip,
                                           const InteractiveResponse& responses, QWidget* parent)
    : QWidget(parent)
    , message_(message)
    , elements_(elements)
    , onSubmit_(std::move(onSubmit))
    , onSkip_(std::move(onSkip))
    , responses_(responses)
{
    setAccessibleName(QStringLiteral("Clarifying questions"));
    setAttribute(Qt::WA_TranslucentBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The glass: the questions, then the button bar, between 320 and 420 wide.
    body_ = new QWidget(this);
    body_->setMinimumWidth(kMinWidth);
    body_->setMaximumWidth(kMaxWidth);
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    outer->addWidget(body_);
    scroll_ = new FittedScroll(kMaxWidth, body_);
    bodyColumn->addWidget(scroll_);

    // In the scroll area before the buttons are made: the Tab order runs through the questions
    // first.
    auto* content = new QWidget;
    scroll_->setWidget(content);
    // setWidget() turns the background on; the glass behind must show through.
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    // The gap under the last question is the button bar's: the questions scroll up to it.
    column->setContentsMargins(20, 20, 20, 0);
    column->setSpacing(20);

    for (const InteractiveElement& element :
         elements_.first(std::min(elements_.size(), kShownQuestions))) {
        QWidget* row = nullptr;
        switch (element.type) {
        case InteractiveElementType::Toggle:
            row = new QToggleRow(element, responses_, content);
            break;
        case InteractiveElementType::SingleChoice:
            row = new QChoiceRow(element, responses_, content);
            break;
        case InteractiveElementType::MultiChoice:
            row = new QMultiChoiceRow(element, responses_, content);
            break;
        case InteractiveElementType::Slider:
            row = new QSliderRow(element, responses_, content);
            break;
        case InteractiveElementType::Text:
            row = new QTextRow(element, responses_, content);
            break;
        }
        row->setProperty("elementId", element.id);
        column->addWidget(row);
    }
    if (elements_.size() > kShownQuestions) {
        QLabel* more = Labels::text(notShownQuestionsLine(elements_.size() - kShownQuestions),
                                    Fonts::instrumentSans(13, QFont::Medium),
                                    QuestionColors::textSoft(), content);
        more->setObjectName(QStringLiteral("notShownQuestions"));
        column->addWidget(more);
    }

    buttonBar_ = new QWidget(body_);
    auto* bar = new QHBoxLayout(buttonBar_);
    // 4 more than the questions' spacing above it, the card's inset below.
    bar->setContentsMargins(20, 20 + 4, 20, 20);
    bar->setSpacing(10);
    auto* skip = cardButton(QStringLiteral("Skip"), buttonBar_);
    skipLabel_ = Labels::text(QStringLiteral("Skip"), Fonts::instrumentSans(13, QFont::Medium),
                              QuestionColors::textSoft(), skip);
    fillButton(skip,
               Labels::symbol(QStringLiteral("forward.fill"), QuestionColors::textSoft(), 10,
                              Symbols::Weight::bold, skip),
               skipLabel_);
    skip->setPainter([](QPainter& p, const QRectF& r, bool, bool pressed) {
        const QPainterPath shape = Glass::roundedRect(r, 14);
        p.fillPath(shape, QuestionColors::fieldFill());
        if (pressed)
            p.fillPath(shape, Color::white(0.05));
        Glass::paintInnerBorder(p, shape, QuestionColors::fieldStroke());
    });
    auto* cont = cardButton(QStringLiteral("Continue"), buttonBar_);
    continueLabel_ =
        Labels::text(QStringLiteral("Continue"), Fonts::display(13, QFont::Bold), Qt::white, cont);
    fillButton(
        cont, continueLabel_,
        Labels::symbol(QStringLiteral("arrow.right"), Qt::white, 11, Symbols::Weight::bold, cont));
    cont->setPainter([](QPainter& p, const QRectF& r, bool, bool pressed) {
        const QPainterPath shape = Glass::roundedRect(r, 14);
        p.fillPath(shape, LinearGradient::zeredBrand().toGradient(r));
        if (pressed)
            p.fillPath(shape, QColor(0, 0, 0, 25));
    });
    bar->addWidget(skip, 1);
    bar->addWidget(cont, 1);
    bodyColumn->addWidget(buttonBar_);
    skip_ = skip;
    continue_ = cont;

    setHeightLimit(QWIDGETSIZE_MAX);

    connect(skip, &QAbstractButton::clicked, this, [this] {
        if (onSkip_) {
            auto callback = onSkip_;
            callback();
        }
    });
    connect(cont, &QAbstractButton::clicked, this, [this] {
        if (onSubmit_) {
            // The owner may remove the card from inside the callback: hand over a copy.
            const InteractiveResponse answers = responses_;
            auto callback = onSubmit_;
            callback(answers);
        }
    });
}

void FloatingQuestionCard::followLanguage()
{
    if (followsLanguage_)
        return;
    followsLanguage_ = true;
    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this,
            &FloatingQuestionCard::retranslate);
    retranslate();
}

void FloatingQuestionCard::retranslate()
{
    const bool fr = ZeredStrings::shared().isFrench();
    setAccessibleName(fr ? QStringLiteral("Questions de clarification")
                         : QStringLiteral("Clarifying questions"));
    const QString skip = fr ? QStringLiteral("Passer") : QStringLiteral("Skip");
    const QString next = fr ? QStringLiteral("Continuer") : QStringLiteral("Continue");
    for (auto [button, label, text] :
         {std::tuple{skip_, skipLabel_, skip}, std::tuple{continue_, continueLabel_, next}}) {
        label->setText(text);
        button->setText(text);
        button->setAccessibleName(text);
        button->updateGeometry();
    }
}

int FloatingQuestionCard::buttonBarHeight() const
{
    return buttonBar_->sizeHint().height();
}

int FloatingQuestionCard::naturalHeight() const
{
    return std::min(kMaxHeight, scroll_->contentHeight() + buttonBarHeight());
}

int FloatingQuestionCard::leastHeight() const
{
    return std::min(naturalHeight(), kLeastQuestionsHeight + buttonBarHeight());
}

void FloatingQuestionCard::setHeightLimit(int height)
{
    scroll_->setHeightLimit(std::min(height, kMaxHeight) - buttonBarHeight());
}

QPainterPath FloatingQuestionCard::shadowShape() const
{
    return Glass::roundedRect(QRectF(body_->geometry()), kRadius);
}

Shadow FloatingQuestionCard::castShadow() const
{
    return cardShadow();
}

void FloatingQuestionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Glass::paint(p, shadowShape(), Color::zeredSmoke(), QuestionColors::cardStroke());
}

} // namespace zered
