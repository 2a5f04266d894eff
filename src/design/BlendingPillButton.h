#pragma once

#include "design/HoverButton.h"
#include "design/Tween.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>

#include <optional>

namespace zered {

// A capsule (or rounded) button of a text with an optional symbol before or after it, on a fill,
// with a soft shadow under it: the onboarding's continue actions. Unlike PillButton, whose owner
// sets a whole look at once and whose shadow a ShadowHost above it paints, its look (fill, text
// colour, shadow colour) blends to another over a curve, and it carries its own shadow (drawn by
// its ShadowedEffect), so it needs no shadow-painting parent.
class BlendingPillButton : public HoverButton
{
    Q_OBJECT
public:
    struct Look
    {
        QColor fill;
        QColor text;
        QColor shadow;
    };
    BlendingPillButton(const QString& text, const QFont& font, QWidget* parent = nullptr);
    ~BlendingPillButton() override;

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

} // namespace zered
