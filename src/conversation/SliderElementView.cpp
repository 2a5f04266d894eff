#include "conversation/SliderElementView.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/FormSlider.h"
#include "design/Glass.h"
#include "design/StyledTextView.h"
#include "model/NumberText.h"
#include "model/UnicodeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace zered {

namespace {
QString withUnit(const QString& number, const QString& unit)
{
    return unicode::trimmed(QString(number + QLatin1Char(' ') + unit));
}

QLabel* plainLabel(const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, color);
    label->setPalette(palette);
}

QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

// The current value on a rounded plate.
class ValueBadge : public QWidget
{
public:
    explicit ValueBadge(QWidget* parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return text_; }
    void setText(const QString& text)
    {
        text_ = text;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_) + 20, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(rect()), 8), Color::withOpacity(Qt::black, 0.06));
        p.setPen(isEnabled() ? Color::zeredTextPrimary()
                             : Color::withOpacity(Color::zeredTextSecondary(), 0.7));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

QString SliderElementView::formattedValue(double value, const QString& unit)
{
    if (value >= 1000)
        return withUnit(wholeOrOneDecimal(value / 1000) + QLatin1Char('k'), unit);
    return withUnit(wholeOrOneDecimal(value), unit);
}

QString SliderElementView::formatRangeLabel(double bound, const QString& unit)
{
    if (bound >= 1000)
        return withUnit(fixedNumber(bound / 1000, 0) + QLatin1Char('k'), unit);
    return withUnit(fixedNumber(bound, 0), unit);
}

SliderElementView::SliderElementView(const InteractiveElement& element, Binding<double> value,
                                     bool isDisabled, QWidget* parent)
    : FormElementView(element, isDisabled, true, parent)
    , value_(std::move(value))
    , range_(SliderRange::of(element))
    , unit_(element.unit.value_or(QString()))
{
    QVBoxLayout* column = cardColumn();

    auto* header = new QHBoxLayout;
    header->addWidget(questionLabel(), 1, Qt::AlignVCenter);
    badge_ = new ValueBadge(this);
    badge_->setObjectName(QStringLiteral("valueBadge"));
    badge_->setFont(Fonts::system(15, QFont::Bold));
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    slider_ = new FormSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(element.label);
    slider_->setSteps(range_, [unit = unit_](double value) { return formattedValue(value, unit); });
    // Room for the whole knob.
    slider_->setFixedHeight(22);
    column->addWidget(slider_);

    auto* bounds = new QHBoxLayout;
    lower_ = plainLabel(Fonts::system(11), this);
    upper_ = plainLabel(Fonts::system(11), this);
    lower_->setText(formatRangeLabel(range_.lower, unit_));
    upper_->setText(formatRangeLabel(range_.upper, unit_));
    bounds->addWidget(lower_);
    bounds->addStretch(1);
    bounds->addWidget(upper_);
    column->addLayout(bounds);

    lockChanged();
    refresh();
    connect(slider_, &FormSlider::valueChosen, this, [this](double value) { value_.set(value); });
}

QString SliderElementView::valueText() const
{
    return badge_->text();
}

QString SliderElementView::lowerText() const
{
    return lower_->text();
}

QString SliderElementView::upperText() const
{
    return upper_->text();
}

void SliderElementView::refresh()
{
    const double v = value_.get();
    badge_->setText(formattedValue(v, unit_));
    slider_->showValue(v);
}

void SliderElementView::lockChanged()
{
    const QColor secondary = Color::withOpacity(Color::zeredTextSecondary(), 0.7);
    setTextColor(lower_, secondary);
    setTextColor(upper_, secondary);
    const QColor accent = isDisabled() ? Color::systemGray() : Color::zeredPinkAlias();
    slider_->setStyleSheet(
        QStringLiteral(
            "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
            "QSlider::sub-page:horizontal { height: 4px; background: %2; border-radius: 2px; }"
            "QSlider::add-page:horizontal { height: 4px; background: %1; border-radius: 2px; }"
            "QSlider::handle:horizontal { background: white; border: 1px solid %3; width: 18px;"
            " height: 18px; margin: -8px 0; border-radius: 10px; }")
            .arg(css(Color::withOpacity(Qt::black, 0.1)), css(accent),
                 css(Color::withOpacity(Qt::black, 0.15))));
}

} // namespace zered
