#include "design/GlassButton.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "design/Tween.h"

#include <QPainter>

#include <algorithm>

namespace zered {

GlassButton::GlassButton(const QString& symbol, QSize size, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , size_(size)
    , tint_(Color::zeredSmoke())
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    // A Tab stop (Space and Return press it), never taken by a click: the bar's field keeps
    // the keyboard while the pointer works the buttons.
    setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(this, -1);
    setAttribute(Qt::WA_Hover);
}

void GlassButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void GlassButton::setSymbolStyle(qreal pointSize, const QColor& color)
{
    if (color != symbolColor_)
        blendFromCurrent();
    symbolSize_ = pointSize;
    symbolColor_ = color;
    update();
}

void GlassButton::setTint(const QColor& tint)
{
    if (tint != tint_)
        blendFromCurrent();
    tint_ = tint;
    update();
}

void GlassButton::blendFromCurrent()
{
    const std::optional<Spring> spring = Transition::springFor(this, Motion::currentAnimation());
    if (!spring || !isVisible()) {
        if (blend_)
            blend_->setNow(1);
        return;
    }
    // Start from what is on screen now, also when a previous blend is halfway.
    fromTint_ = shownTint();
    // Halfway through a cross-fade, the nearer colouring stands for what is shown.
    fromSymbolColor_ = blendProgress() < 0.5 ? fromSymbolColor_ : symbolColor_;
    if (!blend_) {
        blend_ = new Tween(1, this);
        connect(blend_, &Tween::changed, this, qOverload<>(&QWidget::update));
    }
    blend_->setNow(0);
    blend_->animateTo(1, Curve::springy(*spring));
}

qreal GlassButton::blendProgress() const
{
    if (!blend_ || !blend_->isRunning())
        return 1.0;
    return std::clamp(blend_->value(), 0.0, 1.0);
}

QColor GlassButton::shownTint() const
{
    // The spring overshoots a little; colours stop at their ends.
    return Color::mix(fromTint_, tint_, blendProgress());
}

void GlassButton::setSymbolRotation(qreal degrees)
{
    rotation_ = degrees;
    update();
}

void GlassButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect());
    const QPainterPath path = Glass::capsule(r);
    Glass::paintFill(p, path, shownTint());
    Glass::paintInnerBorder(p, path, Color::white(0.12));
    if (isDown())
        Glass::fillOutline(p, path, Color::white(0.06));
    p.translate(r.center());
    p.rotate(rotation_);
    // The control row's symbols are bold, as the bar draws them.
    const qreal box = Symbols::boxSize(symbolSize_);
    const QPointF corner(-box / 2.0, -box / 2.0);
    const qreal t = blendProgress();
    if (t < 1.0 && fromSymbolColor_ != symbolColor_) {
        // Cross-fade the two colourings: both stay in the symbol cache, no render per frame.
        p.setOpacity(1.0 - t);
        p.drawPixmap(corner, Symbols::glyph(symbol_, fromSymbolColor_, symbolSize_,
                                            Symbols::Weight::bold, devicePixelRatioF()));
        p.setOpacity(t);
    }
    p.drawPixmap(corner, Symbols::glyph(symbol_, symbolColor_, symbolSize_, Symbols::Weight::bold,
                                        devicePixelRatioF()));
}

void GlassButton::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    Q_EMIT hovered(true);
}

void GlassButton::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    Q_EMIT hovered(false);
}

bool GlassButton::hitButton(const QPoint& pos) const
{
    return Glass::capsule(QRectF(rect())).contains(QPointF(pos));
}

} // namespace zered
