#include "design/Motion.h"

#include <QPointF>
#include <cmath>
#include <vector>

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

QEasingCurve springCurve(Spring s)
{
    // Sampled into a cubic spline (Catmull-Rom tangents): QEasingCurve's custom functions take no
    // parameters, and a spline keeps the overshoot.
    constexpr int segments = 24;
    const double total = settleMs(s) / 1000.0;
    std::vector<QPointF> p(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        const double x = double(i) / segments;
        p[size_t(i)] = QPointF(x, i == segments ? 1.0 : springValue(s, x * total));
    }
    auto at = [&](int i) { return p[size_t(std::clamp(i, 0, segments))]; };
    QEasingCurve curve(QEasingCurve::BezierSpline);
    for (int i = 0; i < segments; ++i) {
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) / 6.0;
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) / 6.0;
        curve.addCubicBezierSegment(c1, c2, at(i + 1));
    }
    return curve;
}

} // namespace zered::Motion
