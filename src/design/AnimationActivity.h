#pragma once

#include <QAbstractAnimation>
#include <QObject>

#include <functional>

namespace zered {

// Whether anything of the app is moving now: everything that moves runs on the paced clock
// (PacedAnimation: transitions, springs, tweens), and all of it but endless loops is counted.
// Work a paint repeats on every frame (the frosted glass's view of what lies behind it) may keep
// its result from one frame to the next while something is, and take it afresh once all is at
// rest.
class AnimationActivity : public QObject
{
    Q_OBJECT
public:
    static AnimationActivity& shared();
    bool isAnyRunning() const { return running_ > 0; }
    // Runs `work` now when nothing moves, else once all has come to rest, unless `context` has
    // gone by then: work that would cost a frame of any motion under way.
    void whenSettled(QObject* context, std::function<void()> work);

    // Counts a PacedAnimation's state changes.
    void follow(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);

Q_SIGNALS:
    // The last running animation has stopped, and none has started since (told in the next turn
    // of the event loop).
    void settled();

private:
    int running_ = 0;
    bool settling_ = false;
};

} // namespace zered
