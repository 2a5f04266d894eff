#pragma once
// What StartToIdleBench and its yardstick, QtHelloWorld, both report: the resident memory, and the
// moment the first picture of the window has been painted and the event loop has run dry.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "../CpuTime.h"

#include <malloc.h>

namespace startprobe {

// A figure of /proc/self/status, such as "VmRSS:" (in KB) or "Threads:".
inline long statusField(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline long residentKb()
{
    return statusField("VmRSS:");
}

// Threads alive: each of Qt's pool and of the app's own costs a stack and, once it allocates, an
// arena.
inline long threads()
{
    return statusField("Threads:");
}

// CPU time of the process so far, all threads: on a loaded machine the firm figure beside the wall
// clock.
inline double cpuMs()
{
    return processCpuMs();
}

// Of the heap: what is in use, and what lies free in the allocator's arenas (all threads'), in KB.
// The free part is resident only until it is trimmed.
inline std::pair<long, long> heapKb()
{
    const struct mallinfo2 info = mallinfo2();
    return {long((info.uordblks + info.hblkhd) / 1024), long(info.fordblks / 1024)};
}

// Shared libraries mapped into the process (each loaded one costs start time and memory).
inline int librariesMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && (line.endsWith(".so") || line.contains(".so.")))
            libraries.insert(line.mid(path));
    }
    return int(libraries.size());
}

// The clock of "step" lines, started first thing in main.
inline QElapsedTimer& sinceMain()
{
    static QElapsedTimer clock;
    return clock;
}

// Prints "step <name> <ms since main> <KB> <CPU ms>": when a step of the launch ended.
inline void step(const char* name)
{
    std::printf("step %s %.1f %ld %.1f\n", name, sinceMain().nsecsElapsed() / 1e6, residentKb(),
                cpuMs());
    std::fflush(stdout);
}

// Calls back once, when the first paint of any widget begins, or (`afterIdle`) once it has been
// handled and the event loop has run dry.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<void()> then, bool afterIdle = true)
        : then_(std::move(then))
        , afterIdle_(afterIdle)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && then_) {
            qApp->removeEventFilter(this);
            if (afterIdle_)
                QTimer::singleShot(0, qApp, std::move(then_));
            else
                then_();
            then_ = nullptr;
        }
        return false;
    }

private:
    std::function<void()> then_;
    bool afterIdle_;
};

// Reports the step "first-paint" when the first picture of a widget begins.
inline FirstPaint* reportFirstPaintBegins()
{
    return new FirstPaint([] { step("first-paint"); }, false);
}

// Prints "idle <KB> <CPU ms> <threads>" at the first idle moment after the first paint, "settled
// <KB> <heap in use KB> <heap free KB> <libraries mapped> <threads>" two seconds later, then runs
// `afterSettled` (by default, ends the program).
inline FirstPaint* reportIdleAndSettled(std::function<void()> afterSettled = [] {
    QCoreApplication::exit(0);
})
{
    return new FirstPaint([afterSettled] {
        std::printf("idle %ld %.1f %ld\n", residentKb(), cpuMs(), threads());
        std::fflush(stdout);
        QTimer::singleShot(2000, qApp, [afterSettled] {
            const auto [used, unused] = heapKb();
            std::printf("settled %ld %ld %ld %d %ld\n", residentKb(), used, unused,
                        librariesMapped(), threads());
            std::fflush(stdout);
            afterSettled();
        });
    });
}

} // namespace startprobe
