#include "design/Motion.h"

#include <algorithm>
#include <cmath>

namespace zered::Motion {

namespace {
constexpr double kPi = 3.14159265358979323846;

double omega(Spring s)
{
    return 2.0 * kPi / std::max(s.response, 0.01);
}
} // namespace

double springValue(Spring s, double t)
{
    const double w = omega(s);
    const double z = std::max(s.dampingFraction, 0.0);
    if (z < 1.0) {
        const double wd = w * std::sqrt(1.0 - z * z);
        return 1.0 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
    }
    return 1.0 - std::exp(-w * t) * (1.0 + w * t);
}

int settleMs(Spring s)
{
    const double z = std::clamp(s.dampingFraction, 0.05, 1.0);
    const double seconds = std::log(1000.0) / (z * omega(s));
    return int(std::lround(std::clamp(seconds, 0.05, 5.0) * 1000.0));
}

} // namespace zered::Motion

namespace zered {

SpringAnimation::SpringAnimation(Spring spring, QObject* parent) : QVariantAnimation(parent)
{
    setSpring(spring);
}

void SpringAnimation::setSpring(Spring spring)
{
    spring_ = spring;
    setDuration(Motion::settleMs(spring));
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    const double seconds = progress * Motion::settleMs(spring_) / 1000.0;
    const double value = progress >= 1.0 ? 1.0 : Motion::springValue(spring_, seconds);
    return QVariantAnimation::interpolated(from, to, value);
}

} // namespace zered
