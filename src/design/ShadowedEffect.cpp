#include "design/ShadowedEffect.h"

#include <QPainter>

#include <cmath>

namespace zered {

ShadowedEffect::ShadowedEffect(QWidget* widget)
    : TransitionEffect(widget)
    , widget_(widget)
{}

void ShadowedEffect::setShadow(const Shadow& shadow, ShapeFor shape)
{
    shadow_ = shadow;
    shape_ = std::move(shape);
    updateBoundingRect();
    update();
}

QRectF ShadowedEffect::boundingRectFor(const QRectF& rect) const
{
    const QRectF own = TransitionEffect::boundingRectFor(rect);
    if (!shape_)
        return own;
    const qreal r = std::ceil(shadow_.radius) + 2;
    const QRectF shadow =
        shape_(rect).boundingRect().translated(shadow_.offset).adjusted(-r, -r, r, r);
    return own.united(transformFor(rect).mapRect(shadow));
}

void ShadowedEffect::draw(QPainter* painter)
{
    if (opacity() > 0.0 && shape_ && !shadow_.isNull()) {
        const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setOpacity(painter->opacity() * opacity());
        painter->setTransform(transformFor(source), true);
        // The painter draws on a buffer (the window's backing store, a parent's picture), not
        // on the widget: whether the shadow can show is a question for the widget's window.
        Glass::paintShadow(*painter, shape_(source), shadow_, widget_);
        painter->restore();
    }
    if (!isFrozen() && opacity() >= 1.0 && offset().isNull() && scale() == 1.0) {
        // At rest, Qt's own drawing of the source may reuse a picture of the widget kept from
        // before it or a parent moved (a page sliding in, a block rising), and shows it at the
        // old place for a frame or more. A picture taken now is always where the widget is.
        QPoint origin;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, NoPad);
        painter->drawPixmap(origin, pixmap);
        return;
    }
    TransitionEffect::draw(painter);
}

ShadowedEffect* ShadowedEffect::of(QWidget* widget)
{
    if (auto* effect = qobject_cast<ShadowedEffect*>(widget->graphicsEffect()))
        return effect;
    auto* effect = new ShadowedEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

} // namespace zered
