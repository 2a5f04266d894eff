#pragma once

// The small pieces every onboarding page is made of: its fonts, a text view that wraps, cuts or
// shrinks as the pages ask, timed values that drive hovers, entrances and repeating pulses, an
// effect that paints a widget with an opacity, an offset, a scale and a soft shadow outside its
// own rectangle, and the capsule button of the continue actions.

#include "design/Entrance.h"
#include "design/Glass.h"
#include "design/LeavingPicture.h"
#include "design/ShadowedEffect.h"
#include "design/Tween.h"
#include "design/WhenShown.h"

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
