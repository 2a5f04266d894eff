#pragma once

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QPointF>

class QPainter;
class QWidget;

namespace zered {

// A soft drop shadow as the design gives it: colour (with its opacity), blur radius and offset.
struct Shadow
{
    QColor color = Qt::transparent;
    qreal radius = 0;
    QPointF offset;

    bool isNull() const { return color.alpha() == 0 || radius <= 0; }
    // The room the whole blur takes around the shape: for a window of its own (the popover).
    QMargins fullMargins() const;
    // The room most of the blur takes: enough between stacked pieces, whose outer rim is nearly
    // transparent.
    QMargins margins() const;
};

// A piece that casts a shadow. The shadow takes no room in any layout: the ShadowHost above the
// piece paints it behind everything, spilling over gaps and neighbours as a real shadow does.
class ShadowCaster
{
public:
    virtual ~ShadowCaster() = default;
    // The outline that casts the shadow, in the piece's own coordinates.
    virtual QPainterPath shadowShape() const = 0;
    virtual Shadow castShadow() const = 0;
};

namespace Glass {

// The blurred shadow of a shape; cached per size so repaints cost one image draw. Shown where
// what the painter draws on blends.
void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow);
// The same, shown where `onto` blends: for a painter that draws a widget's picture off the
// widget (a graphics effect's buffer), whose device says nothing of the widget's window.
void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow,
                 const QWidget* onto);
// Starts blurring the mask of a shadow of `shape` (at any position) and `radius` on a worker, so
// that its first paint does not: for a large shadow in a screen's first frame.
void prepareShadow(const QPainterPath& shape, qreal radius);
// The same, tinted there as well: for one large shadow whose first paints fall in a screen's
// first frames (a sheet's card), kept in that colour from its first paint.
void prepareShadow(const QPainterPath& shape, const Shadow& shadow);
// Lets go of what is kept for the shadows of `shape` (at any position) and `radius`, in every
// colour: for a screen's own large shadow once the screen is gone for good.
void releaseShadow(const QPainterPath& shape, qreal radius);

} // namespace Glass

} // namespace zered
