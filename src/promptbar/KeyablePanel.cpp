#include "promptbar/KeyablePanel.h"

#include "platform/x11/ActiveWindow.h"
#include "platform/x11/WindowHints.h"

#include <QChildEvent>
#include <QEvent>
#include <vector>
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

    // At most one shape update per 50 ms: animations repaint every frame.
    shapeTimer_.setSingleShot(true);
    shapeTimer_.setInterval(50);
    connect(&shapeTimer_, &QTimer::timeout, this, &KeyablePanel::updateInputShape);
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
        watchContentTree(content_);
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
    scheduleShapeUpdate();
}

namespace {
// The pixels the content really paints, as regions: every painted pixel takes clicks; the
// visible cut (used only without a compositor, where translucent pixels would show dark) leaves
// out faint shadows. The glass pieces are rounded and the bar reserves room for menus it is not
// showing, so their rectangles would swallow clicks meant for the window behind.
struct PaintedRegions
{
    QRegion input;
    QRegion visible;
};

QRegion regionOfRuns(std::vector<QRect>& runs)
{
    QRegion region;
    // Rows in order and runs left to right within a row: the banding setRects expects.
    if (!runs.empty())
        region.setRects(runs.data(), int(runs.size()));
    return region;
}

PaintedRegions paintedRegions(QWidget* content)
{
    if (content->size().isEmpty())
        return {};
    QImage image = content->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != content->size())
        image = image.scaled(content->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    auto runsAbove = [&image](int minimumAlpha) {
        std::vector<QRect> runs;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            int x = 0;
            while (x < image.width()) {
                while (x < image.width() && qAlpha(line[x]) < minimumAlpha)
                    ++x;
                const int start = x;
                while (x < image.width() && qAlpha(line[x]) >= minimumAlpha)
                    ++x;
                if (x > start)
                    runs.emplace_back(start, y, x - start, 1);
            }
        }
        return runs;
    };
    auto inputRuns = runsAbove(1);
    auto visibleRuns = runsAbove(40);
    return {regionOfRuns(inputRuns), regionOfRuns(visibleRuns)};
}
} // namespace

void KeyablePanel::updateInputShape()
{
    // Rendering the content sends it pending resize events, which lead back here.
    if (updatingShape_)
        return;
    updatingShape_ = true;
    PaintedRegions painted;
    if (content_ && isVisible())
        painted = paintedRegions(content_);
    updatingShape_ = false;
    QRegion region = painted.input.translated(content_ ? content_->pos() : QPoint());
    const QRegion visible = painted.visible.translated(content_ ? content_->pos() : QPoint());
    if (region.isEmpty())
        region = QRegion(rect());
    if (region == lastInputRegion_)
        return;
    lastInputRegion_ = region;
    if (testAttribute(Qt::WA_WState_Created))
        WindowHints::setInputRegion(this, region, visible.isEmpty() ? region : visible);
}

void KeyablePanel::scheduleShapeUpdate()
{
    if (!shapeTimer_.isActive())
        shapeTimer_.start();
}

void KeyablePanel::watchContentTree(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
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
    // Any piece of the content appearing, moving or going changes what the panel paints.
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watchContentTree(child);
        scheduleShapeUpdate();
        break;
    case QEvent::Paint:
        // Pieces that fade or scale in change what is painted without moving; our own
        // rendering of the content repaints it too, and must not start another round. A repaint
        // wholly inside the current shape (a blinking caret, the waveform, the thinking dots)
        // cannot grow it, so it costs no new rendering of the whole content.
        if (!updatingShape_) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->isWindow() && widget != this)
                break; // a popup of its own (the attachment menu) is not part of the shape
            const QRect area = widget ? QRect(widget->mapTo(this, QPoint()), widget->size()) : QRect();
            if (!widget || !QRegion(area).subtracted(lastInputRegion_).isEmpty())
                scheduleShapeUpdate();
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ChildRemoved:
        scheduleShapeUpdate();
        break;
    default:
        break;
    }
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
