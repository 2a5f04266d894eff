#include "mainwindow/ZeredToggleStyle.h"

#include "design/ButtonAccessible.h"
#include "design/Color.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "design/Shadow.h"
#include "design/Tween.h"

#include <QPainter>

namespace zered {

namespace {
constexpr QSizeF kTrack{40, 24};
constexpr qreal kKnob = 20;
constexpr qreal kTravel = 8;
constexpr Spring kSpring{0.25, 0.7};
// Room around the track for the knob's shadow (radius 2, one point down).
constexpr int kRim = 3;

const Shadow& knobShadow()
{
    static const Shadow shadow{Color::withOpacity(Qt::black, 0.1), 2, QPointF(0, 1)};
    return shadow;
}

} // namespace

ZeredToggleStyle::ZeredToggleStyle(const QColor& tint, QWidget* parent)
    : QAbstractButton(parent)
    , tint_(tint)
    , position_(new Tween(0, this))
{
    ButtonAccessible::setCheckable(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    connect(position_, &Tween::changed, this, qOverload<>(&QWidget::update));
}

double ZeredToggleStyle::position() const
{
    return position_->value();
}

qreal ZeredToggleStyle::knobOffset() const
{
    return -kTravel + 2 * kTravel * position();
}

QColor ZeredToggleStyle::trackColor() const
{
    return Color::mix(Color::hex(QStringLiteral("#D1D1D6")), tint_,
                      std::clamp(position(), 0.0, 1.0));
}

QSize ZeredToggleStyle::sizeHint() const
{
    return QSize(int(kTrack.width()), int(kTrack.height())) + QSize(2 * kRim, 2 * kRim);
}

bool ZeredToggleStyle::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

// A change made from outside (the setting written elsewhere) shows at once; a click slides.
void ZeredToggleStyle::checkStateSet()
{
    QAbstractButton::checkStateSet();
    if (!clicking_)
        follow(false);
}

void ZeredToggleStyle::nextCheckState()
{
    clicking_ = true;
    QAbstractButton::nextCheckState();
    clicking_ = false;
    follow(true);
}

void ZeredToggleStyle::follow(bool animated)
{
    position_->moveTo(isChecked() ? 1.0 : 0.0,
                      animated ? std::optional<Spring>(kSpring) : std::nullopt);
}

void ZeredToggleStyle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF((width() - kTrack.width()) / 2, (height() - kTrack.height()) / 2),
                       kTrack);
    p.fillPath(Glass::capsule(track), trackColor());
    const QRectF knob(
        QPointF(track.center().x() + knobOffset() - kKnob / 2, track.center().y() - kKnob / 2),
        QSizeF(kKnob, kKnob));
    QPainterPath knobShape;
    knobShape.addEllipse(knob);
    Glass::paintShadow(p, knobShape, knobShadow());
    p.fillPath(knobShape, Qt::white);
}

} // namespace zered
