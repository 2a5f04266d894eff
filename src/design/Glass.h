#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <functional>

class QPainter;
class QVariantAnimation;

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

// Paints the shadows of every ShadowCaster inside its widget, behind the widget's children,
// following pieces that move, fade or scale. In a translucent window without a compositing
// manager nothing is painted: the window is opaque there and cannot show a soft shadow.
class ShadowHost : public QObject
{
    Q_OBJECT
public:
    explicit ShadowHost(QWidget* host);
    // Where a widget that floats outside its own parent's rectangle (a tooltip, a popover) lives:
    // the nearest ancestor that paints shadows, else the top widget under the window.
    static QWidget* floatingHostFor(QWidget* floating);
    // Called first in the host's paintEvent.
    void paint(QPainter& painter) const;
    // Every shadow that would be painted now, in the host's coordinates (tests).
    QList<QPair<QPainterPath, Shadow>> shadows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    QWidget* host_;
};

// The platform's glass material, drawn our way: a dark translucent base with the tint over it
// and a 1 px inner border. Without a compositing manager a translucent window shows black
// behind the fill, so the same shape is then painted opaque.
namespace Glass {

// Whether translucent windows really blend with what lies behind them (a compositing manager
// owns _NET_WM_CM_S0 on X11). Checked at most once a second; tests can force the answer.
bool isTranslucent();
void setTranslucentOverride(int value); // -1 automatic, 0 opaque, 1 translucent
// Whether what is painted in this widget blends with what lies behind it: always inside an
// opaque window (the main window draws its own backdrop), only with a compositor inside a
// translucent one (the floating panel). A painter on an image follows the compositor.
bool blends(const QWidget* widget);
bool blends(const QPainter& painter);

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
// The blurred shadow of a shape; cached per size so repaints cost one image draw. Shown where
// what the painter draws on blends.
void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow);
// Starts blurring the mask of a shadow of `shape` (at any position) and `radius` on a worker, so
// that its first paint does not: for a large shadow in a screen's first frame.
void prepareShadow(const QPainterPath& shape, qreal radius);
// The same, tinted there as well: for one large shadow whose first paints fall in a screen's
// first frames (a sheet's card), kept in that colour from its first paint.
void prepareShadow(const QPainterPath& shape, const Shadow& shadow);
// Lets go of what is kept for the shadows of `shape` (at any position) and `radius`, in every
// colour: for a screen's own large shadow once the screen is gone for good.
void releaseShadow(const QPainterPath& shape, qreal radius);
// The same, shown where `onto` blends: for a painter that draws a widget's picture off the
// widget (a graphics effect's buffer), whose device says nothing of the widget's window.
void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow,
                 const QWidget* onto);

// The ultra-thin material in its light appearance, as the main window's floating controls wear
// it whatever the desktop theme: a light frosting over what lies behind inside the same window.
void paintLightMaterial(QPainter& painter, const QPainterPath& shape);
// The same material over what `backdrop` (a widget lower in the same window) shows under
// `piece`, blurred as frosted glass blurs it. Without a backdrop, the material alone.
void paintFrostedGlass(QPainter& painter, const QWidget* piece, QWidget* backdrop,
                       const QPainterPath& shape);

// Shadow, fill and border in one call: what every glass piece paints.
void paint(QPainter& painter, const QPainterPath& shape, const QColor& tint, const QColor& border,
           const Shadow& shadow = {});

} // namespace Glass

// A rounded glass panel whose shape is its whole rectangle; its shadow, if any, is painted by
// the ShadowHost above it.
class GlassPanel : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    explicit GlassPanel(QWidget* parent = nullptr);

    void setCornerRadius(qreal radius); // < 0: a capsule (half the height)
    void setTint(const QColor& tint);   // transparent: no glass, only the solid fill below
    void setSolidFill(const QColor& fill);
    void setBorder(const QColor& color, qreal width = 1.0);
    void setShadow(const Shadow& shadow);
    // Scale of the painted shape about its centre (a hovered card grows a little).
    void setShapeScale(qreal scale);

    QRectF shapeRect() const;
    QPainterPath shape() const;
    QPainterPath shadowShape() const override { return shape(); }
    Shadow castShadow() const override { return shadow_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal radius_ = 16;
    QColor tint_;
    QColor solid_ = Qt::transparent;
    QColor border_ = Qt::transparent;
    qreal borderWidth_ = 1;
    Shadow shadow_;
    qreal scale_ = 1.0;
};

// A round or capsule-shaped glass button with a symbol (the bar's mic, keyboard and reset
// buttons). It reports pointer entry and exit so its owner can show a tooltip.
class GlassButton : public QAbstractButton
{
    Q_OBJECT
public:
    GlassButton(const QString& symbol, QSize size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    void setSymbolStyle(qreal pointSize, const QColor& color);
    void setTint(const QColor& tint);
    QColor tint() const { return tint_; }
    // Rotation of the symbol about its centre, in degrees.
    void setSymbolRotation(qreal degrees);
    qreal symbolRotation() const { return rotation_; }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

Q_SIGNALS:
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Inside an animated transaction a new tint or symbol colour blends in with its spring.
    void blendFromCurrent();
    qreal blendProgress() const;
    QColor shownTint() const;

    QString symbol_;
    QSize size_;
    qreal symbolSize_ = 20;
    QColor symbolColor_ = Qt::white;
    QColor tint_;
    qreal rotation_ = 0;
    QColor fromTint_;
    QColor fromSymbolColor_;
    QVariantAnimation* blend_ = nullptr;
};

// A plain button (no bezel) whose background is drawn by a callback and whose content, if any,
// is a layout of labels: menu rows, chips, the send and expand buttons. Reports hover.
class PaintedButton : public QAbstractButton
{
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&, bool hovered, bool pressed)>;
    explicit PaintedButton(QWidget* parent = nullptr);

    void setPainter(Painter painter);
    void setFixedHint(QSize size);
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    Painter painter_;
    QSize hint_;
    bool hovered_ = false;
};

} // namespace zered
