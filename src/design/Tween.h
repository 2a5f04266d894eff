#pragma once

#include "design/Motion.h"

#include <QObject>
#include <QTimer>

#include <functional>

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

    static Curve linear(double duration, double delay = 0) { return {Kind::Linear, duration, {}, delay}; }
    static Curve easeOut(double duration, double delay = 0) { return {Kind::EaseOut, duration, {}, delay}; }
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
// spring, handing every intermediate value to `apply`. Its clock is paced (PacedAnimation), so
// AnimationActivity knows it moves; a loop, which never comes to rest, is not counted. A new
// target while it moves starts from the value shown now, so nothing jumps. With motion off
// (Motion::setEnabled, tests) every change applies at once and loops rest at their end value.
class Tween : public QObject
{
    Q_OBJECT
public:
    Tween(qreal initial, std::function<void(qreal)> apply, QObject* parent);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    bool isRunning() const;

    void setNow(qreal value);
    void animateTo(qreal target, const Curve& curve);
    // Runs from `from` to `to` for ever, back and forth when `autoreverse`, each leg with the
    // curve's duration, after the curve's delay.
    void loop(qreal from, qreal to, const Curve& curve, bool autoreverse);

Q_SIGNALS:
    void finished();

private:
    void step(qreal progress);
    void start();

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
