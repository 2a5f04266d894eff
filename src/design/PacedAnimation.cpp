#include "design/PacedAnimation.h"

#include "design/AnimationActivity.h"

namespace zered {

void PacedAnimation::updateCurrentTime(int currentTime)
{
    if (!pacing_ && state() == Running && currentTime > shownTime_ + maxFrameMs) {
        // Comes back here with the paced time, which the next frame goes on from.
        pacing_ = true;
        setCurrentTime(shownTime_ + maxFrameMs);
        pacing_ = false;
        return;
    }
    shownTime_ = currentTime;
    QVariantAnimation::updateCurrentTime(currentTime);
}

PacedAnimation::~PacedAnimation()
{
    // Deleted while running: QAbstractAnimation's destructor stops it without a virtual call.
    if (state() == Running && counted_)
        AnimationActivity::shared().follow(Stopped, Running);
}

void PacedAnimation::updateState(QAbstractAnimation::State newState,
                                 QAbstractAnimation::State oldState)
{
    if (oldState == Stopped && newState == Running)
        shownTime_ = 0;
    if (newState == Running && oldState != Running)
        counted_ = loopCount() >= 0;
    QVariantAnimation::updateState(newState, oldState);
    // Followed here, not through stateChanged: a move turned back half-way is stopped and
    // started again with its signals blocked, and a stop missed kept it counted for ever.
    if (counted_)
        AnimationActivity::shared().follow(newState, oldState);
}

SpringAnimation::SpringAnimation(Spring spring, QObject* parent)
    : PacedAnimation(parent)
{
    setSpring(spring);
}

void SpringAnimation::setSpring(Spring spring)
{
    spring_ = spring;
    setDuration(Motion::settleMs(spring));
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to,
                                       qreal progress) const
{
    const double seconds = progress * Motion::settleMs(spring_) / 1000.0;
    const double value = progress >= 1.0 ? 1.0 : Motion::springValue(spring_, seconds);
    return QVariantAnimation::interpolated(from, to, value);
}

} // namespace zered
