#pragma once

#include "design/Glass.h"
#include "design/Symbols.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>

namespace zered {

// A plain button drawn as a filled shape (a capsule or a rounded rectangle) holding a leading
// mark (an emoji or a symbol) and a text, with an optional inner border and a shadow that the
// ShadowHost above it paints. Its owner sets the whole look for each state; it keeps none of
// its own. Chips, pills and filter pills are made of it.
// Its text is a button text: user text goes in through ButtonText::escaped and shows as written.
class PillButton : public QAbstractButton, public ShadowCaster
{
    Q_OBJECT
public:
    explicit PillButton(QWidget* parent = nullptr);

    struct Look
    {
        QString emoji;           // drawn in the system font at emojiSize, or
        QString symbol;          // a symbol at symbolSize in symbolColor
        qreal emojiSize = 13;
        qreal symbolSize = 11;
        QColor symbolColor = Qt::black;
        Symbols::Weight symbolWeight = Symbols::Weight::regular;
        QFont font;
        QColor textColor = Qt::black;
        QMargins padding{14, 8, 14, 8};
        int spacing = 6;
        qreal cornerRadius = -1; // < 0: a capsule
        QColor fill = Qt::white;
        QColor border = Qt::transparent;
        qreal borderWidth = 1;
        Shadow shadow;
    };
    void setLook(const Look& look);
    const Look& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override { return look_.shadow; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QSizeF markSize() const;
    Look look_;
    // The accessible name this button gave itself from its text (not one its owner set).
    QString shownName_;
};

} // namespace zered
