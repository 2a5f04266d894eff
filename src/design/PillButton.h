#pragma once

#include "design/Shadow.h"
#include "design/Symbols.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>

namespace zered {

struct Curve;
class Tween;

// A plain button drawn as a filled shape (a capsule or a rounded rectangle) holding a mark (an
// emoji or a symbol, before or after it) and a text, with an optional inner border and a shadow.
// Its owner sets the whole look for each state; it keeps none of its own, and can blend the
// colours of one look into the next. Chips, pills, filter pills and the onboarding's continue
// actions are made of it.
// Its text is a button text: user text goes in through ButtonText::escaped and shows as written.
class PillButton : public QAbstractButton, public ShadowCaster
{
    Q_OBJECT
public:
    explicit PillButton(QWidget* parent = nullptr);
    ~PillButton() override;

    struct Look
    {
        QString emoji;  // drawn in the system font at emojiSize, or
        QString symbol; // a symbol at symbolSize in symbolColor
        qreal emojiSize = 13;
        qreal symbolSize = 11;
        QColor symbolColor = Qt::black;
        Symbols::Weight symbolWeight = Symbols::Weight::regular;
        bool markTrails = false; // the mark after the text rather than before it
        QFont font;
        QColor textColor = Qt::black;
        QMargins padding{14, 8, 14, 8};
        int spacing = 6;
        qreal contentWidth = -1; // >= 0: the room of mark and text, whatever they need
        // Text alone gets one pixel less than its advance, which the last glyph's side bearing
        // absorbs; off: the whole advance.
        bool tightTextOnly = true;
        qreal cornerRadius = -1; // < 0: a capsule
        QColor fill = Qt::white;
        QColor border = Qt::transparent;
        qreal borderWidth = 1;
        Shadow shadow;
    };
    // The look of a secondary action on a light card: the text in the system face, demibold, on a
    // faint grey capsule.
    static Look quiet(int pointSize, QMargins padding);
    void setLook(const Look& look);
    // The colours (fill, border, text, symbol, shadow) move from those shown now to the look's
    // over the curve; the rest of the look applies at once.
    void blendToLook(const Look& look, const Curve& curve);
    // The look shown, or the one a blend is heading to.
    const Look& look() const { return look_; }
    // A new text; the accessible name follows it unless the owner gave one of its own.
    void setLabel(const QString& text);

    // The button paints its own shadow (through its ShadowedEffect) instead of leaving it to the
    // ShadowHost above it: for screens whose pieces have no shadow-painting parent.
    void setPaintsOwnShadow(bool own);
    // The second press of a double click does nothing, here or on whatever took this button's
    // place after the first.
    void setSingleClicksOnly(bool single) { singleClicksOnly_ = single; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QSizeF markSize() const;
    QPainterPath outlineIn(const QRectF& bounds) const;
    Look shownLook() const;
    void followName();
    void updateOwnShadow();

    Look look_;
    Look from_;
    Tween* blend_ = nullptr; // made on the first blend
    bool paintsOwnShadow_ = false;
    bool singleClicksOnly_ = false;
    // The accessible name this button gave itself from its text (not one its owner set).
    QString shownName_;
};

} // namespace zered
