#include "design/AfterNextFrame.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace zered {

namespace {

// Waits for the window's next frame, then hands the step to the event loop: it runs once the
// frame is drawn, not inside it.
class FrameWaiter : public QObject
{
public:
    FrameWaiter(QWindow* window, QObject* context, std::function<void()> step)
        : QObject(window)
        , context_(context)
        , step_(std::move(step))
    {
        window->installEventFilter(this);
        window->requestUpdate();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && !done_) {
            done_ = true;
            watched->removeEventFilter(this);
            if (context_)
                QMetaObject::invokeMethod(context_, std::move(step_), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QObject> context_;
    std::function<void()> step_;
    bool done_ = false;
};

} // namespace

void afterNextFrame(QWidget* widget, QObject* context, std::function<void()> step)
{
    QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
    if (window && window->isExposed())
        new FrameWaiter(window, context, std::move(step));
    else
        QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

} // namespace zered
