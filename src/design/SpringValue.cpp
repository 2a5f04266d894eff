#include "design/SpringValue.h"
#include "design/Transition.h"

#include <QSignalBlocker>

namespace zered {

SpringValue::SpringValue(double value, QObject* parent)
    : QObject(parent), value_(value), target_(value)
{
}

bool SpringValue::isRunning() const
{
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void SpringValue::setTarget(double target, std::optional<Spring> spring)
{
    target_ = target;
    if (!spring || !Transition::isEnabled() || (target == value_ && !isRunning())) {
        if (animation_)
            animation_->stop();
        apply(target);
        Q_EMIT settled();
        return;
    }
    if (!animation_) {
        animation_ = new SpringAnimation(*spring, this);
        connect(animation_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { apply(v.toDouble()); });
        connect(animation_, &QAbstractAnimation::finished, this, [this] {
            apply(target_);
            Q_EMIT settled();
        });
    }
    {
        // A stopped animation keeps its time: setting new ends would report a value between them
        // at the old progress, a one-frame jump when a move is reversed half-way.
        const QSignalBlocker quiet(animation_);
        animation_->stop();
        animation_->setSpring(*spring);
        animation_->setStartValue(value_);
        animation_->setEndValue(target);
    }
    animation_->start();
}

void SpringValue::jumpTo(double value)
{
    if (animation_)
        animation_->stop();
    target_ = value;
    apply(value);
}

void SpringValue::apply(double value)
{
    if (value == value_)
        return;
    value_ = value;
    Q_EMIT changed(value);
}

} // namespace zered
