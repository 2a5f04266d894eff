#include "promptbar/KeyablePanel.h"

#include "platform/x11/ActiveWindow.h"
#include "platform/x11/WindowHints.h"

#include <QEvent>
#include <QPainter>
#include <QWindow>

namespace zered {

KeyablePanel::KeyablePanel(ActiveWindow* activeWindow, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus),
      activeWindow_(activeWindow)
{
    setObjectName(QStringLiteral("FloatingPanel"));
    setWindowTitle(QStringLiteral("Zered prompt bar"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setGeometry(0, 0, 250, 100);
}

KeyablePanel::~KeyablePanel() = default;

void KeyablePanel::setFrame(const QRect& frame, bool, bool)
{
    if (!allowsExternalFrameChanges_)
        return;
    setGeometry(frame);
    // A hidden window gets its resize event only when shown: place the content now.
    placeContent();
}

void KeyablePanel::setContentView(QWidget* content)
{
    if (content_)
        content_->removeEventFilter(this);
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->installEventFilter(this);
        content_->show();
        placeContent();
    }
}

void KeyablePanel::placeContent()
{
    if (!content_)
        return;
    const QSize hint = content_->sizeHint().isValid() ? content_->sizeHint() : content_->size();
    const QRect target((width() - hint.width()) / 2, height() - hint.height(), hint.width(),
                       hint.height());
    if (content_->geometry() != target)
        content_->setGeometry(target);
    updateInputShape();
}

void KeyablePanel::updateInputShape()
{
    QRegion region;
    if (content_) {
        // Each visible direct child of the content is one glass piece (toast, cards, bar).
        for (QObject* child : content_->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && w->isVisibleTo(content_) && !w->isWindow())
                region += w->geometry().translated(content_->pos());
        }
    }
    if (region.isEmpty())
        region = QRegion(rect());
    if (region == lastInputRegion_)
        return;
    lastInputRegion_ = region;
    if (testAttribute(Qt::WA_WState_Created))
        WindowHints::setInputRegion(this, region);
}

void KeyablePanel::rememberActiveWindow()
{
    if (!activeWindow_ || isVisible())
        return;
    const quint64 active = activeWindow_->current();
    // Our own panel (or a child of it) never counts as the window to return to.
    if (active != 0 && testAttribute(Qt::WA_WState_Created) && active == quint64(winId()))
        return;
    windowActiveBeforeShow_ = active;
}

void KeyablePanel::setAcceptsFocus(bool accepts)
{
    // Through the QWindow: QWidget::setWindowFlag would re-create (and hide) a shown window.
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
    else
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void KeyablePanel::orderOut()
{
    hide();
    setAcceptsFocus(false);
}

void KeyablePanel::orderFront()
{
    rememberActiveWindow();
    if (!hintsApplied_) {
        winId(); // the hints go on the native window before it is first mapped
        WindowHints::applyFloatingPanelHints(this);
        hintsApplied_ = true;
    }
    show();
    raise();
    lastInputRegion_ = QRegion();
    updateInputShape();
}

void KeyablePanel::makeKeyAndOrderFront()
{
    orderFront();
    setAcceptsFocus(true);
    activateWindow();
}

void KeyablePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
    Q_EMIT didResize();
}

void KeyablePanel::paintEvent(QPaintEvent*)
{
    // Fully transparent: only the content paints.
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
}

bool KeyablePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Move:
            // After the content's own layout pass, so its children's geometry is final.
            QMetaObject::invokeMethod(this, &KeyablePanel::placeContent, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zered
