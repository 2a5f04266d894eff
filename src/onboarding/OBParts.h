#pragma once

// The small pieces every onboarding page is made of: its fonts, a text view that wraps, cuts or
// shrinks as the pages ask, timed values that drive hovers, entrances and repeating pulses, an
// effect that paints a widget with an opacity, an offset, a scale and a soft shadow outside its
// own rectangle, and the capsule button of the continue actions.

#include "design/Glass.h"
#include "design/Motion.h"

#include <QAbstractButton>
#include <QFont>
#include <QGraphicsEffect>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QBoxLayout;

namespace zered::ob {

// ---- fonts -----------------------------------------------------------------------------------

// "HelveticaNowDisplay-Black" and "HelveticaNowDisplay-Bold", by name.
QFont black(qreal size, qreal tracking = 0);
QFont bold(qreal size, qreal tracking = 0);
// "Instrument Sans" with a weight.
QFont sans(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
QFont system(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);
// The system font at a size with the colour emoji face first, so "⚡️" draws in colour rather than
// as the text glyph of the first font that has the character.
QFont emoji(qreal size);

// A symbol of the design at a point size, centred on `center`. Semibold and heavier draw the
// bold icons where the set has them.
void drawSymbol(QPainter& painter, const QString& name, const QPointF& center, qreal pointSize,
                const QColor& color, QFont::Weight weight = QFont::Normal);
// The side of the square a symbol of that point size takes.
qreal symbolBox(qreal pointSize);

// The colour a fraction t of the way from a to b, alpha included (an invalid colour counts as
// transparent).
QColor mix(const QColor& a, const QColor& b, qreal t);

// ---- motion ----------------------------------------------------------------------------------

// How a value moves to its target: linearly, eased or with a spring, after a delay (seconds).
struct Curve
{
    enum class Kind { Linear, EaseOut, EaseInOut, Spring };
    Kind kind = Kind::EaseOut;
    double duration = 0.2;
    Spring spring;
    double delay = 0;

    static Curve linear(double duration, double delay = 0) { return {Kind::Linear, duration, {}, delay}; }
    static Curve easeOut(double duration, double delay = 0) { return {Kind::EaseOut, duration, {}, delay}; }
    static Curve easeInOut(double duration, double delay = 0)
    {
        return {Kind::EaseInOut, duration, {}, delay};
    }
    static Curve springy(double response, double damping, double delay = 0)
    {
        return {Kind::Spring, 0, {response, damping}, delay};
    }

    int durationMs() const;
    // The eased fraction at a progress from 0 to 1 (a spring may overshoot).
    double at(double progress) const;
};

// A number that moves to its targets over time and hands every intermediate value to `apply`.
// A new target while it moves starts from the value shown now, so nothing jumps. With motion
// off (tests) every change applies at once and loops rest at their end value.
class Tween : public QObject
{
    Q_OBJECT
public:
    Tween(qreal initial, std::function<void(qreal)> apply, QObject* parent);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    bool isRunning() const;

    void setNow(qreal value);
    void animateTo(qreal target, const Curve& curve);
    // Runs from `from` to `to` for ever, back and forth when `autoreverse`, each leg with the
    // curve's duration, after the curve's delay.
    void loop(qreal from, qreal to, const Curve& curve, bool autoreverse);

    static void setMotionEnabled(bool enabled);
    static bool motionEnabled();

Q_SIGNALS:
    void finished();

private:
    void step(qreal progress);
    void start();

    std::function<void(qreal)> apply_;
    qreal value_;
    qreal from_ = 0;
    qreal target_;
    Curve curve_;
    bool looping_ = false;
    bool autoreverse_ = false;
    QVariantAnimation animation_;
    QTimer delay_;
};

// A transition effect that also paints, behind its widget, the soft shadow of a shape; the shadow
// reaches outside the widget's rectangle (into its parent), so it takes no room in any layout.
// The shadow shows wherever the widget's window can show one, as every shadow of the design.
class Effect : public TransitionEffect
{
    Q_OBJECT
public:
    using ShapeFor = std::function<QPainterPath(const QRectF& bounds)>;
    // Owned by and drawn for `widget`.
    explicit Effect(QWidget* widget);

    void setOpacity(qreal value) { setState(value, offset(), scale()); }
    void setOffset(QPointF value) { setState(opacity(), value, scale()); }
    void setScale(qreal value) { setState(opacity(), offset(), value); }
    void setShadow(const Shadow& shadow, ShapeFor shape);
    const Shadow& shadow() const { return shadow_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> widget_;
    Shadow shadow_;
    ShapeFor shape_;
};

// The Effect of a widget, created on first use.
Effect* effectOf(QWidget* widget);

// An entrance: the widget starts transparent, moved down by `rise` and scaled by `scale`, and
// reaches its place with the curve when run() is called. The effect goes when it has arrived
// (a widget at rest is drawn directly) unless it also carries a shadow.
class Entrance : public QObject
{
    Q_OBJECT
public:
    Entrance(QWidget* target, qreal rise, qreal fromOpacity = 0, qreal fromScale = 1);
    void run(const Curve& curve);
    bool hasRun() const { return ran_; }
    bool isRunning() const { return tween_->isRunning(); }

Q_SIGNALS:
    void arrived();

private:
    void apply(qreal progress);

    QPointer<QWidget> target_;
    qreal rise_;
    qreal fromOpacity_;
    qreal fromScale_;
    Tween* tween_;
    bool ran_ = false;
};

// Shows a widget that enters (fading in while it rises by `rise`) or hides one after it has faded
// out, with the curve; without a curve the change applies at once.
void setShown(QWidget* widget, bool shown, qreal rise, std::optional<Curve> curve);

// What is left of a view that goes: its last picture, moving and fading away above what takes
// its place, transparent to the pointer.
class LeavingPicture : public QWidget
{
    Q_OBJECT
public:
    LeavingPicture(const QPixmap& picture, QWidget* parent);
    void setState(qreal opacity, QPointF offset);
    QPointF offset() const { return offset_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap picture_;
    qreal opacity_ = 1;
    QPointF offset_;
};

// Runs `action` the first time `widget` is shown.
void onFirstShow(QWidget* widget, std::function<void()> action);
// Runs `shown` each time `widget` is shown (now, when it shows already) and `hidden` each time
// it is hidden: motion that repeats for ever runs only while it can be seen.
void whileShown(QWidget* widget, std::function<void()> shown, std::function<void()> hidden);

// ---- text ------------------------------------------------------------------------------------

// Text in one font and colour. Lines break at "\n" and, with wrapping on, wherever the width
// asks; with a line limit the last shown line ends in an ellipsis; an unwrapped text too wide
// for its room shrinks down to its minimum scale and is then cut with an ellipsis.
class Text : public QWidget
{
    Q_OBJECT
public:
    Text(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QFont textFont() const { return font_; }
    void setTextFont(const QFont& font);
    void setAlignment(Qt::Alignment alignment);
    void setWrap(bool wrap);
    void setMaxLines(int lines);
    void setMinimumScale(qreal scale);
    // A line struck through the text in this colour.
    void setStrike(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;
    // The lines the text takes at a width (after the line limit).
    int lineCount(int width) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Laid
    {
        QStringList lines;
        QFont font;
    };
    Laid layoutFor(int width) const;
    int lineHeight(const QFont& font) const;
    void changed();

    QString text_;
    QFont font_;
    QColor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool wrap_ = true;
    int maxLines_ = 0;
    qreal minimumScale_ = 1;
    QColor strike_;
};

// Two texts across each other: the old one fades out while the new one fades in.
class FadingText : public QWidget
{
    Q_OBJECT
public:
    FadingText(const QFont& font, const QColor& color, QWidget* parent = nullptr);
    QString text() const { return text_; }
    // With a curve the change cross-fades; without, it is immediate.
    void setText(const QString& text, std::optional<Curve> curve = std::nullopt);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The top of the first line's letters, for aligning beside another text's baseline.
    int ascent() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font_;
    QColor color_;
    QString text_;
    QString previous_;
    Tween* fade_;
};

// A widget painted by a callback (tiles, marks, small drawings), transparent to the pointer.
class Painted : public QWidget
{
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    explicit Painted(Paint paint, QWidget* parent = nullptr);
    Painted(QSize fixedSize, Paint paint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Paint paint_;
};

// An image of the resources (":/images/<name>.png") fitted into a square with its aspect ratio
// kept, clipped to a rounded rectangle when a radius is given. A missing image shows nothing.
class Picture : public QWidget
{
    Q_OBJECT
public:
    Picture(const QString& imageName, qreal side, qreal cornerRadius = 0, QWidget* parent = nullptr);
    static QPixmap image(const QString& imageName);
    // Paints an image fitted into `target`, clipped to a rounded rectangle of `radius`.
    static void paintFitted(QPainter& painter, const QPixmap& image, const QRectF& target, qreal radius);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap image_;
    qreal side_;
    qreal radius_;
};

// An emoji in colour at a size, and drawn a fraction of the way to grey (the hovered branch
// card's half-grey emoji).
class Emoji : public QWidget
{
    Q_OBJECT
public:
    Emoji(const QString& emoji, qreal size, QWidget* parent = nullptr);
    QString emoji() const { return emoji_; }
    void setGreyscale(qreal amount);
    qreal greyscale() const { return grey_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render(qreal dpr);

    QString emoji_;
    qreal size_;
    qreal grey_ = 0;
    qreal renderedDpr_ = 0;
    QImage colour_;
    QImage grey_image_;
};

// ---- buttons ---------------------------------------------------------------------------------

// A button that knows whether the pointer is over it; subclasses paint it. The plain style of
// the design: no bezel, no pressed highlight. It answers single clicks: the second press of a
// double click does nothing, here or on whatever took this button's place after the first.
class HoverButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HoverButton(QWidget* parent = nullptr);
    bool isHovered() const { return hovered_; }

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void setHovered(bool hovered);

private:
    bool hovered_ = false;
};

// The capsule of the continue actions: a text with an optional symbol after it, on a fill, with
// a soft shadow under it. Its look (fill, text colour, shadow colour) may blend to another.
class PillButton : public HoverButton
{
    Q_OBJECT
public:
    struct Look
    {
        QColor fill;
        QColor text;
        QColor shadow;
    };
    PillButton(const QString& text, const QFont& font, QWidget* parent = nullptr);
    ~PillButton() override;

    void setTrailingSymbol(const QString& symbol, qreal pointSize, QFont::Weight weight, qreal spacing);
    void setLeadingSymbol(const QString& symbol, qreal pointSize, QFont::Weight weight, qreal spacing);
    void setPadding(qreal horizontal, qreal vertical);
    // A fixed width for the content (the padding comes on top of it).
    void setContentWidth(qreal width);
    // Corner radius of the shape; a capsule when negative.
    void setCornerRadius(qreal radius);
    void setShadowGeometry(qreal radius, QPointF offset);
    void setLook(const Look& look, std::optional<Curve> curve = std::nullopt);
    const Look& look() const { return look_; }
    void setLabel(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look shownLook() const;
    void updateShadow();
    QPainterPath shapeIn(const QRectF& bounds) const;

    QFont font_;
    QString leadingSymbol_;
    QString trailingSymbol_;
    qreal symbolSize_ = 0;
    QFont::Weight symbolWeight_ = QFont::Normal;
    qreal symbolSpacing_ = 0;
    bool symbolLeads_ = false;
    qreal padH_ = 28;
    qreal padV_ = 13;
    qreal contentWidth_ = -1;
    qreal radius_ = -1;
    qreal shadowRadius_ = 14;
    QPointF shadowOffset_{0, 5};
    Look look_;
    Look from_;
    Tween* blend_;
};

// The accent continue capsule: black text on the accent colour with the accent shadow at 50 %.
PillButton* accentButton(const QString& text, const QFont& font, qreal radius, QPointF shadowOffset,
                         QWidget* parent = nullptr);

// ---- layout ----------------------------------------------------------------------------------

// Slim vertical scroll indicators without arrows on a scroll view.
void styleScrollBars(QAbstractScrollArea* area);

// A box layout without margins or spacing.
QBoxLayout* vbox(QWidget* parent, int spacing = 0);
QBoxLayout* hbox(QWidget* parent, int spacing = 0);

// The header of the question pages: the pink step caption, the large title and the subtitle, 10
// points apart, inside the given padding.
QWidget* pageHeader(const QString& caption, const QString& title, const QString& subtitle,
                    QMargins padding, QWidget* parent);

// A widget that fills itself with one colour (the white page content, the grey panels).
class Surface : public QWidget
{
    Q_OBJECT
public:
    explicit Surface(const QColor& fill, QWidget* parent = nullptr);
    void setFill(const QColor& fill);
    // A vertical hairline along the trailing edge.
    void setTrailingLine(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor fill_;
    QColor trailingLine_;
};

} // namespace zered::ob
