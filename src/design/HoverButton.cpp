#include "design/HoverButton.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace zered {

HoverButton::HoverButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void HoverButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void HoverButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}

void HoverButton::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    Q_EMIT hoverChanged(hovered);
}

} // namespace zered
