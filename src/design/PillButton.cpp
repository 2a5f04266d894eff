#include "design/PillButton.h"

#include "design/ButtonText.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zered {

PillButton::PillButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ControlFeedback::install();
}

void PillButton::setLook(const Look& look)
{
    look_ = look;
    // The name follows the shown text unless the owner gave one of its own (an icon-only button).
    if (accessibleName().isEmpty() || accessibleName() == shownName_) {
        shownName_ = ButtonText::shown(text());
        setAccessibleName(shownName_);
    }
    updateGeometry();
    update();
}

QSizeF PillButton::markSize() const
{
    if (!look_.emoji.isEmpty()) {
        const QFontMetricsF metrics(Fonts::system(look_.emojiSize));
        return {metrics.horizontalAdvance(look_.emoji), metrics.height()};
    }
    if (!look_.symbol.isEmpty()) {
        const qreal box = Symbols::boxSize(look_.symbolSize);
        return {box, box};
    }
    return {};
}

QSize PillButton::sizeHint() const
{
    const QFontMetricsF metrics(look_.font);
    const QSizeF mark = markSize();
    const qreal textWidth = metrics.horizontalAdvance(ButtonText::shown(text()));
    qreal width = textWidth + mark.width() + (mark.width() > 0 && textWidth > 0 ? look_.spacing : 0);
    qreal height = std::max(metrics.height(), mark.height());
    width += look_.padding.left() + look_.padding.right();
    height += look_.padding.top() + look_.padding.bottom();
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QPainterPath PillButton::shadowShape() const
{
    const QRectF r = QRectF(rect());
    return look_.cornerRadius < 0 ? Glass::capsule(r) : Glass::roundedRect(r, look_.cornerRadius);
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shadowShape();
    p.fillPath(shape, look_.fill);
    if (look_.border.alpha() > 0)
        Glass::paintInnerBorder(p, shape, look_.border, look_.borderWidth);

    const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(look_.padding));
    const QSizeF mark = markSize();
    const QFontMetricsF metrics(look_.font);
    const QString shown = ButtonText::shown(text());
    const qreal textWidth = metrics.horizontalAdvance(shown);
    const qreal total = textWidth + mark.width() + (mark.width() > 0 && textWidth > 0 ? look_.spacing : 0);
    qreal x = content.left() + std::max(0.0, (content.width() - total) / 2);
    if (!look_.emoji.isEmpty()) {
        p.setFont(Fonts::system(look_.emojiSize));
        p.setPen(look_.textColor);
        p.drawText(QRectF(x, content.top(), mark.width(), content.height()), Qt::AlignCenter,
                   look_.emoji);
    } else if (!look_.symbol.isEmpty()) {
        const QPixmap pm = Symbols::glyph(look_.symbol, look_.symbolColor, look_.symbolSize,
                                          look_.symbolWeight, devicePixelRatioF());
        p.drawPixmap(QPointF(x, content.center().y() - mark.height() / 2), pm);
    }
    if (mark.width() > 0)
        x += mark.width() + look_.spacing;
    p.setFont(look_.font);
    p.setPen(look_.textColor);
    p.drawText(QRectF(x, content.top(), content.right() - x, content.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(shown, Qt::ElideRight, content.right() - x + 1));
}

} // namespace zered
