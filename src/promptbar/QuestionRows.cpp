#include "promptbar/QuestionRows.h"

#include "design/Accessibility.h"
#include "design/ButtonAccessible.h"
#include "design/ButtonText.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/FormSlider.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <cmath>

namespace zered {

namespace QuestionColors {
QColor rowFill()
{
    return Color::hex(QStringLiteral("#1A1040"));
}
QColor cardStroke()
{
    return Color::withOpacity(Color::zeredPink(), 0.22);
}
QColor accent()
{
    return Color::zeredPink();
}
QColor text()
{
    return Color::white(1.0);
}
QColor textSoft()
{
    return Color::white(0.85);
}
QColor fieldFill()
{
    return Color::white(0.07);
}
QColor fieldStroke()
{
    return Color::white(0.18);
}
} // namespace QuestionColors

namespace {

QLabel* questionLabel(const QString& text, qreal size, QWidget* parent)
{
    // Questions wrap onto further lines rather than being cut.
    auto* label = Labels::text(text, Fonts::instrumentSans(size, QFont::DemiBold),
                               QuestionColors::text(), parent);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("questionLabel"));
    return label;
}

template <typename Map>
Map& answers(std::optional<Map>& map)
{
    if (!map)
        map = Map();
    return *map;
}

} // namespace

// --- SwitchToggle -----------------------------------------------------------------------------

SwitchToggle::SwitchToggle(const QColor& tint, QWidget* parent)
    : QAbstractButton(parent)
    , tint_(tint)
{
    ButtonAccessible::setCheckable(this);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(this, -1);
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath track = Glass::capsule(r);
    p.fillPath(track, isChecked() ? tint_ : Color::white(0.16));
    const qreal d = r.height() - 4;
    const qreal x = isChecked() ? r.right() - 2 - d : r.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(QRectF(x, r.top() + 2.5, d, d));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, r.top() + 2, d, d));
}

// --- QuestionChip -----------------------------------------------------------------------------

QuestionChip::QuestionChip(const QString& option, bool showsCheckmark, QWidget* parent)
    : QAbstractButton(parent)
    , option_(option)
    , showsCheckmark_(showsCheckmark)
{
    setText(ButtonText::escaped(option));
    setAccessibleName(option);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(this, -1);
    Accessibility::setChecked(this, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont QuestionChip::font() const
{
    return Fonts::instrumentSans(13, selected_ ? QFont::DemiBold : QFont::Normal);
}

void QuestionChip::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    Accessibility::setChecked(this, selected);
    updateGeometry();
    update();
}

QSize QuestionChip::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(option_);
    if (showsCheckmark_ && selected_)
        w += Symbols::boxSize(9) + 5;
    return {w + 28, fm.height() + 16};
}

void QuestionChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = QRectF(rect());
    const QPainterPath shape = Glass::capsule(r);
    if (selected_) {
        p.fillPath(shape, LinearGradient::zeredBrand().toGradient(r));
    } else {
        p.fillPath(shape, QuestionColors::fieldFill());
        Glass::paintInnerBorder(p, shape, QuestionColors::fieldStroke());
    }
    qreal x = 14;
    if (showsCheckmark_ && selected_) {
        const QPixmap check = Symbols::glyph(QStringLiteral("checkmark"), Qt::white, 9,
                                             Symbols::Weight::bold, devicePixelRatioF());
        const int box = Symbols::boxSize(9);
        p.drawPixmap(QPointF(x, (r.height() - box) / 2.0), check);
        x += box + 5;
    }
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(QRectF(x, 0, r.width() - x - 14 + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               option_);
}

// --- QToggleRow -------------------------------------------------------------------------------

QToggleRow::QToggleRow(const InteractiveElement& element, InteractiveResponse& responses,
                       QWidget* parent)
    : QWidget(parent)
    , element_(element)
    , responses_(responses)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(questionLabel(element.label, 14, this));
    if (element.unit && !element.unit->isEmpty()) {
        auto* caption = Labels::text(*element.unit, Fonts::instrumentSans(11, QFont::Medium),
                                     QuestionColors::textSoft(), this);
        caption->setWordWrap(true);
        caption->setObjectName(QStringLiteral("caption"));
        column->addWidget(caption);
    }
    row->addLayout(column, 1);
    switch_ = new SwitchToggle(QuestionColors::accent(), this);
    switch_->setAccessibleName(element.label);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // Nothing is written before the first change.
    connect(switch_, &SwitchToggle::toggled, this,
            [this](bool on) { answers(responses_.toggleValues)[element_.id] = on; });
}

void QToggleRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Glass::roundedRect(QRectF(rect()), 14), QuestionColors::rowFill());
}

// --- QChoiceRow -------------------------------------------------------------------------------

namespace {
QWidget* chipFlow(QWidget* parent, const QStringList& options, bool checkmarks,
                  QList<QuestionChip*>& chips)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("chipFlow"));
    auto* flow = FlowLayout::forChips(8, holder);
    for (const QString& option : options) {
        auto* chip = new QuestionChip(option, checkmarks, holder);
        flow->addWidget(chip);
        chips.append(chip);
    }
    return holder;
}
} // namespace

QChoiceRow::QChoiceRow(const InteractiveElement& element, InteractiveResponse& responses,
                       QWidget* parent)
    : QWidget(parent)
    , element_(element)
    , responses_(responses)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(questionLabel(element.label, 13, this));
    QWidget* flow = chipFlow(this, element.options.value_or(QStringList()), false, chips_);
    column->addWidget(flow);
    for (QuestionChip* chip : chips_)
        connect(chip, &QuestionChip::clicked, this, [this, chip] { choose(chip->option()); });
    Accessibility::setSingleChoice(flow, element.label, {chips_.cbegin(), chips_.cend()});
}

void QChoiceRow::choose(const QString& option)
{
    // A choice can be changed but not taken back: pressing the selected chip keeps it.
    selected_ = option;
    for (QuestionChip* chip : chips_)
        chip->setSelected(chip->option() == option);
    answers(responses_.singleChoiceValues)[element_.id] = option;
}

// --- QMultiChoiceRow --------------------------------------------------------------------------

QMultiChoiceRow::QMultiChoiceRow(const InteractiveElement& element, InteractiveResponse& responses,
                                 QWidget* parent)
    : QWidget(parent)
    , element_(element)
    , responses_(responses)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(questionLabel(element.label, 13, this));
    column->addWidget(chipFlow(this, element.options.value_or(QStringList()), true, chips_));
    for (QuestionChip* chip : chips_)
        connect(chip, &QuestionChip::clicked, this, [this, chip] { toggle(chip->option()); });
}

void QMultiChoiceRow::toggle(const QString& option)
{
    if (selected_.contains(option))
        selected_.remove(option);
    else
        selected_.insert(option);
    for (QuestionChip* chip : chips_)
        chip->setSelected(selected_.contains(chip->option()));
    // The answer lists the choices in the order the form offers them, so the text sent back
    // reads the same every time.
    QStringList chosen;
    for (const QString& o : element_.options.value_or(QStringList()))
        if (selected_.contains(o) && !chosen.contains(o))
            chosen.append(o);
    answers(responses_.multiChoiceValues)[element_.id] = chosen;
}

// --- QSliderRow -------------------------------------------------------------------------------

QSliderRow::Range QSliderRow::rangeFor(const InteractiveElement& element)
{
    return SliderRange::of(element);
}

QString QSliderRow::formattedValue(double value)
{
    const bool fractional = value - std::trunc(value) != 0;
    // printf's rounding (on the exact binary value), but never in the process locale: a French
    // desktop still reads "2.5", as the answers' text does.
    std::array<char, 400> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, fractional ? 1 : 0);
    if (ec != std::errc())
        return QString::number(value);
    return QString::fromLatin1(buffer.data(), end - buffer.data());
}

