#include "design/AnimationActivity.h"

#include <memory>

namespace zered {

AnimationActivity& AnimationActivity::shared()
{
    static AnimationActivity activity;
    return activity;
}

void AnimationActivity::whenSettled(QObject* context, std::function<void()> work)
{
    if (!isAnyRunning()) {
        work();
        return;
    }
    auto atRest = std::make_shared<QMetaObject::Connection>();
    *atRest = connect(this, &AnimationActivity::settled, context, [atRest, work = std::move(work)] {
        disconnect(*atRest);
        work();
    });
}

void AnimationActivity::follow(QAbstractAnimation::State newState,
                               QAbstractAnimation::State oldState)
{
    if (newState == QAbstractAnimation::Running && oldState != QAbstractAnimation::Running) {
        ++running_;
    } else if (oldState == QAbstractAnimation::Running && newState != QAbstractAnimation::Running &&
               running_ > 0 && --running_ == 0 && !settling_) {
        // Told in the next turn, if all is still at rest then: an animation stopped and started
        // again at once (a move turned back half-way) has brought nothing to rest.
        settling_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                settling_ = false;
                if (running_ == 0)
                    Q_EMIT settled();
            },
            Qt::QueuedConnection);
    }
}

} // namespace zered
