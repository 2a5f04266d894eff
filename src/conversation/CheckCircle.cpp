#include "conversation/CheckCircle.h"

#include "design/Color.h"

#include <QPainter>
#include <QPainterPath>

namespace zered {

void paintCheckCircle(QPainter& p, const QRectF& circle, double ticked, qreal symbolSize)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 1.5;
    const QRectF ring = circle.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    if (ticked > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(Color::withOpacity(Color::zeredPinkAlias(), ticked));
        p.drawEllipse(circle);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(
        QPen(Color::mix(Color::zeredTextSecondary(), Color::zeredPinkAlias(), ticked), stroke));
    p.drawEllipse(ring);
    if (ticked > 0) {
        // The check mark in its bold weight, drawn: the bundled icons have regular and fill
        // weights only, and the regular one is a hairline at this size.
        const QPointF c = circle.center();
        const qreal s = symbolSize;
        QPainterPath check(c + QPointF(-0.38 * s, 0.02 * s));
        check.lineTo(c + QPointF(-0.12 * s, 0.28 * s));
        check.lineTo(c + QPointF(0.4 * s, -0.3 * s));
        p.setOpacity(p.opacity() * ticked);
        p.setPen(QPen(Qt::white, 0.17 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(check);
    }
    p.restore();
}

} // namespace zered
