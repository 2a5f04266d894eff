#include "design/WhenShown.h"

#include <QEvent>
#include <QWidget>

namespace zered {

namespace {
class FirstShow : public QObject
{
public:
    FirstShow(QWidget* widget, std::function<void()> action)
        : QObject(widget)
        , action_(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            auto action = std::move(action_);
            deleteLater();
            if (action)
                action();
        }
        return false;
    }

private:
    std::function<void()> action_;
};
} // namespace

void onFirstShow(QWidget* widget, std::function<void()> action)
{
    if (widget->isVisible()) {
        action();
        return;
    }
    new FirstShow(widget, std::move(action));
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
