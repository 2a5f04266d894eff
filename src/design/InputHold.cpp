#include "design/InputHold.h"

#include "design/Transition.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace zered::Transition {

namespace {

class InputHold;

// Holds are few and short-lived (a page arriving), so while any exists one filter on the
// application looks at the pointer events and drops those meant for a held widget or any of its
// children, whatever their stacking. Nothing is laid over the held widget: restacking pages would
// have every page under it repainted in the transition's first frame.
class InputHoldFilter : public QObject
{
public:
    static InputHoldFilter& instance()
    {
        static auto* filter = new InputHoldFilter;
        return *filter;
    }

    void add(InputHold* hold)
    {
        // Installing again only moves the filter to the front.
        QCoreApplication::instance()->installEventFilter(this);
        holds_.append(hold);
    }

    void remove(InputHold* hold)
    {
        holds_.removeOne(hold);
        uninstallWhenIdle();
    }

    InputHold* holdOf(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            if (!isHeld(receiver))
                return false;
            if (event->type() != QEvent::Wheel && event->type() != QEvent::ContextMenu)
                swallowed_ |= static_cast<QMouseEvent*>(event)->button();
            event->accept();
            return true;
        case QEvent::MouseButtonRelease: {
            // Only the release of a press that was held goes too: a press that reached the widget
            // before the hold still gets its release, or a button would stay down.
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (!(swallowed_ & button))
                return false;
            swallowed_ &= ~Qt::MouseButtons(button);
            uninstallWhenIdle();
            event->accept();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // A button pressed on a held widget and let go after the hold ends is still the hold's: its
    // release must not reach a widget that never saw the press.
    void uninstallWhenIdle()
    {
        if (holds_.isEmpty() && !swallowed_)
            QCoreApplication::instance()->removeEventFilter(this);
    }

    bool isHeld(QObject* receiver) const
    {
        if (!receiver->isWidgetType())
            return false;
        for (auto* w = static_cast<QWidget*>(receiver); w; w = w->parentWidget()) {
            if (holdOf(w))
                return true;
            if (w->isWindow())
                break;
        }
        return false;
    }

    QList<InputHold*> holds_;
    Qt::MouseButtons swallowed_;
};

// Lives as the held widget's child, so it goes with the widget.
class InputHold : public QObject
{
public:
    InputHold(QWidget* widget, bool untilArrived)
        : QObject(widget)
        , widget_(widget)
        , untilArrived_(untilArrived)
    {
        widget->installEventFilter(this);
        InputHoldFilter::instance().add(this);
    }
    ~InputHold() override { InputHoldFilter::instance().remove(this); }

    QWidget* widget() const { return widget_; }
    void setUntilArrived(bool untilArrived) { untilArrived_ = untilArrived; }

    void release()
    {
        widget_->removeEventFilter(this);
        InputHoldFilter::instance().remove(this);
        released_ = true;
        deleteLater();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (released_)
            return false;
        if (event->type() == QEvent::ParentChange && !widget_->parentWidget())
            release();
        else if (event->type() == frameEventType() && untilArrived_ && !isRunning(widget_))
            release();
        return false;
    }

private:
    QWidget* widget_;
    bool untilArrived_;
    bool released_ = false;
};

InputHold* InputHoldFilter::holdOf(const QWidget* widget) const
{
    for (InputHold* hold : holds_)
        if (hold->widget() == widget)
            return hold;
    return nullptr;
}

InputHold* holdOf(const QWidget* widget)
{
    return widget ? InputHoldFilter::instance().holdOf(widget) : nullptr;
}

} // namespace

void holdInput(QWidget* widget)
{
    if (!widget || !widget->parentWidget())
        return;
    if (InputHold* hold = holdOf(widget))
        hold->setUntilArrived(false);
    else
        new InputHold(widget, false);
}

void releaseInput(QWidget* widget)
{
    if (InputHold* hold = holdOf(widget))
        hold->release();
}

bool holdsInput(const QWidget* widget)
{
    return holdOf(widget) != nullptr;
}

void holdInputWhileArriving(QWidget* widget)
{
    if (!widget || !widget->parentWidget() || !isRunning(widget) || holdOf(widget))
        return;
    new InputHold(widget, true);
}

} // namespace zered::Transition
