#include "promptbar/FloatingQuestionCard.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PaintedButton.h"
#include "design/ZeredStrings.h"
#include "promptbar/QuestionRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <tuple>

namespace zered {

namespace {

constexpr int kMinWidth = 320;
constexpr int kMaxWidth = 420;
constexpr int kMaxHeight = 500;
constexpr qreal kRadius = 24;

const Shadow& cardShadow()
{
    static const Shadow s{QColor(0, 0, 0, int(0.45 * 255)), 28, QPointF(0, 12)};
    return s;
}

// Takes the widest width it may (420) and the content's height up to 500; taller forms scroll.
class CardScroll final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        if (!content)
            return {kMaxWidth, 0};
        int h = content->hasHeightForWidth() ? content->heightForWidth(kMaxWidth) : -1;
        if (h < 0)
            h = content->layout() ? content->layout()->totalHeightForWidth(kMaxWidth) : -1;
        if (h < 0)
            h = content->sizeHint().height();
        return {kMaxWidth, std::min(kMaxHeight, h)};
    }
    // The card keeps its height (at most 500); only taller content scrolls.
    QSize minimumSizeHint() const override { return {kMinWidth, sizeHint().height()}; }
};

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
    scroll_ = new CardScroll(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setMinimumWidth(kMinWidth);
    scroll_->setMaximumWidth(kMaxWidth);
    scroll_->setMaximumHeight(kMaxHeight);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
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

    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    auto* skip = cardButton(QStringLiteral("Skip"), content);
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
    auto* cont = cardButton(QStringLiteral("Continue"), content);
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
    column->addSpacing(4);
    column->addLayout(bar);
    skip_ = skip;
    continue_ = cont;

    scroll_->setWidget(content);
    // setWidget() turns the background on; the glass behind must show through.
    content->setAutoFillBackground(false);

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

QPainterPath FloatingQuestionCard::shadowShape() const
{
    return Glass::roundedRect(QRectF(scroll_->geometry()), kRadius);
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
