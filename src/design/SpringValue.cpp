#include "design/SpringValue.h"

#include "design/Tween.h"

namespace zered {

SpringValue::SpringValue(double value, QObject* parent)
    : QObject(parent), value_(value), tween_(new Tween(value, [this](qreal v) { apply(v); }, this))
{
    connect(tween_, &Tween::finished, this, &SpringValue::settled);
}

double SpringValue::target() const
{
    return tween_->target();
}

bool SpringValue::isRunning() const
{
    return tween_->isRunning();
}

void SpringValue::setTarget(double target, std::optional<Spring> spring)
{
    if (!spring) {
        tween_->setNow(target);
        Q_EMIT settled();
        return;
    }
    tween_->animateTo(target, Curve::springy(*spring));
}

void SpringValue::jumpTo(double value)
{
    tween_->setNow(value);
}

void SpringValue::apply(double value)
{
    if (value == value_)
        return;
    value_ = value;
    Q_EMIT changed(value);
}

} // namespace zered
