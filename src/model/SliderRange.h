#pragma once

#include "model/InteractiveElement.h"

namespace zered {

// The range a slider can really show for a form's slider question: missing or non-finite bounds
// default to 0 and 100, reversed bounds are swapped, and a step that is not a positive number
// becomes 1 (a zero step would divide by zero). Sliders move over whole positions, so the range
// is also counted in steps.
struct SliderRange
{
    double lower = 0;
    double upper = 100;
    double step = 1;

    static SliderRange of(const InteractiveElement& element);

    // Number of steps from lower to upper (a last, shorter step reaches upper). Capped: a range
    // of millions of steps is spread evenly over the cap instead.
    int positions() const;
    double valueAt(int position) const;
    // The position whose value is nearest to `value` (clamped to the range).
    int positionOf(double value) const;

    bool operator==(const SliderRange&) const = default;
};

} // namespace zered
