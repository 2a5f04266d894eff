#include "onboarding/OnboardingCalculator.h"

#include "design/Accessibility.h"
#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/Entrance.h"
#include "design/FadingText.h"
#include "design/Glass.h"
#include "design/PaintedView.h"
#include "design/PillButton.h"
#include "design/Shadow.h"
#include "design/ShadowedEffect.h"
#include "design/Symbols.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "design/WhenShown.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zered {

namespace {
const Curve kValueSpring = Curve::springy(0.2, 0.825);
const Curve kFigureSpring = Curve::springy(0.35, 0.75);

QString dollars(int amount)
{
    return QStringLiteral("$") + QString::number(amount);
}

TextView* caption(const QString& text, qreal size, qreal tracking, const QColor& color,
                  QWidget* parent)
{
    return new TextView(text, ob::sans(size, QFont::DemiBold, tracking), color, parent);
}

// A tinted square tile with a symbol, beside a figure and its caption.
QWidget* figureRow(const QColor& colour, const QString& symbol, FadingText* figure,
                   TextView* captionText, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = hbox(row, 12);
    layout->addWidget(new PaintedView(
        QSize(36, 36),
        [colour, symbol](QPainter& p, const QRectF& r) {
            p.fillPath(Glass::roundedRect(r, 10), Color::withOpacity(colour, 0.10));
            Symbols::drawCentered(p, symbol, r.center(), 14, colour, QFont::DemiBold);
        },
        row));
    auto* texts = new QWidget(row);
    auto* column = vbox(texts, 2);
    figure->setParent(texts);
    column->addWidget(figure);
    captionText->setParent(texts);
    column->addWidget(captionText);
    layout->addWidget(texts, 1);
    return row;
}
} // namespace

// The hours figure, with "hours" and "saved / week" beside it, "hours" on the figure's baseline.
class OBHoursFigure : public QWidget
{
public:
    explicit OBHoursFigure(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = hbox(this, 6);
        figure_ = new FadingText(ob::black(52, -2), Color::charcoal(), this);
        row->addWidget(figure_, 0, Qt::AlignTop);
        auto* labels = new QWidget(this);
        auto* column = vbox(labels, 1);
        const QFont hoursFont = ob::sans(14, QFont::DemiBold);
        column->setContentsMargins(
            0, figure_->ascent() - int(std::ceil(QFontMetricsF(hoursFont).ascent())), 0, 8);
        column->addWidget(
            new TextView(QStringLiteral("hours"), hoursFont, Color::charcoal(), labels));
        column->addWidget(new TextView(QStringLiteral("saved / week"), ob::sans(11, QFont::Medium),
                                       Color::zeredGray(), labels));
        row->addWidget(labels, 0, Qt::AlignTop);
        row->addStretch(1);
    }
    QString text() const { return figure_->text(); }
    void setText(const QString& text, std::optional<Curve> curve) { figure_->setText(text, curve); }

private:
    FadingText* figure_;
};

// ---- slider ----------------------------------------------------------------------------------

OBStepSlider::OBStepSlider(int minimum, int maximum, int step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , minimum_(minimum)
    , step_(step)
{
    setRange(0, (maximum - minimum) / step);
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSlider::valueChanged, this, [this] { Q_EMIT stepValueChanged(stepValue()); });
    Accessibility::setShownValue(
        this, {[this](int index) { return double(minimum_ + index * step_); },
               [this](double value) { return indexOf(int(std::lround(value))); },
               [this](double value) { return valueText(int(std::lround(value))); }});
}

int OBStepSlider::stepValue() const
{
    return minimum_ + value() * step_;
}

void OBStepSlider::setStepValue(int value)
{
    setValue(indexOf(value));
}

int OBStepSlider::indexOf(int value) const
{
    return (std::clamp(value, minimum_, minimum_ + maximum() * step_) - minimum_ + step_ / 2) /
           step_;
}

void OBStepSlider::setValueText(std::function<QString(int)> text)
{
    valueText_ = std::move(text);
}

QString OBStepSlider::valueText(int value) const
{
    return valueText_ ? valueText_(value) : QString::number(value);
}

QSize OBStepSlider::sizeHint() const
{
    return {200, 22};
}

QSize OBStepSlider::minimumSizeHint() const
{
    return {60, 22};
}

int OBStepSlider::indexAt(qreal x) const
{
    const qreal knob = 20;
    const qreal span = width() - knob;
    if (span <= 0 || maximum() == 0)
        return 0;
    return std::clamp(int(std::lround((x - knob / 2) / span * maximum())), 0, maximum());
}

void OBStepSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QSlider::mousePressEvent(event);
    setSliderDown(true);
    setValue(indexAt(event->position().x()));
    event->accept();
}

void OBStepSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown())
        return QSlider::mouseMoveEvent(event);
    setValue(indexAt(event->position().x()));
    event->accept();
}

void OBStepSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal knob = 20;
    const qreal cy = height() / 2.0;
    const qreal span = width() - knob;
    const qreal fraction = maximum() > 0 ? qreal(value()) / maximum() : 0;
    const qreal kx = knob / 2 + span * fraction;
    const QRectF track(knob / 2 - 2, cy - 2, span + 4, 4);
    p.fillPath(Glass::capsule(track), Color::zeredLightGray());
    p.fillPath(Glass::capsule(QRectF(track.left(), track.top(), kx - track.left(), 4)),
               Color::zeredPink());
    const QRectF thumb(kx - knob / 2, cy - knob / 2, knob, knob);
    Glass::paintShadow(p, Glass::capsule(thumb), Shadow{QColor(0, 0, 0, 50), 3, QPointF(0, 1)});
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(thumb.adjusted(0.25, 0.25, -0.25, -0.25));
}

// ---- page ------------------------------------------------------------------------------------

OnboardingCalculator::OnboardingCalculator(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OnboardingCalculator"));
    auto* outer = vbox(this);
    outer->addStretch(1);
    auto* content = new QWidget(this);
    auto* column = vbox(content, 24);
    column->setContentsMargins(60, 0, 60, 0);

    comparison_ = buildComparison();
    comparison_->setParent(content);
    column->addWidget(comparison_, 0, Qt::AlignHCenter);
    success_ = buildSuccessRow();
    success_->setParent(content);
    column->addWidget(success_, 0, Qt::AlignHCenter);

    auto* header = new QWidget(content);
    auto* headerLayout = vbox(header, 6);
    auto* title = new TextView(QStringLiteral("Now imagine doing that every day."),
                               ob::black(30, -0.8), Color::charcoal(), header);
    title->setAlignment(Qt::AlignHCenter);
    headerLayout->addWidget(title);
    auto* subtitle = new TextView(
        QStringLiteral("Tell us how you work \u2014 we'll calculate exactly what you gain."),
        ob::sans(14), Color::zeredTextSecondary(), header);
    subtitle->setAlignment(Qt::AlignHCenter);
    headerLayout->addWidget(subtitle);
    column->addWidget(header);

    auto* card = buildSavingsCard();
    card->setParent(content);
    // Centred between stretches rather than by alignment: the card's wrapped lines are measured
    // at its own width, so its natural height is the one it is given.
    auto* cardRow = hbox(nullptr);
    cardRow->addStretch(1);
    cardRow->addWidget(card);
    cardRow->addStretch(1);
    column->addLayout(cardRow);

    forward_ = ob::accentButton(QStringLiteral("Continue \u2192"), ob::bold(15), 18, {0, 6},
                                {40, 15, 40, 15}, content);
    column->addWidget(forward_, 0, Qt::AlignHCenter);
    outer->addWidget(content);
    outer->addStretch(1);

    connect(forward_, &QAbstractButton::clicked, this, [this] { vm_.advanceStep(); });
    connect(prompts_, &OBStepSlider::stepValueChanged, this,
            [this](int v) { vm_.setCalcPromptsPerDay(v); });
    connect(rate_, &OBStepSlider::stepValueChanged, this,
            [this](int v) { vm_.setCalcHourlyRate(v); });
    for (auto signal :
         {&OnboardingViewModel::calcPromptsPerDayChanged,
          &OnboardingViewModel::calcHourlyRateChanged, &OnboardingViewModel::elapsedSecondsChanged,
          &OnboardingViewModel::userRoleChanged})
        connect(&vm_, signal, this, [this] { updateFigures(true); });
    updateFigures(false);

    const QList<Entrance*> entrances{new Entrance(comparison_, 0), new Entrance(success_, 0),
                                     new Entrance(header, 12), new Entrance(card, 16),
                                     new Entrance(forward_, 0)};
    onFirstShow(this, [this, entrances] {
        vm_.applyRoleDefaults();
        entrances[0]->run(Curve::easeOut(0.35, 0.05));
        entrances[1]->run(Curve::easeOut(0.3, 0.05));
        entrances[2]->run(Curve::springy(0.5, 0.78, 0.1));
        entrances[3]->run(Curve::springy(0.55, 0.78, 0.2));
        entrances[4]->run(Curve::easeOut(0.3, 0.55));
    });
}

