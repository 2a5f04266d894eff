#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

namespace zered::testsupport {

// Animation time that moves only when the test says so: a frame at an exact moment of a
// transition, however busy the machine.
class SteppedTime : public QAnimationDriver
{
public:
    SteppedTime() { install(); }
    ~SteppedTime() override { uninstall(); }
    void advanceBy(qint64 ms)
    {
        // Animations started since the last step join the clock first.
        QCoreApplication::processEvents();
        now_ += ms;
        advance();
    }
    qint64 elapsed() const override { return now_; }

protected:
    // The animation clock stops while nothing moves and counts from nought when it starts
    // again, as the platform's does; counting on, the first animation after a pause would take
    // the whole pause as its first step.
    void start() override
    {
        now_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 now_ = 0;
};

} // namespace zered::testsupport
