#pragma once

#include <QEasingCurve>

namespace zered {

// A spring as the design gives it: response (seconds) and damping fraction.
struct Spring
{
    double response = 0.5;
    double dampingFraction = 0.825;
};

// An ease-in-out curve with a duration.
struct EaseInOut
{
    double duration = 0.35;
};

namespace Motion {
// The spring's motion from 0 to 1 as an easing curve (overshoot kept), to be run over settleMs().
QEasingCurve springCurve(Spring spring);
// Time until the spring is within 0.1 % of its target.
int settleMs(Spring spring);
// Position of the spring at time t seconds (0 at rest, 1 at the target).
double springValue(Spring spring, double t);
} // namespace Motion

} // namespace zered
