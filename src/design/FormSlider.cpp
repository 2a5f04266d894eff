#include "design/FormSlider.h"

#include <QFocusEvent>
#include <QWheelEvent>

namespace zered {

namespace {
// Focus that leaves with the window (or a menu) and comes back with it is the same visit.
bool sameVisit(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}
} // namespace

FormSlider::FormSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{}

void FormSlider::focusInEvent(QFocusEvent* event)
{
    if (!sameVisit(event->reason()))
        reachedByKeyboard_ = event->reason() == Qt::TabFocusReason ||
                             event->reason() == Qt::BacktabFocusReason ||
                             event->reason() == Qt::ShortcutFocusReason;
    QSlider::focusInEvent(event);
}

void FormSlider::focusOutEvent(QFocusEvent* event)
{
    if (!sameVisit(event->reason()))
        reachedByKeyboard_ = false;
    QSlider::focusOutEvent(event);
}

void FormSlider::mousePressEvent(QMouseEvent* event)
{
    reachedByKeyboard_ = false;
    QSlider::mousePressEvent(event);
}

void FormSlider::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus() || !reachedByKeyboard_) {
        // On to the form, which scrolls.
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

} // namespace zered
