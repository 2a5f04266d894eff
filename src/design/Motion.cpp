#include "design/Motion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zered::Motion {

namespace {
constexpr double kPi = 3.14159265358979323846;

double omega(Spring s)
{
    return 2.0 * kPi / std::max(s.response, 0.01);
}

// The timing curve of a cubic Bézier from (0, 0) to (1, 1) whose control points are (x1, 0) and
// (x2, 1), at a progress from 0 to 1: x(t) = progress is solved for t, then y(t) is returned.
double cubicBezier(double x1, double x2, double progress)
{
    const double x = std::clamp(progress, 0.0, 1.0);
    auto bezier = [](double a, double b, double t) {
        const double u = 1.0 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double low = 0, high = 1, t = x;
    for (int i = 0; i < 30; ++i) {
        t = (low + high) / 2;
        if (bezier(x1, x2, t) < x)
            low = t;
        else
            high = t;
    }
    return bezier(0.0, 1.0, t);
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

double easeInOut(double progress)
{
    return cubicBezier(0.42, 0.58, progress);
}

namespace {
bool enabled = true;

std::vector<Spring>& transactions()
{
    static std::vector<Spring> stack;
    return stack;
}
} // namespace

void setEnabled(bool on)
{
    enabled = on;
}

bool isEnabled()
{
    return enabled;
}

void withAnimation(Spring spring, const std::function<void()>& change)
{
    transactions().push_back(spring);
    struct Pop
    {
        ~Pop() { transactions().pop_back(); }
    } pop;
    change();
}

std::optional<Spring> currentAnimation()
{
    if (transactions().empty())
        return std::nullopt;
    return transactions().back();
}

double easeOut(double progress)
{
    return cubicBezier(0.0, 0.58, progress);
}

} // namespace zered::Motion
