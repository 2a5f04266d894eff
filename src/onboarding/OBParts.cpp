#include "onboarding/OBParts.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/BoxLayouts.h"
#include "design/Symbols.h"
#include "design/TextView.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QScrollBar>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zered::ob {

// ---- fonts -----------------------------------------------------------------------------------

namespace {
QFont withTracking(QFont font, qreal tracking)
{
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
} // namespace

QFont black(qreal size, qreal tracking)
{
    return withTracking(Fonts::named(QStringLiteral("HelveticaNowDisplay-Black"), size), tracking);
}

QFont bold(qreal size, qreal tracking)
{
    return withTracking(Fonts::named(QStringLiteral("HelveticaNowDisplay-Bold"), size), tracking);
}

QFont sans(qreal size, QFont::Weight weight, qreal tracking)
{
    return withTracking(Fonts::instrumentSans(size, weight), tracking);
}

QFont system(qreal size, QFont::Weight weight, qreal tracking)
{
    return withTracking(Fonts::system(size, weight), tracking);
}

QFont monospaced(qreal size, QFont::Weight weight)
{
    return Fonts::monospaced(size, weight);
}

qreal symbolBox(qreal pointSize)
{
    return Symbols::boxSize(pointSize);
}

void drawSymbol(QPainter& painter, const QString& name, const QPointF& center, qreal pointSize,
                const QColor& color, QFont::Weight weight)
{
    const Symbols::Weight symbolWeight = weight >= QFont::Bold       ? Symbols::Weight::bold
                                         : weight >= QFont::DemiBold ? Symbols::Weight::semibold
                                         : weight >= QFont::Medium   ? Symbols::Weight::medium
                                                                     : Symbols::Weight::regular;
    const qreal box = symbolBox(pointSize);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = Symbols::glyph(name, color, pointSize, symbolWeight, dpr);
    painter.drawPixmap(QRectF(center.x() - box / 2, center.y() - box / 2, box, box), pixmap,
                       QRectF(pixmap.rect()));
}

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    const QColor x = a.isValid() ? a.toRgb() : QColor(Qt::transparent);
    const QColor y = b.isValid() ? b.toRgb() : QColor(Qt::transparent);
    const float f = float(std::clamp(t, 0.0, 1.0));
    return QColor::fromRgbF(x.redF() + (y.redF() - x.redF()) * f, x.greenF() + (y.greenF() - x.greenF()) * f,
                            x.blueF() + (y.blueF() - x.blueF()) * f, x.alphaF() + (y.alphaF() - x.alphaF()) * f);
}

// ---- buttons ---------------------------------------------------------------------------------

PillButton::PillButton(const QString& text, const QFont& font, QWidget* parent)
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

PillButton::~PillButton()
{
    // The shadow's outline asks this button for its shape: the effect goes while the button is
    // still whole (the base destructor repaints a focused button on its way out).
    setGraphicsEffect(nullptr);
}

