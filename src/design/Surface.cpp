#include "design/Surface.h"

#include <QPainter>

namespace zered {

Surface::Surface(const QColor& fill, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
{}

void Surface::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

void Surface::setTrailingLine(const QColor& color)
{
    trailingLine_ = color;
    update();
}

void Surface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), fill_);
    if (trailingLine_.isValid())
        p.fillRect(QRect(width() - 1, 0, 1, height()), trailingLine_);
}

} // namespace zered
