#pragma once

#include <QVariantAnimation>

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
// Time until the spring is within 0.1 % of its target.
int settleMs(Spring spring);
// Position of the spring at time t seconds (0 at rest, 1 at the target).
double springValue(Spring spring, double t);
} // namespace Motion

// An animation that moves its value like the spring, overshoot included, and runs until the spring
// has settled. (A spline easing curve would be the obvious tool, but copying one corrupts the heap
// in Qt 6.4.)
class SpringAnimation : public QVariantAnimation
{
    Q_OBJECT
public:
    explicit SpringAnimation(Spring spring = {}, QObject* parent = nullptr);
    Spring spring() const { return spring_; }
    void setSpring(Spring spring);

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    Spring spring_;
};

} // namespace zered
