#include "promptbar/KeyablePanel.h"

#include "design/Compositor.h"
#include "design/ZeredStrings.h"
#include "platform/x11/KeyboardHold.h"
#include "platform/x11/WindowHints.h"

#include <QBackingStore>
#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace zered {

KeyablePanel::KeyablePanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus)
    , holdLimit_(new QTimer(this))
{
    setObjectName(QStringLiteral("FloatingPanel"));
    // The title is the window's name for the window manager and scripts, which read it in
    // English; a screen reader announces the window in the user's language.
    setWindowTitle(QStringLiteral("Zered prompt bar"));
    const auto name = [this] {
        setAccessibleName(ZeredStrings::shared().isFrench()
                              ? QStringLiteral("Barre flottante de Zered")
                              : windowTitle());
    };
    name();
    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this, name);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setGeometry(0, 0, 250, 100);
    // The manager grows the window within a frame of the content's report; a window it does not
    // grow (its size cannot change by a point or less) must not keep the content from showing.
    holdLimit_->setSingleShot(true);
    holdLimit_->setInterval(200);
    connect(holdLimit_, &QTimer::timeout, this, [this] {
        paintRegardlessOf_ = content_ ? content_->size() : QSize();
        releaseHeldPaint();
    });
}

KeyablePanel::~KeyablePanel() = default;

void KeyablePanel::setFrame(const QRect& frame, bool, bool)
{
    if (!allowsExternalFrameChanges_)
        return;
    const QSize before = size();
    setGeometry(frame);
    // The content stays at the bottom centre (so does what the X server keeps of the old
    // picture): the outline moves with it until the next repaint gives the exact one.
    if (isVisible() && before != frame.size()) {
        const QPoint shift((frame.width() - before.width()) / 2, frame.height() - before.height());
        applyShape(lastInputRegion_.translated(shift), lastVisibleRegion_.translated(shift));
    }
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

bool KeyablePanel::contentFits() const
{
    if (!content_ || content_->isHidden() || content_->size() == paintRegardlessOf_)
        return true;
    return content_->width() <= width() && content_->height() <= height();
}

void KeyablePanel::releaseHeldPaint()
{
    holdLimit_->stop();
    if (!holdingPaint_)
        return;
    holdingPaint_ = false;
    // The request that was held back is still owed: Qt asks for no other until one is served.
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool KeyablePanel::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest && !settlingLayouts_) {
        // Geometry first, then paint. Layouts still pending settle now, so every piece is
        // painted where it is going to stay (the content follows its own size at once)...
        settlingLayouts_ = true;
        // A layout that changes size asks its parent's only once it has run: one pass per level
        // of nesting, and a pass with nothing to do costs next to nothing.
        for (int level = 0; level < 12; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settlingLayouts_ = false;
        // ...and a content that outgrew the window leaves the old picture on screen until the
        // window has grown around it: no frame shows it cut by the old edges.
        if (!contentFits()) {
            holdingPaint_ = true;
            if (!holdLimit_->isActive())
                holdLimit_->start();
            return true;
        }
        shapeBeforePaint();
    }
    return QWidget::event(event);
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
// The pixels the window really shows, as regions: every painted pixel takes clicks; the visible
// cut (used only without a compositor, where a half-transparent pixel would show dark) keeps the
// pixels at least half covered. The glass pieces are rounded and the bar reserves room for menus
// it is not showing, so their rectangles would swallow clicks meant for the window behind.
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

// Looks only at `area` (window coordinates); the image shows the window from `origin` on.
PaintedRegions paintedRegions(const QImage& image, const QRegion& area, QPoint origin = {})
{
    const qreal dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const QRect inImage = QRect(origin, (QSizeF(image.size()) / dpr).toSize());
    PaintedRegions painted;
    std::vector<QRect> inputRuns, visibleRuns;
    for (const QRect& r : area.intersected(inImage)) {
        inputRuns.clear();
        visibleRuns.clear();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* line =
                reinterpret_cast<const QRgb*>(image.constScanLine(int((y - origin.y()) * dpr)));
            auto alpha = [&](int x) { return qAlpha(line[int((x - origin.x()) * dpr)]); };
            auto runsAbove = [&](int minimumAlpha, std::vector<QRect>& runs) {
                int x = r.left();
                while (x <= r.right()) {
                    while (x <= r.right() && alpha(x) < minimumAlpha)
                        ++x;
                    const int start = x;
                    while (x <= r.right() && alpha(x) >= minimumAlpha)
                        ++x;
                    if (x > start)
                        runs.emplace_back(start, y, x - start, 1);
                }
            };
            runsAbove(1, inputRuns);
            runsAbove(128, visibleRuns);
        }
        painted.input += regionOfRuns(inputRuns);
        painted.visible += regionOfRuns(visibleRuns);
    }
    return painted;
}
} // namespace

const QImage* KeyablePanel::shownImage()
{
    // What was last flushed to the screen, without painting it again; none on a platform whose
    // backing store is no image, or one without transparency.
    if (QBackingStore* store = backingStore()) {
        if (auto* image = dynamic_cast<QImage*>(store->paintDevice());
            image && !image->isNull() && image->format() == QImage::Format_ARGB32_Premultiplied &&
            image->size() == (QSizeF(size()) * devicePixelRatioF()).toSize())
            return image;
    }
    return nullptr;
}

