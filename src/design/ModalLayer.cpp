#include "design/ModalLayer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace zered {

ModalLayer::ModalLayer(QWidget* host) : QWidget(host), card_(new QWidget(this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ModalLayer::dismissRequested);
    if (host) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    raise();
}

void ModalLayer::setBackdropColor(const QColor& color)
{
    backdrop_ = color;
    update();
}

void ModalLayer::setCardSize(QSizeF size)
{
    fractional_ = false;
    cardSize_ = size;
    placeCard();
}

void ModalLayer::setCardFraction(qreal width, qreal height)
{
    fractional_ = true;
    cardSize_ = QSizeF(width, height);
    placeCard();
}

void ModalLayer::setCardStyle(const QColor& fill, qreal cornerRadius, const QColor& border,
                              qreal borderWidth, const Shadow& shadow)
{
    fill_ = fill;
    radius_ = cornerRadius;
    border_ = border;
    borderWidth_ = borderWidth;
    shadow_ = shadow;
    update();
}

QRect ModalLayer::cardGeometry() const
{
    QSizeF size = fractional_ ? QSizeF(width() * cardSize_.width(), height() * cardSize_.height())
                              : cardSize_;
    // A host smaller than the card keeps the whole card in view, its corners clear of the
    // edges; the card's content scrolls into what is left.
    if (!fractional_)
        size = size.boundedTo(QSizeF(std::max(0, width() - 2 * kEdgeRoom),
                                     std::max(0, height() - 2 * kEdgeRoom)));
    const int w = int(std::lround(size.width()));
    const int h = int(std::lround(size.height()));
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void ModalLayer::placeCard()
{
    card_->setGeometry(cardGeometry());
    update();
}

void ModalLayer::resizeEvent(QResizeEvent*)
{
    placeCard();
}

void ModalLayer::showEvent(QShowEvent*)
{
    raise();
    // Keys go to the layer (Escape) rather than to whatever had focus underneath.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

bool ModalLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ModalLayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), backdrop_);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Glass::roundedRect(QRectF(cardGeometry()), radius_);
    Glass::paintShadow(p, shape, shadow_);
    p.fillPath(shape, fill_);
    if (border_.alpha() > 0)
        Glass::paintInnerBorder(p, shape, border_, borderWidth_);
}

void ModalLayer::keyPressEvent(QKeyEvent* event)
{
    // Escape that a field inside did not use (the shortcut takes it when the window is active).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Q_EMIT dismissRequested();
        return;
    }
    // Nothing under the layer receives the keys it does not use.
    event->accept();
}

void ModalLayer::mousePressEvent(QMouseEvent* event)
{
    pressedOnBackdrop_ = event->button() == Qt::LeftButton
                         && !cardGeometry().contains(event->position().toPoint());
    event->accept();
}

void ModalLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool wasOnBackdrop = pressedOnBackdrop_;
    pressedOnBackdrop_ = false;
    if (wasOnBackdrop && event->button() == Qt::LeftButton
        && !cardGeometry().contains(event->position().toPoint()))
        Q_EMIT dismissRequested();
}

} // namespace zered
