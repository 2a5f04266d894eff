#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

// Waits until `condition` holds (true) or `ms` have passed (false), in an event loop of its own,
// as the app's runs. QTest::qWaitFor sleeps 10 ms between its passes over the events: frames and
// turns of the loop measured meanwhile would be held back by as much.
inline bool waitInEventLoop(const std::function<bool()>& condition, int ms = 20000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

// Runs the event loop for `ms`, as the app's runs (what QTest::qWait would hold back).
inline void runEventLoopFor(int ms)
{
    waitInEventLoop([] { return false; }, ms);
}