QWidget* OnboardingCalculator::buildComparison()
{
    auto* card = new PaintedView([](QPainter& p, const QRectF& r) {
        const QPainterPath shape = Glass::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 14);
        p.fillPath(shape, Qt::white);
        p.setPen(QPen(Color::zeredLightGray(), 1));
        p.drawPath(shape);
    });
    card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    card->setFixedWidth(420);
    auto* row = hbox(card);
    row->setContentsMargins(32, 16, 32, 16);

    auto column = [card](TextView* figure, TextView* label) {
        auto* box = new QWidget(card);
        auto* layout = vbox(box, 3);
        figure->setParent(box);
        figure->setAlignment(Qt::AlignHCenter);
        layout->addWidget(figure);
        label->setParent(box);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
        return box;
    };
    measured_ = new TextView(QString(), ob::black(22, -0.6), Color::zeredPink());
    row->addWidget(
        column(measured_, caption(QStringLiteral("WITH ZERED"), 9, 1.5,
                                  Color::withOpacity(Color::zeredPink(), 0.55), nullptr)),
        1);

    auto* versus = new QWidget(card);
    versus->setFixedWidth(40);
    auto* versusLayout = vbox(versus, 4);
    auto bar = [versus] {
        auto* line = new Divider(versus, Color::zeredLightGray(), Qt::Vertical);
        line->setFixedHeight(28);
        return line;
    };
    versusLayout->addWidget(bar(), 0, Qt::AlignHCenter);
    auto* vs = new TextView(QStringLiteral("VS"), ob::system(9, QFont::Black, 2),
                            Color::zeredGray(), versus);
    vs->setAlignment(Qt::AlignHCenter);
    versusLayout->addWidget(vs);
    versusLayout->addWidget(bar(), 0, Qt::AlignHCenter);
    row->addWidget(versus);

    auto* manual =
        new TextView(QStringLiteral("~3-4 min"), ob::black(22, -0.6), Color::zeredGray());
    manual->setStrike(Color::withOpacity(Color::zeredGray(), 0.4));
    row->addWidget(column(manual, caption(QStringLiteral("WITHOUT ZERED"), 9, 1.5,
                                          Color::withOpacity(Color::zeredGray(), 0.55), nullptr)),
                   1);
    return card;
}

QWidget* OnboardingCalculator::buildSuccessRow()
{
    auto* row = new QWidget;
    auto* layout = hbox(row, 8);
    const int box = int(Symbols::boxSize(13));
    layout->addWidget(new PaintedView(
        QSize(box, box),
        [](QPainter& p, const QRectF& r) {
            Symbols::drawCentered(p, QStringLiteral("checkmark.circle.fill"), r.center(), 13,
                                  Color::zeredAccent(), QFont::DemiBold);
        },
        row));
    layout->addWidget(new TextView(QStringLiteral("You just sent your first context-aware prompt."),
                                   ob::sans(13, QFont::Medium), Color::zeredTextSecondary(), row));
    return row;
}

QWidget* OnboardingCalculator::sliderBlock(const QString& name, OBStepSlider* slider,
                                           FadingText*& value, const QString& lower,
                                           const QString& upper)
{
    auto* block = new QWidget;
    auto* layout = vbox(block, 10);
    auto* header = hbox(nullptr);
    auto* title = new TextView(name, ob::sans(13, QFont::DemiBold), Color::charcoal(), block);
    title->setWrap(false);
    header->addWidget(title);
    header->addStretch(1);
    value = new FadingText(ob::sans(13, QFont::DemiBold), Color::zeredPink(), block);
    header->addWidget(value);
    layout->addLayout(header);
    slider->setParent(block);
    slider->setAccessibleName(name);
    layout->addWidget(slider);
    auto* captions = hbox(nullptr);
    const QFont captionFont = ob::sans(10, QFont::Medium);
    captions->addWidget(new TextView(lower, captionFont, Color::zeredGray(), block));
    captions->addStretch(1);
    captions->addWidget(new TextView(upper, captionFont, Color::zeredGray(), block));
    layout->addLayout(captions);
    return block;
}

