#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace zered::testsupport {

// Counts the work the GUI thread does while a screen is shown: paints, timer ticks (the clock of
// running animations included), layout passes and queued calls, by receiver. A screen at rest
// does none of it; what it does anyway is listed with its receiver and that receiver's parents,
// so a failure names the piece that keeps working.
class IdleProbe : public QObject
{
public:
    IdleProbe() { QCoreApplication::instance()->installEventFilter(this); }
    ~IdleProbe() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Waits until nothing has happened for `quietMs` in a row: the screen has come to rest (its
    // entrance, its loads). False when it never does within `limitMs`.
    bool settle(int quietMs = 300, int limitMs = 20000)
    {
        QElapsedTimer overall;
        overall.start();
        while (overall.elapsed() < limitMs) {
            work_.clear();
            QElapsedTimer quiet;
            quiet.start();
            while (work_.isEmpty() && quiet.elapsed() < quietMs)
                QTest::qWait(10);
            if (work_.isEmpty())
                return true;
        }
        return false;
    }

    // What was done while the event loop ran for `ms` (no time is asserted: a slower machine only
    // sees less of what a busy screen does); empty for a screen at rest.
    QStringList workDuring(int ms)
    {
        work_.clear();
        QTest::qWait(ms);
        QStringList lines;
        for (auto it = work_.cbegin(); it != work_.cend(); ++it)
            lines << QStringLiteral("%1 x %2").arg(it.value()).arg(it.key());
        return lines;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const char* kind = nullptr;
        switch (event->type()) {
        case QEvent::Paint:
            kind = "paint";
            break;
        case QEvent::UpdateRequest:
            kind = "frame";
            break;
        case QEvent::LayoutRequest:
            kind = "layout";
            break;
        case QEvent::MetaCall:
            kind = "queued call";
            break;
        case QEvent::Timer:
            if (const int interval =
                    intervalOf(receiver, static_cast<QTimerEvent*>(event)->timerId());
                !isKeepAlive(receiver, interval)) {
                ++work_
                    [QStringLiteral("timer (%1 ms) on %2").arg(interval).arg(describe(receiver))];
            }
            break;
        default:
            break;
        }
        if (kind)
            ++work_[QStringLiteral("%1 on %2").arg(QLatin1String(kind), describe(receiver))];
        return false;
    }

private:
    // The session's refresh, the realtime socket's heartbeat and a join's time limit (a
    // process-wide channel's, started by an earlier screen, may run out under any later one) are
    // tens of seconds long whatever is shown, as is Qt's own pixmap cache: none of it is a
    // screen's work.
    static bool isKeepAlive(QObject* receiver, int interval)
    {
        return qstrcmp(receiver->metaObject()->className(), "QPMCache") == 0 || interval >= 10000;
    }

    // The interval the timer was started with (-1 when it is no longer registered).
    static int intervalOf(QObject* receiver, int timerId)
    {
        const auto* dispatcher = QAbstractEventDispatcher::instance(receiver->thread());
        if (!dispatcher)
            return -1;
        const QList<QAbstractEventDispatcher::TimerInfo> timers =
            dispatcher->registeredTimers(receiver);
        const auto it = std::find_if(timers.cbegin(), timers.cend(), [timerId](const auto& timer) {
            return timer.timerId == timerId;
        });
        return it == timers.cend() ? -1 : it->interval;
    }

    static QString describe(QObject* object)
    {
        QStringList chain;
        for (QObject* o = object; o && chain.size() < 5; o = o->parent()) {
            QString name = QString::fromLatin1(o->metaObject()->className());
            if (!o->objectName().isEmpty())
                name += QLatin1Char('#') + o->objectName();
            chain << name;
        }
        return chain.join(QStringLiteral(" < "));
    }

    QMap<QString, int> work_;
};

} // namespace zered::testsupport
