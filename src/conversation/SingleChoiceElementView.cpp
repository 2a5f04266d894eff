#include "conversation/SingleChoiceElementView.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/StyledTextView.h"
#include "design/Tween.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zered {

ChoiceChip::ChoiceChip(const QString& option, QWidget* parent)
    : QAbstractButton(parent)
    , option_(option)
    , selection_(new Tween(0, this))
{
    setAccessibleName(option);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(selection_, &Tween::changed, this, qOverload<>(&QWidget::update));
}

bool ChoiceChip::isSelected() const
{
    return selection_->target() == 1.0;
}

void ChoiceChip::setSelected(bool selected, bool animated)
{
    Accessibility::setChecked(this, selected);
    if (selected == isSelected())
        return;
    selection_->moveTo(selected ? 1 : 0,
                       animated ? std::optional(Curve::easeInOut(0.15)) : std::nullopt);
    // The weight changes the chip's width.
    updateGeometry();
}

QFont ChoiceChip::chipFont() const
{
    return Fonts::system(13, isSelected() ? QFont::DemiBold : QFont::Normal);
}

QSize ChoiceChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    return {metrics.horizontalAdvance(option_) + 28, metrics.height() + 16};
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const double t = selection_->value();
    const QPainterPath shape =
        Glass::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20);
    p.fillPath(shape, Color::mix(Color::withOpacity(Qt::black, 0.05), Color::zeredPinkAlias(), t));
    p.setPen(QPen(Color::withOpacity(Qt::black, 0.12 * (1 - t)), 1));
    p.drawPath(shape);
    p.setFont(chipFont());
    p.setPen(Color::mix(Color::zeredTextPrimary(), Qt::white, t));
    p.drawText(QRectF(rect()).adjusted(14, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, option_);
}

SingleChoiceElementView::SingleChoiceElementView(const InteractiveElement& element,
                                                 Binding<std::optional<QString>> selected,
                                                 bool isDisabled, QWidget* parent)
    : FormElementView(element, isDisabled, true, parent)
    , selected_(std::move(selected))
{
    QVBoxLayout* column = cardColumn();
    column->addWidget(questionLabel());
    const QStringList options = element.options.value_or(QStringList());
    if (!options.isEmpty()) {
        auto* holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("chipFlow"));
        auto* flow = new FlowLayout(8, holder);
        QList<QWidget*> read;
        for (const QString& option : options) {
            auto* chip = new ChoiceChip(option, holder);
            flow->addWidget(chip);
            chips_.append(chip);
            read.append(chip);
            connect(chip, &ChoiceChip::clicked, this, [this, option] { select(option); });
        }
        // The options are read as one choice, under the question.
        Accessibility::setSingleChoice(holder, element.label, read);
        column->addWidget(holder);
    }
    showAnswer(false);
}

void SingleChoiceElementView::select(const QString& option)
{
    if (isDisabled())
        return;
    selected_.set(option);
}

void SingleChoiceElementView::refresh()
{
    showAnswer(true);
}

void SingleChoiceElementView::showAnswer(bool animated)
{
    const std::optional<QString> selected = selected_.get();
    for (ChoiceChip* chip : chips_)
        chip->setSelected(selected && chip->option() == *selected, animated);
}

} // namespace zered
