#include "mainwindow/GlassIconButton.h"

#include "design/Color.h"
#include "design/FrostedGlass.h"
#include "design/Glass.h"
#include "design/Symbols.h"

#include <QPainter>

namespace zered {

GlassIconButton::GlassIconButton(const QString& symbol, const QString& accessibleName,
                                 QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

QPainterPath GlassIconButton::shadowShape() const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    return circle;
}

Shadow GlassIconButton::castShadow() const
{
    return Shadow{Color::withOpacity(Qt::black, 0.1), 8, QPointF(0, 4)};
}

bool GlassIconButton::hitButton(const QPoint& pos) const
{
    return shadowShape().contains(QPointF(pos));
}

void GlassIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath circle = shadowShape();
    Glass::paintFrostedGlass(p, this, backdrop_ ? backdrop_() : nullptr, circle);
    if (isDown())
        p.fillPath(circle, Color::withOpacity(Qt::black, 0.05));
    Glass::paintInnerBorder(p, circle, Color::withOpacity(Qt::black, 0.12), 1);
    const QPixmap glyph = Symbols::glyph(symbol_, Color::zeredTextPrimary(), 16,
                                         Symbols::Weight::medium, devicePixelRatioF());
    const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
    p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
}

} // namespace zered
