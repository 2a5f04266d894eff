#include "model/SliderRange.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zered {

namespace {
// A form never needs more positions than this; a slider could not show them anyway.
constexpr int kMaxPositions = 100000;
} // namespace

SliderRange SliderRange::of(const InteractiveElement& element)
{
    SliderRange r;
    if (element.min && std::isfinite(*element.min))
        r.lower = *element.min;
    if (element.max && std::isfinite(*element.max))
        r.upper = *element.max;
    if (element.step && std::isfinite(*element.step) && *element.step > 0)
        r.step = *element.step;
    // A workflow's form may carry reversed bounds; showing the slider over the same numbers
    // beats dropping the question.
    if (r.lower > r.upper)
        std::swap(r.lower, r.upper);
    return r;
}

int SliderRange::positions() const
{
    const double span = (upper - lower) / step;
    if (!(span > 0))
        return 0;
    return int(std::min<double>(kMaxPositions, std::ceil(span - 1e-9)));
}

double SliderRange::valueAt(int position) const
{
    const int n = positions();
    if (n <= 0)
        return lower;
    position = std::clamp(position, 0, n);
    const double effectiveStep =
        (upper - lower) / step > kMaxPositions ? (upper - lower) / n : step;
    return std::min(upper, lower + position * effectiveStep);
}

int SliderRange::positionOf(double value) const
{
    const int n = positions();
    if (n <= 0 || !(value > lower))
        return 0;
    if (value >= upper)
        return n;
    const double effectiveStep =
        (upper - lower) / step > kMaxPositions ? (upper - lower) / n : step;
    // The last step may be shorter than the others: compare the two neighbours' values.
    const int below = std::clamp(int(std::floor((value - lower) / effectiveStep)), 0, n - 1);
    return value - valueAt(below) <= valueAt(below + 1) - value ? below : below + 1;
}

} // namespace zered
