#include "design/RelativeTimes.h"

#include <QEvent>

#include <algorithm>
#include <limits>
#include <utility>

namespace zered {

namespace {
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// Woken a little after the change rather than on it, so that the words have moved on.
constexpr qint64 kPastTheChangeMs = 20;
} // namespace

RelativeTimes::RelativeTimes(Clock now, QObject* parent)
    : QObject(parent)
    , now_(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &RelativeTimes::tick);
}

RelativeTimes::~RelativeTimes() = default;

RelativeTimes& RelativeTimes::shared()
{
    static RelativeTimes* instance = new RelativeTimes();
    return *instance;
}

std::chrono::milliseconds RelativeTimes::untilNextChange(qint64 ageMs)
{
    // A time ahead of now reads as just made until it is reached, then one second old.
    if (ageMs < 0)
        return std::chrono::milliseconds(-ageMs + kSecond);
    qint64 unit = kDay;
    if (ageMs < kMinute)
        unit = kSecond;
    else if (ageMs < kHour)
        unit = kMinute;
    else if (ageMs < kDay)
        unit = kHour;
    return std::chrono::milliseconds(unit - ageMs % unit);
}

void RelativeTimes::follow(QWidget* widget, const QDateTime& when, std::function<void()> rewrite)
{
    if (!widget)
        return;
    const bool known = entries_.contains(widget);
    Entry& entry = entries_[widget];
    entry.whenMs = when.toMSecsSinceEpoch();
    entry.rewrite = std::move(rewrite);
    entry.shown = widget->isVisible();
    if (!known) {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this](QObject* gone) {
            entries_.remove(gone);
            queueSchedule();
        });
    }
    queueSchedule();
}

bool RelativeTimes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        const auto found = entries_.find(watched);
        if (found != entries_.end()) {
            const bool shown = event->type() == QEvent::Show;
            if (shown != found->shown) {
                found->shown = shown;
                // What stayed away comes back as old as it is now.
                if (shown)
                    found->rewrite();
                queueSchedule();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void RelativeTimes::queueSchedule()
{
    // A page shown or hidden moves many rows at once: one look at them all afterwards.
    if (std::exchange(scheduleQueued_, true))
        return;
    QMetaObject::invokeMethod(this, &RelativeTimes::schedule, Qt::QueuedConnection);
}

void RelativeTimes::schedule()
{
    scheduleQueued_ = false;
    const qint64 nowMs = now_().toMSecsSinceEpoch();
    qint64 soonest = std::numeric_limits<qint64>::max();
    for (Entry& entry : entries_) {
        if (!entry.shown)
            continue;
        entry.dueMs = nowMs + untilNextChange(nowMs - entry.whenMs).count();
        soonest = std::min(soonest, entry.dueMs);
    }
    if (soonest == std::numeric_limits<qint64>::max()) {
        timer_.stop();
        return;
    }
    timer_.start(int(std::min(soonest - nowMs, kDay) + kPastTheChangeMs));
}

void RelativeTimes::tick()
{
    const qint64 nowMs = now_().toMSecsSinceEpoch();
    // A rewrite may lay out, and a layout may show or hide what is followed: the due entries
    // are taken first.
    QList<std::function<void()>> due;
    for (const Entry& entry : std::as_const(entries_))
        if (entry.shown && entry.dueMs <= nowMs)
            due.append(entry.rewrite);
    for (const auto& rewrite : std::as_const(due))
        rewrite();
    schedule();
}

} // namespace zered
