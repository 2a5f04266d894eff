#include "design/EaseBlend.h"

#include "design/Tween.h"

namespace zered {

EaseBlend::EaseBlend(bool on, double seconds, QObject* parent)
    : QObject(parent)
    , target_(on)
    , seconds_(seconds)
    , tween_(new Tween(on ? 1.0 : 0.0, [this](qreal) { Q_EMIT changed(); }, this))
{
}

double EaseBlend::value() const
{
    return tween_->value();
}

void EaseBlend::setTarget(bool on, bool animated)
{
    // Already there or on its way: a second ask must not restart the motion.
    if (on == target_)
        return;
    target_ = on;
    const double end = on ? 1.0 : 0.0;
    if (animated)
        tween_->animateTo(end, Curve::easeInOut(seconds_));
    else
        tween_->setNow(end);
}

} // namespace zered
