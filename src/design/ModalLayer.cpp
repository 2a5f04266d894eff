#include "design/ModalLayer.h"

#include "design/Compositor.h"
#include "design/ControlFeedback.h"
#include "design/FocusTrap.h"
#include "design/Glass.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace zered {

namespace {
const char* const kCoverArea = "zeredModalCoverArea";

QWidget* coverAreaFor(QWidget* host)
{
    for (QWidget* w = host; w && !w->isWindow(); w = w->parentWidget())
        if (w->property(kCoverArea).toBool())
            return w;
    return host;
}
} // namespace

void ModalLayer::markCoverArea(QWidget* area)
{
    area->setProperty(kCoverArea, true);
}

ModalLayer::ModalLayer(QWidget* host)
    : QWidget(coverAreaFor(host))
    , host_(host)
    , card_(new QWidget(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // The layer takes the keys while it is up, but it is no control of its own: no ring.
    ControlFeedback::setOwnFocusLook(this);
    new FocusTrap(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // The shortcut also hears Escape pressed in a popup opened from the card (a menu): that
        // closes the popup alone, as Escape does anywhere else.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        Q_EMIT dismissRequested();
    });
    if (QWidget* area = parentWidget()) {
        area->installEventFilter(this);
        setGeometry(area->rect());
    }
    if (host && host != parentWidget()) {
        // Not the host's child: it follows the host's place, and goes with the host.
        host->installEventFilter(this);
        connect(host, &QObject::destroyed, this, [this] { delete this; });
    }
    raise();
}

QRect ModalLayer::hostRect() const
{
    if (!host_ || host_ == parentWidget())
        return rect();
    return QRect(host_->mapTo(parentWidget(), QPoint()) - pos(), host_->size());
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
    sized_ = true;
    placeCard();
    prepareShadow();
}

void ModalLayer::setCardFraction(qreal width, qreal height)
{
    fractional_ = true;
    cardSize_ = QSizeF(width, height);
    sized_ = true;
    placeCard();
    prepareShadow();
}

void ModalLayer::prepareShadow()
{
    // A card as large as a window has a wide shadow: it is blurred and tinted on a worker while
    // the card's content is built, rather than in the layer's first paint. Only once both its size
    // and its look are given, so that no shadow of a size never shown is made.
    if (sized_ && !shadow_.isNull() && Glass::blends(this))
        Glass::prepareShadow(Glass::roundedRect(QRectF(cardGeometry()), radius_), shadow_);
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
    prepareShadow();
}

QRect ModalLayer::cardGeometry() const
{
    const QRect area = hostRect();
    QSizeF size = fractional_
                      ? QSizeF(area.width() * cardSize_.width(), area.height() * cardSize_.height())
                      : cardSize_;
    // A host smaller than the card keeps the whole card in view, its corners clear of the
    // edges; the card's content scrolls into what is left.
    if (!fractional_)
        size = size.boundedTo(QSizeF(std::max(0, area.width() - 2 * kEdgeRoom),
                                     std::max(0, area.height() - 2 * kEdgeRoom)));
    const int w = int(std::lround(size.width()));
    const int h = int(std::lround(size.height()));
    return QRect(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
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
}

bool ModalLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == host_ && host_ != parentWidget()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            placeCard();
            break;
        case QEvent::Hide:
            // Only the host's own hiding (a page leaving), not its window's.
            if (host_->isHidden() && !isHidden()) {
                hiddenWithHost_ = true;
                hide();
            }
            break;
        case QEvent::Show:
            if (hiddenWithHost_) {
                hiddenWithHost_ = false;
                show();
            }
            break;
        default:
            break;
        }
    }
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
    pressedOnBackdrop_ =
        event->button() == Qt::LeftButton && !cardGeometry().contains(event->position().toPoint());
    event->accept();
}

void ModalLayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is not one of its own: the first may have brought the
    // layer up (a double click on whatever opens it), and it must not close it again.
    pressedOnBackdrop_ = false;
    event->accept();
}

void ModalLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool wasOnBackdrop = pressedOnBackdrop_;
    pressedOnBackdrop_ = false;
    if (wasOnBackdrop && event->button() == Qt::LeftButton &&
        !cardGeometry().contains(event->position().toPoint()))
        Q_EMIT dismissRequested();
}

} // namespace zered