QImage KeyablePanel::rendered(const QRect& area)
{
    updatingShape_ = true;
    QImage image = grab(area).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    updatingShape_ = false;
    return image;
}

void KeyablePanel::shapeBeforePaint()
{
    // Without a compositor the outline must be the coming picture's before that picture is
    // sent: a pixel it no longer covers would show black (a transparent pixel is drawn as it
    // is), and one it newly covers would be dropped (the server keeps nothing outside the
    // outline), leaving the new piece missing until the next exposure.
    const QRegion area = structureChanged_.intersected(rect());
    structureChanged_ = QRegion();
    if (area.isEmpty() || Glass::isTranslucent() || !isVisible() ||
        !testAttribute(Qt::WA_WState_Created))
        return;
    const QRect bounds = area.boundingRect();
    const PaintedRegions coming = paintedRegions(rendered(bounds), area, bounds.topLeft());
    Q_EMIT shapeScanned(area);
    applyShape(lastInputRegion_.subtracted(area).united(coming.input),
               lastVisibleRegion_.subtracted(area).united(coming.visible));
}

void KeyablePanel::updateInputShape()
{
    shapePending_ = false;
    // While a paint is held back (or about to be) the screen still shows the old picture, whose
    // outline is cut: a rendering now would show what is not on screen yet.
    if (!isVisible() || !testAttribute(Qt::WA_WState_Created) || holdingPaint_ || !contentFits())
        return;
    // Only what was repainted since the last look can have changed: a caret's blink costs a look
    // at the caret, and a window at rest none at all.
    const QRegion area = repainted_.intersected(rect());
    repainted_ = QRegion();
    if (area.isEmpty())
        return;
    PaintedRegions painted;
    if (const QImage* shown = shownImage()) {
        painted = paintedRegions(*shown, area);
    } else {
        const QRect bounds = area.boundingRect();
        painted = paintedRegions(rendered(bounds), area, bounds.topLeft());
    }
    Q_EMIT shapeScanned(area);
    applyShape(lastInputRegion_.subtracted(area).united(painted.input),
               lastVisibleRegion_.subtracted(area).united(painted.visible));
}

QRegion KeyablePanel::inWindow(QWidget* widget, const QRegion& region) const
{
    // Where the widget's pixels land in the window: a piece under a transition's effect is drawn
    // moved and scaled, anywhere within the effect's bounds. A popup of its own (the attachment
    // menu) is no part of the outline.
    QWidget* drawnBy = widget;
    QRegion drawn = region;
    for (QWidget* w = widget; w != this; w = w->parentWidget()) {
        if (!w || w->isWindow())
            return {};
        if (QGraphicsEffect* effect = w->graphicsEffect()) {
            drawnBy = w;
            drawn = effect->boundingRect().toAlignedRect();
        }
    }
    return drawnBy == this ? drawn : drawn.translated(drawnBy->mapTo(this, QPoint()));
}

void KeyablePanel::noteRepainted(QWidget* widget, const QRegion& region)
{
    const QRegion drawn = inWindow(widget, region);
    if (drawn.isEmpty())
        return;
    repainted_ += drawn;
    scheduleShapeUpdate();
}

void KeyablePanel::noteMoved(QWidget* widget, const QRegion& before, const QRegion& after)
{
    // In the parent's coordinates: the piece was drawn in one place and is now in the other.
    if (widget->isWindow())
        return;
    if (QWidget* parent = widget->parentWidget())
        structureChanged_ += inWindow(parent, before.united(after));
    scheduleShapeUpdate();
}

void KeyablePanel::applyShape(const QRegion& input, const QRegion& visible)
{
    if (input == lastInputRegion_ && visible == lastVisibleRegion_)
        return;
    lastInputRegion_ = input;
    lastVisibleRegion_ = visible;
    // Stepped aside, the outline is kept for its return.
    if (steppedAside_ == 0)
        WindowHints::setWindowShape(this, input, visible);
}

void KeyablePanel::stepAside()
{
    // An empty outline rather than an unmapped window: the window manager hears of nothing, so
    // it neither places, restacks nor refocuses anything when the panel comes back; and, unlike
    // a transparent window, it is absent with or without a compositor.
    if (steppedAside_++ == 0)
        WindowHints::setWindowShape(this, QRegion(), QRegion(), true);
}

void KeyablePanel::reappear()
{
    if (steppedAside_ == 0 || --steppedAside_ > 0)
        return;
    WindowHints::setWindowShape(this, lastInputRegion_, lastVisibleRegion_);
}

void KeyablePanel::scheduleShapeUpdate()
{
    // Right after the repaint that caused it has reached the screen: without a compositor the
    // window's outline must change together with what it shows.
    if (shapePending_)
        return;
    shapePending_ = true;
    QMetaObject::invokeMethod(this, &KeyablePanel::updateInputShape, Qt::QueuedConnection);
}

