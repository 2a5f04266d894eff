#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace zered {

// The platform's glass material, drawn our way: a dark translucent base with the tint over it
// and a 1 px inner border. Without a compositing manager a translucent window shows black
// behind the fill, so the same shape is then painted opaque.
namespace Glass {

QPainterPath roundedRect(const QRectF& rect, qreal radius);
QPainterPath capsule(const QRectF& rect);

// The fill of the glass for a tint, translucent or opaque as the screen allows. The tint keeps
// its own hue: a light tint (the accent) reads as itself, not muddied by a dark base.
void paintFill(QPainter& painter, const QPainterPath& shape, const QColor& tint);
// A plain fill of a piece that sits on the transparent panel. Without a compositor the window
// is cut to a one-bit outline, so the edge is drawn without antialiasing: a half-covered pixel
// would show dark, as nothing blends it with what lies behind.
void fillOutline(QPainter& painter, const QPainterPath& shape, const QBrush& brush);
// A border of the given width drawn inside the shape.
void paintInnerBorder(QPainter& painter, const QPainterPath& shape, const QColor& color,
                      qreal width = 1.0);
// Fill and border in one call: what every glass piece paints (its shadow is its ShadowHost's).
void paint(QPainter& painter, const QPainterPath& shape, const QColor& tint, const QColor& border);

} // namespace Glass

} // namespace zered
