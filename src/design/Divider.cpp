#include "design/Divider.h"

#include <QPainter>

namespace zered {

Divider::Divider(QWidget* parent, const QColor& color, Qt::Orientation orientation)
    : QWidget(parent)
    , color_(color)
    , orientation_(orientation)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fixThickness();
}

void Divider::setMargins(const QMargins& margins)
{
    setContentsMargins(margins);
    fixThickness();
    update();
}

void Divider::setBacking(const QColor& color)
{
    backing_ = color;
    update();
}

void Divider::fixThickness()
{
    const QMargins m = contentsMargins();
    if (orientation_ == Qt::Horizontal)
        setFixedHeight(1 + m.top() + m.bottom());
    else
        setFixedWidth(1 + m.left() + m.right());
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect line = contentsRect();
    if (backing_.isValid())
        p.fillRect(line, backing_);
    p.fillRect(line, color_);
}

} // namespace zered
