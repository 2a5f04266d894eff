#pragma once

#include "design/Shadow.h"
#include "design/Transition.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace zered {

// A transition effect that also paints, behind its widget, the soft shadow of a shape; the shadow
// reaches outside the widget's rectangle (into its parent), so it takes no room in any layout.
// The shadow shows wherever the widget's window can show one, as every shadow of the design.
class ShadowedEffect : public TransitionEffect
{
    Q_OBJECT
public:
    using ShapeFor = std::function<QPainterPath(const QRectF& bounds)>;
    // Owned by and drawn for `widget`.
    explicit ShadowedEffect(QWidget* widget);
    // The effect of a widget, created on first use.
    static ShadowedEffect* of(QWidget* widget);

    void setOpacity(qreal value) { setState(value, offset(), scale()); }
    void setOffset(QPointF value) { setState(opacity(), value, scale()); }
    void setScale(qreal value) { setState(opacity(), offset(), value); }
    void setShadow(const Shadow& shadow, ShapeFor shape);
    const Shadow& shadow() const { return shadow_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> widget_;
    Shadow shadow_;
    ShapeFor shape_;
};

} // namespace zered
