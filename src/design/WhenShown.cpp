#include "design/WhenShown.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace zered {

namespace {
// Runs its action once, at the first event of the watched object that `arrived` accepts, and goes.
class FirstEvent : public QObject
{
public:
    FirstEvent(QObject* watched, std::function<bool(QObject*, QEvent*)> arrived,
               std::function<void()> action)
        : QObject(watched)
        , arrived_(std::move(arrived))
        , action_(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (arrived_(watched, event)) {
            watched->removeEventFilter(this);
            auto action = std::move(action_);
            deleteLater();
            if (action)
                action();
        }
        return false;
    }

private:
    std::function<bool(QObject*, QEvent*)> arrived_;
    std::function<void()> action_;
};
} // namespace

void onFirstShow(QWidget* widget, std::function<void()> action)
{
    if (widget->isVisible()) {
        action();
        return;
    }
    new FirstEvent(
        widget, [](QObject*, QEvent* event) { return event->type() == QEvent::Show; },
        std::move(action));
}

void onFirstExposed(QWidget* window, std::function<void()> action)
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    // Run a turn after the event: Qt has handled it, and the window is mapped by then.
    new FirstEvent(
        handle,
        [](QObject* watched, QEvent* event) {
            return event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed();
        },
        [handle, action = std::move(action)] { QTimer::singleShot(0, handle, action); });
}

namespace {
class ShownWatch : public QObject
{
public:
    ShownWatch(QWidget* widget, std::function<void()> shown, std::function<void()> hidden)
        : QObject(widget)
        , shown_(std::move(shown))
        , hidden_(std::move(hidden))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown_();
        else if (event->type() == QEvent::Hide)
            hidden_();
        return false;
    }

private:
    std::function<void()> shown_;
    std::function<void()> hidden_;
};
} // namespace

void whileShown(QWidget* widget, std::function<void()> shown, std::function<void()> hidden)
{
    if (widget->isVisible())
        shown();
    new ShownWatch(widget, std::move(shown), std::move(hidden));
}

} // namespace zered
