#include "design/BlendingPillButton.h"

#include "design/Color.h"
#include "design/Glass.h"
#include "design/ShadowedEffect.h"
#include "design/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zered {

BlendingPillButton::BlendingPillButton(const QString& text, const QFont& font, QWidget* parent)
    : HoverButton(parent), font_(font)
{
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    blend_ = new Tween(1, [this](qreal) {
        update();
        updateShadow();
    }, this);
}

BlendingPillButton::~BlendingPillButton()
{
    // The shadow's outline asks this button for its shape: the effect goes while the button is
    // still whole (the base destructor repaints a focused button on its way out).
    setGraphicsEffect(nullptr);
}

void BlendingPillButton::setLabel(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void BlendingPillButton::setTrailingSymbol(const QString& symbol, qreal pointSize, QFont::Weight weight,
                                   qreal spacing)
{
    trailingSymbol_ = symbol;
    symbolLeads_ = false;
    symbolSize_ = pointSize;
    symbolWeight_ = weight;
    symbolSpacing_ = spacing;
    updateGeometry();
}

void BlendingPillButton::setLeadingSymbol(const QString& symbol, qreal pointSize, QFont::Weight weight,
                                  qreal spacing)
{
    leadingSymbol_ = symbol;
    symbolLeads_ = true;
    symbolSize_ = pointSize;
    symbolWeight_ = weight;
    symbolSpacing_ = spacing;
    updateGeometry();
}

void BlendingPillButton::setPadding(qreal horizontal, qreal vertical)
{
    padH_ = horizontal;
    padV_ = vertical;
    updateGeometry();
}

void BlendingPillButton::setContentWidth(qreal width)
{
    contentWidth_ = width;
    updateGeometry();
}

void BlendingPillButton::setCornerRadius(qreal radius)
{
    radius_ = radius;
    updateShadow();
    update();
}

void BlendingPillButton::setShadowGeometry(qreal radius, QPointF offset)
{
    shadowRadius_ = radius;
    shadowOffset_ = offset;
    updateShadow();
}

void BlendingPillButton::setLook(const Look& look, std::optional<Curve> curve)
{
    from_ = shownLook();
    look_ = look;
    if (curve && from_.fill.isValid()) {
        blend_->setNow(0);
        blend_->animateTo(1, *curve);
    } else {
        blend_->setNow(1);
    }
}

BlendingPillButton::Look BlendingPillButton::shownLook() const
{
    const qreal t = blend_->value();
    if (t >= 1 || !from_.fill.isValid())
        return look_;
    return {Color::mix(from_.fill, look_.fill, t), Color::mix(from_.text, look_.text, t), Color::mix(from_.shadow, look_.shadow, t)};
}

QPainterPath BlendingPillButton::shapeIn(const QRectF& bounds) const
{
    return radius_ < 0 ? Glass::capsule(bounds) : Glass::roundedRect(bounds, radius_);
}

void BlendingPillButton::updateShadow()
{
    const Look shown = shownLook();
    ShadowedEffect::of(this)->setShadow(Shadow{shown.shadow.isValid() ? shown.shadow : QColor(Qt::transparent),
                                     shadowRadius_, shadowOffset_},
                              [this](const QRectF& bounds) { return shapeIn(bounds); });
}

QSize BlendingPillButton::sizeHint() const
{
    QFontMetricsF fm(font_);
    const QString symbol = symbolLeads_ ? leadingSymbol_ : trailingSymbol_;
    const qreal symbolWidth = symbol.isEmpty() ? 0 : qreal(Symbols::boxSize(symbolSize_)) + symbolSpacing_;
    const qreal content = contentWidth_ >= 0 ? contentWidth_ : fm.horizontalAdvance(text()) + symbolWidth;
    const qreal height = std::max(fm.height(), symbol.isEmpty() ? 0.0 : qreal(Symbols::boxSize(symbolSize_)));
    return {int(std::ceil(content + 2 * padH_)), int(std::ceil(height + 2 * padV_))};
}

void BlendingPillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look shown = shownLook();
    const QRectF bounds(rect());
    if (shown.fill.isValid())
        p.fillPath(shapeIn(bounds), shown.fill);
    QFontMetricsF fm(font_);
    const QString symbol = symbolLeads_ ? leadingSymbol_ : trailingSymbol_;
    const qreal box = symbol.isEmpty() ? 0 : qreal(Symbols::boxSize(symbolSize_));
    const qreal textWidth = fm.horizontalAdvance(text());
    const qreal total = textWidth + (symbol.isEmpty() ? 0 : box + symbolSpacing_);
    qreal x = (bounds.width() - total) / 2;
    const qreal cy = bounds.height() / 2;
    if (!symbol.isEmpty() && symbolLeads_) {
        Symbols::drawCentered(p, symbol, QPointF(x + box / 2, cy), symbolSize_, shown.text, symbolWeight_);
        x += box + symbolSpacing_;
    }
    p.setFont(font_);
    p.setPen(shown.text);
    p.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth;
    if (!symbol.isEmpty() && !symbolLeads_)
        Symbols::drawCentered(p, symbol, QPointF(x + symbolSpacing_ + box / 2, cy), symbolSize_, shown.text,
                   symbolWeight_);
}

} // namespace zered
