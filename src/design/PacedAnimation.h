#pragma once

#include "design/Motion.h"

#include <QVariantAnimation>

namespace zered {

// An animation whose clock moves on by at most a long frame's time from one frame to the next.
// When the window is busy (a screen being built, a first paint of many pieces) the motion waits
// for it instead of jumping ahead, so a transition is seen whole however slow the machine is.
// While it runs AnimationActivity counts it as moving, unless it loops for ever: a loop never
// comes to rest, and work waiting for rest would wait for it for ever.
class PacedAnimation : public QVariantAnimation
{
    Q_OBJECT
public:
    // The most one frame moves the clock on: three frames at 60 Hz.
    static constexpr int maxFrameMs = 50;

    using QVariantAnimation::QVariantAnimation;
    ~PacedAnimation() override;

protected:
    void updateCurrentTime(int currentTime) override;
    void updateState(QAbstractAnimation::State newState,
                     QAbstractAnimation::State oldState) override;

private:
    int shownTime_ = 0;
    bool pacing_ = false;
    bool counted_ = false;
};

// An animation that moves its value like the spring, overshoot included, and runs until the spring
// has settled. (A spline easing curve would be the obvious tool, but copying one corrupts the heap
// in Qt 6.4.)
class SpringAnimation : public PacedAnimation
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