void KeyablePanel::watchContentTree(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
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
    Q_EMIT aboutToComeForward();
    // The window manager's "show desktop" keeps every ordinary window out of sight, this one
    // too, shown or about to be (openbox maps none while it lasts, and lets no request to
    // activate one end it): the user who asks for the bar is done looking at the desktop.
    if (!isOnScreen() && WindowHints::isShowingDesktop())
        WindowHints::stopShowingDesktop();
    if (isVisible() && !isOnScreen()) {
        // Minimised by the window manager (its window menu, a key binding, a script): the toolkit
        // still counts it as shown, and only mapping it again brings it back.
        if (isMinimized() || WindowHints::isIconic(this)) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            WindowHints::deiconify(this);
        }
        // Shown, but held where the user is not (by a window manager that put it on one desktop
        // only): asked onto every desktop again, it comes here. (Hidden and shown again instead,
        // openbox kept it where it was.)
        WindowHints::requestFloatingPanelStates(this);
        awaitingMap_ = true;
        mapAsked_.start();
    }
    if (!isVisible()) {
        winId(); // the hints go on the native window before it is mapped
        // Every time: a window manager drops them when the window is withdrawn.
        WindowHints::applyFloatingPanelHints(this);
        if (!nativeSetUp_) {
            WindowHints::keepContentAtBottom(this);
            // An exposure paints without asking the widget first: the outline is cut before it.
            windowHandle()->installEventFilter(this);
            nativeSetUp_ = true;
        }
        // Nothing shows until the first picture is painted and its outline known.
        if (lastInputRegion_.isEmpty() || steppedAside_ > 0)
            WindowHints::setWindowShape(this, QRegion(), QRegion(), steppedAside_ > 0);
        // What changed while hidden was never painted: look at all of it once.
        repainted_ = rect();
        awaitingMap_ = true;
        mapAsked_.start();
    }
    show();
    raise();
    scheduleShapeUpdate();
}

bool KeyablePanel::isOnScreen() const
{
    if (!isVisible())
        return false;
    // A window manager maps a window a moment after it is asked to: a second press of the hot
    // key meanwhile hides the bar, as it would once it shows. One that never maps it within a
    // second is taken at its word.
    constexpr qint64 kMapWaitMs = 1000;
    if (awaitingMap_ && mapAsked_.elapsed() < kMapWaitMs)
        return true;
    return WindowHints::isViewable(this);
}

bool KeyablePanel::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // The window manager has put it on screen. A manager still dropping the hints of the window
    // hidden a moment before may have dropped the ones set for this show (openbox does, when
    // busy): asked again now, they hold.
    if (testAttribute(Qt::WA_WState_Created) &&
        WindowHints::isMapNotify(eventType, message, quint64(winId()))) {
        awaitingMap_ = false;
        WindowHints::requestFloatingPanelStates(this);
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void KeyablePanel::makeKeyAndOrderFront()
{
    // What the user types from now on is the bar's, also before the window manager has handed
    // it the keyboard.
    if (!isActiveWindow())
        KeyboardHold::shared().holdFor(this);
    orderFront();
    setAcceptsFocus(true);
    activateWindow();
}

void KeyablePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    structureChanged_ = rect();
    placeContent();
    if (holdingPaint_ && contentFits())
        releaseHeldPaint();
    Q_EMIT didResize();
}

void KeyablePanel::paintEvent(QPaintEvent* event)
{
    // Fully transparent: only the content paints.
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    if (!updatingShape_)
        noteRepainted(this, event->region());
}

bool KeyablePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose)
            shapeBeforePaint();
        return false;
    }
    // Any piece of the content appearing, moving or going changes what the panel paints.
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Nothing of it shows before it is shown.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watchContentTree(child);
        break;
    case QEvent::Paint:
        // Pieces that fade or scale in change what is painted without moving. A popup of its
        // own (the attachment menu) is not part of the shape, nor is our own rendering. The
        // window's own paint covers what its pieces paint, but an opaque piece is painted alone.
        if (!updatingShape_) {
            if (auto* widget = qobject_cast<QWidget*>(watched))
                noteRepainted(widget, static_cast<QPaintEvent*>(event)->region());
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (auto* widget = qobject_cast<QWidget*>(watched))
            noteMoved(widget, {}, widget->geometry());
        break;
    case QEvent::Move:
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const auto* move = static_cast<QMoveEvent*>(event);
            noteMoved(widget, QRect(move->oldPos(), widget->size()),
                      QRect(move->pos(), widget->size()));
        }
        break;
    case QEvent::Resize:
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            noteMoved(widget, QRect(widget->pos(), resize->oldSize()),
                      QRect(widget->pos(), resize->size()));
        }
        break;
    case QEvent::ChildRemoved:
        // What went and where is no longer known: all of it.
        structureChanged_ = rect();
        scheduleShapeUpdate();
        break;
    default:
        break;
    }
    if (watched == content_) {
        switch (event->type()) {
        case QEvent::Resize:
            // At once: a content painted at its old place for one frame is a jump.
            placeContent();
            break;
        case QEvent::LayoutRequest:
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