QWidget* OnboardingCalculator::buildSavingsCard()
{
    auto* card = new PaintedView([](QPainter& p, const QRectF& r) {
        const QPainterPath shape = Glass::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 20);
        p.fillPath(shape, Qt::white);
        p.setPen(QPen(Color::zeredLightGray(), 1));
        p.drawPath(shape);
        // The hairline between the columns, 24 points short of the top and the bottom.
        p.fillRect(QRectF(std::floor(r.width() / 2), 24, 1, r.height() - 48),
                   Color::zeredLightGray());
    });
    card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    card->setFixedWidth(660);
    // As high as its content at that width: a fixed policy would take the unwrapped height and
    // cut the columns' wrapped lines; nothing above it offers more room than that.
    card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ShadowedEffect::of(card)->setShadow(Shadow{QColor(0, 0, 0, int(0.04 * 255)), 12, QPointF(0, 4)},
                                        [](const QRectF& r) { return Glass::roundedRect(r, 20); });
    auto* row = hbox(card);

    auto* numbers = new QWidget(card);
    auto* numbersLayout = vbox(numbers, 24);
    numbersLayout->setContentsMargins(28, 28, 28, 28);
    numbersLayout->addWidget(
        caption(QStringLiteral("YOUR NUMBERS"), 10, 2, Color::zeredGray(), numbers));
    prompts_ = new OBStepSlider(5, 80, 1);
    numbersLayout->addWidget(sliderBlock(QStringLiteral("Prompts per day"), prompts_, promptsValue_,
                                         QStringLiteral("5"), QStringLiteral("80")));
    rate_ = new OBStepSlider(10, 200, 5);
    rate_->setValueText([](int rate) { return QStringLiteral("$%1/hr").arg(rate); });
    numbersLayout->addWidget(sliderBlock(QStringLiteral("Your hourly rate"), rate_, rateValue_,
                                         QStringLiteral("$10"), QStringLiteral("$200")));
    numbersLayout->addWidget(
        new TextView(QStringLiteral("Based on 4 min per actionable response \u00D7 5 days/week"),
                     ob::sans(11, QFont::Medium), Color::zeredGray(), numbers));
    numbersLayout->addStretch(1);
    row->addWidget(numbers, 1);
    row->addSpacing(1);

    auto* savings = new QWidget(card);
    auto* savingsLayout = vbox(savings, 20);
    savingsLayout->setContentsMargins(28, 28, 28, 28);
    savingsLayout->addWidget(
        caption(QStringLiteral("YOUR SAVINGS"), 10, 2, Color::zeredGray(), savings));
    auto* hoursBlock = new QWidget(savings);
    auto* hoursLayout = vbox(hoursBlock, 4);
    hours_ = new OBHoursFigure(hoursBlock);
    hoursLayout->addWidget(hours_);
    formula_ = new TextView(QString(), ob::sans(11, QFont::Medium), Color::zeredGray(), hoursBlock);
    hoursLayout->addWidget(formula_);
    savingsLayout->addWidget(hoursBlock);
    savingsLayout->addWidget(new Divider(savings));
    const QFont captionFont = ob::sans(11, QFont::Medium);
    money_ = new FadingText(ob::bold(18), Color::charcoal());
    moneyCaption_ = new TextView(QString(), captionFont, Color::zeredGray());
    savingsLayout->addWidget(figureRow(Color::zeredAccent(), QStringLiteral("banknote"), money_,
                                       moneyCaption_, savings));
    promptsFigure_ = new FadingText(ob::bold(13), Color::charcoal());
    savingsLayout->addWidget(
        figureRow(Color::zeredPink(), QStringLiteral("bolt.fill"), promptsFigure_,
                  new TextView(QStringLiteral("zero re-explaining, every time"), captionFont,
                               Color::zeredGray()),
                  savings));
    savingsLayout->addStretch(1);
    row->addWidget(savings, 1);
    return card;
}

void OnboardingCalculator::updateFigures(bool animated)
{
    const bool measured = vm_.elapsedSeconds() >= 1;
    comparison_->setVisible(measured);
    success_->setVisible(!measured);
    measured_->setText(QStringLiteral("~%1s").arg(vm_.elapsedSeconds()));

    const int prompts = vm_.calcPromptsPerDay();
    const int rate = vm_.calcHourlyRate();
    {
        const QSignalBlocker a(prompts_);
        const QSignalBlocker b(rate_);
        prompts_->setStepValue(prompts);
        rate_->setStepValue(rate);
    }
    auto curve = [animated](const Curve& c) { return animated ? std::optional(c) : std::nullopt; };
    promptsValue_->setText(prompts_->valueText(prompts), curve(kValueSpring));
    rateValue_->setText(rate_->valueText(rate), curve(kValueSpring));
    hours_->setText(QString::number(vm_.hoursSavedPerWeek(), 'f', 1), curve(kFigureSpring));
    formula_->setText(
        QStringLiteral("%1 prompts \u00D7 4 min per actionable response \u00D7 5 days")
            .arg(prompts));
    money_->setText(dollars(vm_.monthlyGain()), curve(kFigureSpring));
    moneyCaption_->setText(QStringLiteral("recovered / month (at $%1/hr)").arg(rate));
    promptsFigure_->setText(QStringLiteral("%1 context-ready prompts/day").arg(prompts),
                            curve(kFigureSpring));
}

bool OnboardingCalculator::showsComparison() const
{
    return !comparison_->isHidden();
}

QString OnboardingCalculator::measuredTime() const
{
    return showsComparison() ? measured_->text() : QString();
}

QString OnboardingCalculator::hoursText() const
{
    return hours_->text();
}

QString OnboardingCalculator::moneyText() const
{
    return money_->text();
}

QString OnboardingCalculator::moneyCaption() const
{
    return moneyCaption_->text();
}

QString OnboardingCalculator::formulaText() const
{
    return formula_->text();
}

void OnboardingCalculator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Color::paleGray());
}

} // namespace zered
