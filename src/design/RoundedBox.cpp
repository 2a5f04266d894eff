#include "design/RoundedBox.h"
#include "design/Glass.h"

#include <QPainter>

namespace zered {

RoundedBox::RoundedBox(QWidget* parent)
    : QWidget(parent)
{}

void RoundedBox::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

void RoundedBox::setCornerRadius(qreal radius)
{
    radius_ = radius;
    update();
}

void RoundedBox::setBorder(const QColor& color, qreal width)
{
    border_ = color;
    borderWidth_ = width;
    update();
}

void RoundedBox::setShadow(const Shadow& shadow)
{
    shadow_ = shadow;
    // The shadow lies outside the box: the canvas above paints it.
    if (parentWidget())
        parentWidget()->update();
}

QPainterPath RoundedBox::shadowShape() const
{
    const QRectF r = QRectF(rect());
    return radius_ < 0 ? Glass::capsule(r) : Glass::roundedRect(r, radius_);
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shadowShape();
    p.fillPath(shape, fill_);
    if (border_.alpha() > 0 && borderWidth_ > 0)
        Glass::paintInnerBorder(p, shape, border_, borderWidth_);
}

ShadowCanvas::ShadowCanvas(QWidget* parent)
    : QWidget(parent)
    , shadows_(new ShadowHost(this))
{}

void ShadowCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    shadows_->paint(p);
}

} // namespace zered
