#include "conversation/ToggleElementView.h"

#include "design/ButtonAccessible.h"
#include "design/Color.h"
#include "design/Glass.h"
#include "design/StyledTextView.h"
#include "design/Tween.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zered {

FormSwitch::FormSwitch(QWidget* parent)
    : QAbstractButton(parent)
    , knob_(new Tween(0, this))
{
    ButtonAccessible::setCheckable(this);
    setFixedSize(sizeHint());
    connect(knob_, &Tween::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { turnKnob(on, true); });
}

void FormSwitch::setShownState(bool on, bool animated)
{
    const QSignalBlocker quiet(this);
    setChecked(on);
    turnKnob(on, animated);
}

void FormSwitch::turnKnob(bool on, bool animated)
{
    // Already there or on its way: a second ask must not restart the motion.
    const double end = on ? 1 : 0;
    if (knob_->target() != end)
        knob_->moveTo(end, animated ? std::optional(Curve::easeInOut(0.15)) : std::nullopt);
}

void FormSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(0.85, 0.85);
    p.translate(-centre);

    const double t = knob_->value();
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Glass::capsule(track);
    p.fillPath(shape, Color::mix(Color::withOpacity(Qt::black, 0.09), Color::zeredPinkAlias(), t));
    p.setPen(QPen(Color::withOpacity(Qt::black, 0.06 * (1 - t)), 1));
    p.drawPath(shape);

    const qreal d = track.height() - 4;
    const qreal x = track.left() + 2 + (track.width() - 4 - d) * t;
    p.setPen(Qt::NoPen);
    p.setBrush(Color::withOpacity(Qt::black, 0.18));
    p.drawEllipse(QRectF(x, track.top() + 2.5, d, d));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

ToggleElementView::ToggleElementView(const InteractiveElement& element, Binding<bool> value,
                                     bool isDisabled, QWidget* parent)
    : FormElementView(element, isDisabled, true, parent)
    , value_(std::move(value))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(cardMargins());
    row->setSpacing(12);
    row->addWidget(questionLabel(2), 1, Qt::AlignVCenter);
    switch_ = new FormSwitch(this);
    switch_->setAccessibleName(element.label);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    switch_->setShownState(value_.get(), false);
    connect(switch_, &FormSwitch::toggled, this, [this](bool on) { value_.set(on); });
}

void ToggleElementView::refresh()
{
    switch_->setShownState(value_.get(), true);
}

} // namespace zered
