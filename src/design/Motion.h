#pragma once

#include <functional>
#include <optional>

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
// The platform's default animation: a critically damped spring of half a second.
inline constexpr Spring defaultSpring{0.5, 1.0};
// Time until the spring is within 0.1 % of its target.
int settleMs(Spring spring);
// Position of the spring at time t seconds (0 at rest, 1 at the target).
double springValue(Spring spring, double t);
// The standard ease-in-out curve (cubic Bézier 0.42, 0, 0.58, 1) at a progress from 0 to 1.
double easeInOut(double progress);
// The standard ease-out curve (cubic Bézier 0, 0, 0.58, 1) at a progress from 0 to 1.
double easeOut(double progress);

// Tests: when off, everything that moves (a transition, a spring, a curve) applies its end state
// at once. On by default.
void setEnabled(bool enabled);
bool isEnabled();

// Runs `change` as one animated transaction: pieces that views insert or remove while it runs
// (through Transition::setShown with the current animation) move with this spring; changes made
// outside any transaction apply at once. Transactions nest; the innermost spring holds.
void withAnimation(Spring spring, const std::function<void()>& change);
// The spring of the transaction under way, if any.
std::optional<Spring> currentAnimation();
} // namespace Motion

} // namespace zered
