#include "conversation/EaseBlend.h"

#include "design/Motion.h"
#include "design/Transition.h"

#include <QVariantAnimation>

#include <cmath>

namespace zered {

EaseBlend::EaseBlend(bool on, double seconds, QObject* parent)
    : QObject(parent), target_(on), value_(on ? 1.0 : 0.0), durationMs_(int(std::lround(seconds * 1000)))
{
}

void EaseBlend::setTarget(bool on, bool animated)
{
    // Already there or on its way: a second ask must not restart the motion.
    if (on == target_)
        return;
    target_ = on;
    const double end = on ? 1.0 : 0.0;
    if (!animated || !Transition::isEnabled()) {
        if (animation_)
            animation_->stop();
        value_ = end;
        Q_EMIT changed();
        return;
    }
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            const double end = target_ ? 1.0 : 0.0;
            value_ = from_ + (end - from_) * Motion::easeInOut(v.toDouble());
            Q_EMIT changed();
        });
    }
    animation_->stop();
    from_ = value_;
    animation_->setDuration(std::max(1, durationMs_));
    animation_->start();
}

QColor EaseBlend::mix(const QColor& from, const QColor& to, double t)
{
    const auto at = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(at(from.redF(), to.redF()), at(from.greenF(), to.greenF()),
                            at(from.blueF(), to.blueF()), at(from.alphaF(), to.alphaF()));
}

} // namespace zered
