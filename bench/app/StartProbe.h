#pragma once
// What StartToIdleBench and its yardstick, QtHelloWorld, both report: the resident memory, and the
// moment the first picture of the window has been painted and the event loop has run dry.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <functional>

namespace startprobe {

inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Calls back once, after the first paint of any widget has been handled and the event loop has
// run dry.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<void()> then) : then_(std::move(then)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && then_) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, std::move(then_));
            then_ = nullptr;
        }
        return false;
    }

private:
    std::function<void()> then_;
};

// Prints "idle <KB>" at the first idle moment after the first paint, "settled <KB>" two seconds
// later, and ends the program.
inline FirstPaint* reportIdleAndSettled()
{
    return new FirstPaint([] {
        std::printf("idle %ld\n", residentKb());
        std::fflush(stdout);
        QTimer::singleShot(2000, qApp, [] {
            std::printf("settled %ld\n", residentKb());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
}

} // namespace startprobe
