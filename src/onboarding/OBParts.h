#pragma once

// The small pieces every onboarding page is made of: its fonts, a text view that wraps, cuts or
// shrinks as the pages ask, timed values that drive hovers, entrances and repeating pulses, an
// effect that paints a widget with an opacity, an offset, a scale and a soft shadow outside its
// own rectangle, and the capsule button of the continue actions.

#include "design/BoxLayouts.h"
#include "design/EmojiView.h"
#include "design/Entrance.h"
#include "design/FadingText.h"
#include "design/Glass.h"
#include "design/HoverButton.h"
#include "design/LeavingPicture.h"
#include "design/PaintedView.h"
#include "design/PictureView.h"
#include "design/ScrollStyle.h"
#include "design/ShadowedEffect.h"
#include "design/Surface.h"
#include "design/TextView.h"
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

namespace zered::ob {

// ---- fonts -----------------------------------------------------------------------------------

// "HelveticaNowDisplay-Black" and "HelveticaNowDisplay-Bold", by name.
QFont black(qreal size, qreal tracking = 0);
QFont bold(qreal size, qreal tracking = 0);
// "Instrument Sans" with a weight.
QFont sans(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
QFont system(qreal size, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);

// A symbol of the design at a point size, centred on `center`. Semibold and heavier draw the
// bold icons where the set has them.
void drawSymbol(QPainter& painter, const QString& name, const QPointF& center, qreal pointSize,
                const QColor& color, QFont::Weight weight = QFont::Normal);
// The side of the square a symbol of that point size takes.
qreal symbolBox(qreal pointSize);

// The colour a fraction t of the way from a to b, alpha included (an invalid colour counts as
// transparent).
QColor mix(const QColor& a, const QColor& b, qreal t);

// ---- buttons ---------------------------------------------------------------------------------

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

// The header of the question pages: the pink step caption, the large title and the subtitle, 10
// points apart, inside the given padding.
QWidget* pageHeader(const QString& caption, const QString& title, const QString& subtitle,
                    QMargins padding, QWidget* parent);

} // namespace zered::ob
