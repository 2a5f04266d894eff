#pragma once

#include "design/Shadow.h"

#include <QColor>
#include <QSizeF>
#include <QWidget>

namespace zered {

// A modal layer inside a window: it covers its host widget whole (following its size), dims it
// with a backdrop and holds one card at the host's centre. The layer paints the card's shadow,
// fill and border; the card widget only holds the content. A click on the backdrop (pressed and
// released outside the card, never the second click of a double click) and Escape ask for
// dismissal; the owner decides what happens. Nothing under the layer receives the pointer or the
// keyboard while it is shown: Tab cycles through the card's controls (FocusTrap), and focus
// returns to where it was when the layer goes.
//
// A window whose pieces float over its pages (the main window's top bar) marks the area they
// share as a cover area: a layer whose host lies inside it covers the whole area, floating pieces
// included, while its card still sits on the host. Such a layer goes when its host goes and
// hides when its host hides.
class ModalLayer : public QWidget
{
    Q_OBJECT
public:
    // Room kept between a fixed-size card and the host's edges when the host is smaller.
    static constexpr int kEdgeRoom = 16;

    explicit ModalLayer(QWidget* host);

    static void markCoverArea(QWidget* area);
    // What the layer is about: the card sits on it (the layer may cover more).
    QWidget* host() const { return host_; }

    void setBackdropColor(const QColor& color);
    // A fixed card size (at most the host's size less the edge room), or fractions of the host's.
    void setCardSize(QSizeF size);
    void setCardFraction(qreal width, qreal height);
    void setCardStyle(const QColor& fill, qreal cornerRadius,
                      const QColor& border = Qt::transparent, qreal borderWidth = 1.0,
                      const Shadow& shadow = {});

    QWidget* card() const { return card_; }
    QRect cardGeometry() const;

Q_SIGNALS:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCard();
    void prepareShadow();
    QRect hostRect() const;

    QWidget* host_;
    QWidget* card_;
    QColor backdrop_ = QColor(0, 0, 0, 77);
    bool fractional_ = false;
    bool sized_ = false; // a card size was given
    QSizeF cardSize_{480, 620};
    QColor fill_ = Qt::white;
    qreal radius_ = 20;
    QColor border_ = Qt::transparent;
    qreal borderWidth_ = 1;
    Shadow shadow_;
    bool pressedOnBackdrop_ = false;
    bool hiddenWithHost_ = false;
};

} // namespace zered
