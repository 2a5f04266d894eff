#include "design/AnimationClock.h"

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QTimerEvent>

#include <utility>

namespace zered::AnimationClock {

namespace {

// Qt's own interval: animations tuned against it keep their pace.
constexpr int tickMs = 16;

class Driver : public QAnimationDriver
{
public:
    Driver()
    {
        connect(this, &QAnimationDriver::started, this, [this] {
            // A zero-interval timer fires in the next turn that has nothing else to do.
            first_.start(0, Qt::PreciseTimer, this);
            ticks_.start(tickMs, Qt::PreciseTimer, this);
        });
        connect(this, &QAnimationDriver::stopped, this, [this] {
            first_.stop();
            ticks_.stop();
        });
    }

    // A step's worth ahead of the time since the start: the first step, right after the start,
    // moves what animates as far as Qt's first tick would have, an interval sooner.
    qint64 elapsed() const override
    {
        return isRunning() ? QAnimationDriver::elapsed() + tickMs : 0;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == first_.timerId())
            first_.stop();
        else if (event->timerId() != ticks_.timerId())
            return QAnimationDriver::timerEvent(event);
        advance();
    }

private:
    QBasicTimer first_;
    QBasicTimer ticks_;
};

Driver* installed = nullptr;

} // namespace

void install()
{
    if (installed || !QCoreApplication::instance())
        return;
    installed = new Driver;
    installed->install();
    // Gone before the application's event loop: taken down while something still animates, it
    // hands the animations back to Qt's clock, which starts a timer then.
    qAddPostRoutine([] { delete std::exchange(installed, nullptr); });
}

} // namespace zered::AnimationClock
