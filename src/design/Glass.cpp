#include "design/Glass.h"

#include "design/Color.h"
#include "design/Compositor.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace zered::Glass {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2.0);
}

void paintFill(QPainter& p, const QPainterPath& shape, const QColor& tint)
{
    p.save();
    const bool translucent = blends(p);
    p.setRenderHint(QPainter::Antialiasing, translucent);
    p.setPen(Qt::NoPen);
    // The base, in the tint's own colour, hides most of what shows through, so white text stays
    // readable over a light window and a light tint stays bright; opaque where nothing blends.
    // The platform's glass blurs what lies behind it; ours cannot, so about a tenth shows
    // through: enough to read as glass, too little for the lines of a page behind the summary
    // card or the capsule to mingle with their text.
    QColor base = tint.alpha() > 0 ? tint.toRgb() : Color::zeredInk();
    base.setAlpha(translucent ? 205 : 255);
    p.setBrush(base);
    p.drawPath(shape);
    if (tint.alpha() > 0 && translucent) {
        p.setBrush(tint);
        p.drawPath(shape);
    }
    // A faint sheen along the top edge, as glass catches the light.
    QLinearGradient sheen(shape.boundingRect().topLeft(), shape.boundingRect().bottomLeft());
    sheen.setColorAt(0, Color::white(0.06));
    sheen.setColorAt(0.5, Color::white(0.0));
    p.setBrush(sheen);
    p.drawPath(shape);
    p.restore();
}

void fillOutline(QPainter& p, const QPainterPath& shape, const QBrush& brush)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, blends(p));
    p.fillPath(shape, brush);
    p.restore();
}

void paintInnerBorder(QPainter& p, const QPainterPath& shape, const QColor& color, qreal width)
{
    if (color.alpha() == 0 || width <= 0)
        return;
    p.save();
    // Without a compositor the clip must not leave half-covered pixels outside the fill.
    p.setRenderHint(QPainter::Antialiasing, blends(p));
    p.setClipPath(shape, Qt::IntersectClip);
    QPen pen(color, width * 2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

void paint(QPainter& p, const QPainterPath& shape, const QColor& tint, const QColor& border)
{
    paintFill(p, shape, tint);
    paintInnerBorder(p, shape, border);
}

} // namespace zered::Glass