void PillButton::setLabel(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PillButton::setTrailingSymbol(const QString& symbol, qreal pointSize, QFont::Weight weight,
                                   qreal spacing)
{
    trailingSymbol_ = symbol;
    symbolLeads_ = false;
    symbolSize_ = pointSize;
    symbolWeight_ = weight;
    symbolSpacing_ = spacing;
    updateGeometry();
}

void PillButton::setLeadingSymbol(const QString& symbol, qreal pointSize, QFont::Weight weight,
                                  qreal spacing)
{
    leadingSymbol_ = symbol;
    symbolLeads_ = true;
    symbolSize_ = pointSize;
    symbolWeight_ = weight;
    symbolSpacing_ = spacing;
    updateGeometry();
}

void PillButton::setPadding(qreal horizontal, qreal vertical)
{
    padH_ = horizontal;
    padV_ = vertical;
    updateGeometry();
}

void PillButton::setContentWidth(qreal width)
{
    contentWidth_ = width;
    updateGeometry();
}

void PillButton::setCornerRadius(qreal radius)
{
    radius_ = radius;
    updateShadow();
    update();
}

void PillButton::setShadowGeometry(qreal radius, QPointF offset)
{
    shadowRadius_ = radius;
    shadowOffset_ = offset;
    updateShadow();
}

void PillButton::setLook(const Look& look, std::optional<Curve> curve)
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

PillButton::Look PillButton::shownLook() const
{
    const qreal t = blend_->value();
    if (t >= 1 || !from_.fill.isValid())
        return look_;
    return {mix(from_.fill, look_.fill, t), mix(from_.text, look_.text, t), mix(from_.shadow, look_.shadow, t)};
}

QPainterPath PillButton::shapeIn(const QRectF& bounds) const
{
    return radius_ < 0 ? Glass::capsule(bounds) : Glass::roundedRect(bounds, radius_);
}

void PillButton::updateShadow()
{
    const Look shown = shownLook();
    ShadowedEffect::of(this)->setShadow(Shadow{shown.shadow.isValid() ? shown.shadow : QColor(Qt::transparent),
                                     shadowRadius_, shadowOffset_},
                              [this](const QRectF& bounds) { return shapeIn(bounds); });
}

QSize PillButton::sizeHint() const
{
    QFontMetricsF fm(font_);
    const QString symbol = symbolLeads_ ? leadingSymbol_ : trailingSymbol_;
    const qreal symbolWidth = symbol.isEmpty() ? 0 : symbolBox(symbolSize_) + symbolSpacing_;
    const qreal content = contentWidth_ >= 0 ? contentWidth_ : fm.horizontalAdvance(text()) + symbolWidth;
    const qreal height = std::max(fm.height(), symbol.isEmpty() ? 0.0 : symbolBox(symbolSize_));
    return {int(std::ceil(content + 2 * padH_)), int(std::ceil(height + 2 * padV_))};
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look shown = shownLook();
    const QRectF bounds(rect());
    if (shown.fill.isValid())
        p.fillPath(shapeIn(bounds), shown.fill);
    QFontMetricsF fm(font_);
    const QString symbol = symbolLeads_ ? leadingSymbol_ : trailingSymbol_;
    const qreal box = symbol.isEmpty() ? 0 : symbolBox(symbolSize_);
    const qreal textWidth = fm.horizontalAdvance(text());
    const qreal total = textWidth + (symbol.isEmpty() ? 0 : box + symbolSpacing_);
    qreal x = (bounds.width() - total) / 2;
    const qreal cy = bounds.height() / 2;
    if (!symbol.isEmpty() && symbolLeads_) {
        drawSymbol(p, symbol, QPointF(x + box / 2, cy), symbolSize_, shown.text, symbolWeight_);
        x += box + symbolSpacing_;
    }
    p.setFont(font_);
    p.setPen(shown.text);
    p.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth;
    if (!symbol.isEmpty() && !symbolLeads_)
        drawSymbol(p, symbol, QPointF(x + symbolSpacing_ + box / 2, cy), symbolSize_, shown.text,
                   symbolWeight_);
}

PillButton* accentButton(const QString& text, const QFont& font, qreal radius, QPointF shadowOffset,
                         QWidget* parent)
{
    auto* button = new PillButton(text, font, parent);
    button->setShadowGeometry(radius, shadowOffset);
    button->setLook({Color::zeredAccent(), Color::zeredTextPrimary(),
                     Color::withOpacity(Color::zeredAccent(), 0.5)});
    return button;
}

QWidget* pageHeader(const QString& caption, const QString& title, const QString& subtitle,
                    QMargins padding, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("pageHeader"));
    auto* layout = vbox(header, 10);
    layout->setContentsMargins(padding);
    layout->addWidget(new TextView(caption, sans(10, QFont::DemiBold, 2), Color::zeredPink(), header));
    layout->addWidget(new TextView(title, black(30, -0.6), Color::obInk(), header));
    layout->addWidget(new TextView(subtitle, sans(14), Color::obTextSecondary(), header));
    return header;
}

} // namespace zered::ob