QSliderRow::QSliderRow(const InteractiveElement& element, InteractiveResponse& responses,
                       QWidget* parent)
    : QWidget(parent)
    , element_(element)
    , responses_(responses)
    , range_(rangeFor(element))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(3);
    header->addWidget(questionLabel(element.label, 13, this), 1, Qt::AlignBottom);
    valueLabel_ = Labels::text(formattedValue(value_), Fonts::display(22, QFont::Black, -0.5),
                               QuestionColors::accent(), this);
    valueLabel_->setObjectName(QStringLiteral("sliderValue"));
    header->addWidget(valueLabel_, 0, Qt::AlignBottom);
    if (element.unit) {
        auto* unit = Labels::text(*element.unit, Fonts::instrumentSans(11, QFont::Medium),
                                  QuestionColors::textSoft(), this);
        unit->setObjectName(QStringLiteral("sliderUnit"));
        // Sits on the value's baseline.
        unit->setContentsMargins(0, 0, 0, 3);
        header->addWidget(unit, 0, Qt::AlignBottom);
    }
    column->addLayout(header);

    slider_ = new FormSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(element.label);
    slider_->setRange(0, range_.positions());
    slider_->setFocusPolicy(Qt::StrongFocus);
    // Read as the header shows it: the value, then the unit.
    Accessibility::setShownValue(
        slider_, Accessibility::ShownValue::over(
                     range_, [unit = element.unit.value_or(QString())](double value) {
                         return unit.isEmpty() ? formattedValue(value)
                                               : formattedValue(value) + QLatin1Char(' ') + unit;
                     }));
    slider_->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; background: "
                       "rgba(255,255,255,40); border-radius: 2px; }"
                       "QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }"
                       "QSlider::handle:horizontal { background: white; width: 18px; height: 18px; "
                       "margin: -7px 0;"
                       " border-radius: 9px; }")
            .arg(QuestionColors::accent().name()));
    column->addWidget(slider_);

    if (element.options && !element.options->isEmpty()) {
        auto* ticks = new QHBoxLayout;
        ticks->setSpacing(0);
        const QStringList& options = *element.options;
        for (int i = 0; i < options.size(); ++i) {
            auto* tick =
                Labels::text(options.at(i).toUpper(), Fonts::instrumentSans(9, QFont::DemiBold),
                             QuestionColors::textSoft(), this);
            tick->setObjectName(QStringLiteral("tick"));
            ticks->addWidget(tick);
            if (i + 1 < options.size())
                ticks->addStretch(1);
        }
        column->addLayout(ticks);
    }

    connect(slider_, &QSlider::valueChanged, this,
            [this](int position) { setValue(range_.valueAt(position)); });
    // The row starts at its lower bound; a bound other than 0 is a change and so an answer.
    setValue(range_.lower);
}

void QSliderRow::setValue(double value)
{
    if (value == value_)
        return;
    value_ = value;
    valueLabel_->setText(formattedValue(value_));
    answers(responses_.sliderValues)[element_.id] = value_;
}

QString QSliderRow::valueText() const
{
    return valueLabel_->text();
}

// --- QTextRow ---------------------------------------------------------------------------------

QTextRow::QTextRow(const InteractiveElement& element, InteractiveResponse& responses,
                   QWidget* parent)
    : QWidget(parent)
    , element_(element)
    , responses_(responses)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(questionLabel(element.label, 13, this));

    fieldFrame_ = new QWidget(this);
    auto* frameLayout = new QHBoxLayout(fieldFrame_);
    frameLayout->setContentsMargins(14, 11, 14, 11);
    field_ = new QLineEdit(fieldFrame_);
    field_->setAccessibleName(element.label);
    field_->setFrame(false);
    field_->setFont(Fonts::instrumentSans(14, QFont::Normal));
    field_->setFocusPolicy(Qt::StrongFocus);
    // The frame lights up in the accent while the field has focus: that is its ring.
    ControlFeedback::setOwnFocusLook(field_);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::white);
    field_->setPalette(pal);
    frameLayout->addWidget(field_);
    column->addWidget(fieldFrame_);
    // Only now: the filter reads both members, and the frame gets events as soon as it exists.
    fieldFrame_->installEventFilter(this);
    field_->installEventFilter(this);

    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { answers(responses_.textValues)[element_.id] = text; });
}

bool QTextRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        focused_ = event->type() == QEvent::FocusIn;
        fieldFrame_->update();
    } else if (watched == fieldFrame_ && event->type() == QEvent::Paint) {
        QPainter p(fieldFrame_);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Glass::roundedRect(QRectF(fieldFrame_->rect()), 12);
        p.fillPath(shape, focused_ ? Color::withOpacity(QuestionColors::accent(), 0.08)
                                   : QuestionColors::fieldFill());
        Glass::paintInnerBorder(p, shape,
                                focused_ ? Color::withOpacity(QuestionColors::accent(), 0.5)
                                         : QuestionColors::fieldStroke());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zered
