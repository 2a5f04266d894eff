#include "design/PillButton.h"

#include "design/ButtonText.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/ShadowedEffect.h"
#include "design/Symbols.h"
#include "design/Tween.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zered {

PillButton::PillButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    ControlFeedback::install();
}

PillButton::Look PillButton::quiet(int pointSize, QMargins padding)
{
    Look look;
    look.font = Fonts::system(pointSize, QFont::DemiBold);
    look.textColor = Color::zeredTextPrimary();
    look.padding = padding;
    look.fill = Color::withOpacity(Color::zeredBlack(), 0.08);
    return look;
}

PillButton::~PillButton()
{
    // The shadow's outline asks this button for its shape: the effect goes while the button is
    // still whole (the base destructor repaints a focused button on its way out).
    if (paintsOwnShadow_)
        setGraphicsEffect(nullptr);
}

void PillButton::followName()
{
    // The name follows the shown text unless the owner gave one of its own (an icon-only button).
    if (accessibleName().isEmpty() || accessibleName() == shownName_) {
        shownName_ = ButtonText::shown(text());
        setAccessibleName(shownName_);
    }
}

void PillButton::setLook(const Look& look)
{
    if (blend_)
        blend_->setNow(1);
    look_ = look;
    followName();
    updateGeometry();
    update();
    updateOwnShadow();
}

void PillButton::blendToLook(const Look& look, const Curve& curve)
{
    from_ = shownLook();
    look_ = look;
    followName();
    updateGeometry();
    if (!blend_) {
        blend_ = new Tween(
            1,
            [this](qreal) {
                update();
                updateOwnShadow();
            },
            this);
    }
    blend_->setNow(0);
    blend_->animateTo(1, curve);
}

void PillButton::setLabel(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    followName();
    updateGeometry();
    update();
}

void PillButton::setPaintsOwnShadow(bool own)
{
    paintsOwnShadow_ = own;
    updateOwnShadow();
}

PillButton::Look PillButton::shownLook() const
{
    const qreal t = blend_ ? blend_->value() : 1;
    if (t >= 1)
        return look_;
    Look shown = look_;
    shown.fill = Color::mix(from_.fill, look_.fill, t);
    shown.border = Color::mix(from_.border, look_.border, t);
    shown.textColor = Color::mix(from_.textColor, look_.textColor, t);
    shown.symbolColor = Color::mix(from_.symbolColor, look_.symbolColor, t);
    shown.shadow.color = Color::mix(from_.shadow.color, look_.shadow.color, t);
    return shown;
}

void PillButton::updateOwnShadow()
{
    if (!paintsOwnShadow_)
        return;
    Shadow shadow = shownLook().shadow;
    if (!shadow.color.isValid())
        shadow.color = Qt::transparent;
    ShadowedEffect::of(this)->setShadow(shadow,
                                        [this](const QRectF& bounds) { return outlineIn(bounds); });
}

void PillButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (singleClicksOnly_)
        event->ignore();
    else
        QAbstractButton::mouseDoubleClickEvent(event);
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
    // Text alone: the room of a mark is none, or one pixel less for a tight pill.
    return {look_.tightTextOnly ? -1.0 : 0.0, -1.0};
}

QSize PillButton::sizeHint() const
{
    const QFontMetricsF metrics(look_.font);
    const QSizeF mark = markSize();
    const qreal textWidth = metrics.horizontalAdvance(ButtonText::shown(text()));
    qreal width =
        textWidth + mark.width() + (mark.width() > 0 && textWidth > 0 ? look_.spacing : 0);
    if (look_.contentWidth >= 0)
        width = look_.contentWidth;
    qreal height = std::max(metrics.height(), mark.height());
    width += look_.padding.left() + look_.padding.right();
    height += look_.padding.top() + look_.padding.bottom();
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QPainterPath PillButton::outlineIn(const QRectF& bounds) const
{
    return look_.cornerRadius < 0 ? Glass::capsule(bounds)
                                  : Glass::roundedRect(bounds, look_.cornerRadius);
}

QPainterPath PillButton::shadowShape() const
{
    // A button that paints its own shadow casts none for a host to paint again, and its focus
    // ring keeps the plain rounded outline.
    return paintsOwnShadow_ ? QPainterPath() : outlineIn(QRectF(rect()));
}

Shadow PillButton::castShadow() const
{
    return paintsOwnShadow_ ? Shadow() : look_.shadow;
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look shown = shownLook();
    const QPainterPath shape = outlineIn(QRectF(rect()));
    if (shown.fill.isValid())
        p.fillPath(shape, shown.fill);
    if (shown.border.alpha() > 0)
        Glass::paintInnerBorder(p, shape, shown.border, shown.borderWidth);

    const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(look_.padding));
    const QSizeF mark = markSize();
    const QFontMetricsF metrics(look_.font);
    const QString text = ButtonText::shown(this->text());
    const qreal textWidth = metrics.horizontalAdvance(text);
    const qreal gap = mark.width() > 0 && textWidth > 0 ? look_.spacing : 0;
    const qreal total = textWidth + mark.width() + gap;
    const auto drawMark = [&](qreal x) {
        if (!look_.emoji.isEmpty()) {
            p.setFont(Fonts::system(look_.emojiSize));
            p.setPen(shown.textColor);
            p.drawText(QRectF(x, content.top(), mark.width(), content.height()), Qt::AlignCenter,
                       look_.emoji);
        } else if (!look_.symbol.isEmpty()) {
            const QPixmap pm = Symbols::glyph(look_.symbol, shown.symbolColor, look_.symbolSize,
                                              look_.symbolWeight, devicePixelRatioF());
            p.drawPixmap(QPointF(x, content.center().y() - mark.height() / 2), pm);
        }
    };
    qreal x = content.left() + std::max(0.0, (content.width() - total) / 2);
    qreal right = content.right();
    if (mark.width() > 0) {
        if (look_.markTrails) {
            right -= mark.width() + gap;
            drawMark(x + textWidth + gap);
        } else {
            drawMark(x);
            x += mark.width() + look_.spacing;
        }
    }
    p.setFont(look_.font);
    p.setPen(shown.textColor);
    p.drawText(QRectF(x, content.top(), right - x, content.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(text, Qt::ElideRight, right - x + 1));
}

} // namespace zered
