#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace zered {

// Keeps every "… ago" on screen following the clock, on one timer for all of them. The timer
// wakes when the soonest shown text changes (each second under a minute, each minute under an
// hour, each hour under a day, then each day) and only for the texts due then; with none shown
// (their page left, their window hidden or minimised) it does not run at all, and a text shown
// again is written anew at once.
class RelativeTimes : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Without a clock, the system's.
    explicit RelativeTimes(Clock now = {}, QObject* parent = nullptr);
    ~RelativeTimes() override;

    static RelativeTimes& shared();

    QDateTime now() const { return now_(); }

    // `widget` shows how long ago `when` was; `rewrite` writes it again as of now() (and leaves
    // it alone when the words are the same). Followed until the widget is destroyed.
    void follow(QWidget* widget, const QDateTime& when, std::function<void()> rewrite);

    // How long until a text of this age (now minus when) reads differently.
    static std::chrono::milliseconds untilNextChange(qint64 ageMs);

    bool isTicking() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        qint64 whenMs = 0;
        std::function<void()> rewrite;
        bool shown = false;
        qint64 dueMs = 0; // when its words change next; for shown entries only
    };

    void queueSchedule();
    void schedule();
    void tick();

    Clock now_;
    QHash<QObject*, Entry> entries_;
    QTimer timer_;
    bool scheduleQueued_ = false;
};

} // namespace zered
