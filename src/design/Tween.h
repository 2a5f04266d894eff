#pragma once

#include "design/Motion.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace zered {

class PacedAnimation;

// How a value moves to its target: linearly, eased or with a spring, after a delay (seconds).
struct Curve
{
    enum class Kind { Linear, EaseOut, EaseInOut, Spring };
    Kind kind = Kind::EaseOut;
    double duration = 0.2;
    Spring spring;
    double delay = 0;

    Curve() = default;
    Curve(Kind kind, double duration, Spring spring, double delay)
        : kind(kind)
        , duration(duration)
        , spring(spring)
        , delay(delay)
    {}
    // A spring is a curve: where the design gives "with this spring or at once", an optional
    // spring is an optional curve.
    Curve(Spring spring)
        : kind(Kind::Spring)
        , duration(0)
        , spring(spring)
    {}

    static Curve linear(double duration, double delay = 0)
    {
        return {Kind::Linear, duration, {}, delay};
    }
    static Curve easeOut(double duration, double delay = 0)
    {
        return {Kind::EaseOut, duration, {}, delay};
    }
    static Curve easeInOut(double duration, double delay = 0)
    {
        return {Kind::EaseInOut, duration, {}, delay};
    }
    static Curve springy(double response, double damping, double delay = 0)
    {
        return {Kind::Spring, 0, {response, damping}, delay};
    }
    static Curve springy(Spring spring) { return {Kind::Spring, 0, spring, 0}; }

    int durationMs() const;
    // The eased fraction at a progress from 0 to 1 (a spring may overshoot).
    double at(double progress) const;
};

// The one number of the design that moves: to its targets over time, along a curve or with a
// spring, handing every intermediate value to `apply` and reporting each change of it. Its
// clock is paced (PacedAnimation), so AnimationActivity knows it moves; a loop, which never comes
// to rest, is not counted. A new target while it moves starts from the value shown now, so
// nothing jumps. With motion off (Motion::setEnabled, tests) every change applies at once and
// loops rest at their end value. At rest no timer runs.
class Tween : public QObject
{
    Q_OBJECT
public:
    Tween(qreal initial, std::function<void(qreal)> apply, QObject* parent);
    explicit Tween(qreal initial = 0, QObject* parent = nullptr);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    bool isRunning() const;

    // Puts the value here at once, as the start of the move that follows: nothing has come to
    // rest, so unlike moveTo without a curve it reports no finish.
    void setNow(qreal value);
    void animateTo(qreal target, const Curve& curve);
    // Along the curve from what is shown now; without one the value jumps to the target, which
    // is then reached (finished).
    void moveTo(qreal target, const std::optional<Curve>& curve);
    // Runs from `from` to `to` for ever, back and forth when `autoreverse`, each leg with the
    // curve's duration, after the curve's delay.
    void loop(qreal from, qreal to, const Curve& curve, bool autoreverse);

Q_SIGNALS:
    void changed(qreal value);
    // The value has come to its target (at once when it jumped there).
    void finished();

private:
    void step(qreal progress);
    void start();
    void show(qreal value);

    std::function<void(qreal)> apply_;
    qreal value_;
    qreal from_ = 0;
    qreal target_;
    Curve curve_;
    bool looping_ = false;
    bool autoreverse_ = false;
    PacedAnimation* animation_;
    QTimer delay_;
};

} // namespace zered
