#include "promptbar/WindowManager.h"

#include "platform/x11/ActiveWindow.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/OutsideWindowTracker.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace zered {

namespace {
// Near the bottom centre of the primary screen's usable area; none without a screen.
std::optional<QPointF> defaultAnchor()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QRect visible = screen->availableGeometry();
    return QPointF(visible.x() + visible.width() / 2.0, visible.y() + visible.height() - 60.0);
}

bool liesWhollyOnAScreen(const QRectF& frame)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [&frame](const QScreen* screen) {
        return QRectF(screen->geometry()).contains(frame);
    });
}
} // namespace

WindowManager::WindowManager(ActiveWindow* activeWindow, QObject* parent)
    : QObject(parent)
    , pendingSizeWork_(new QTimer(this))
{
    if (activeWindow) {
        outsideWindows_ =
            new OutsideWindowTracker(*activeWindow, OutsideWindowTracker::isOwnWindow, this);
    }
    pendingSizeWork_->setSingleShot(true);
    pendingSizeWork_->setTimerType(Qt::PreciseTimer);
    connect(pendingSizeWork_, &QTimer::timeout, this,
            [this] { applySize(pendingSize_.width(), pendingSize_.height()); });
    watchScreens();
}

WindowManager::~WindowManager()
{
    delete panel_;
}

WindowManager& WindowManager::shared()
{
    static auto* activeWindow = new X11ActiveWindow;
    static auto* instance = new WindowManager(activeWindow);
    return *instance;
}

quint64 WindowManager::lastOutsideWindow() const
{
    return outsideWindows_ ? outsideWindows_->lastOutsideWindow() : 0;
}

void WindowManager::watchScreens()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // A change comes as several signals (the geometry, the usable area, the primary screen):
    // the panel is looked at once, after all of them.
    const auto check = [this] {
        if (screenCheckQueued_)
            return;
        screenCheckQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                screenCheckQueued_ = false;
                keepOnScreen();
            },
            Qt::QueuedConnection);
    };
    const auto watch = [this, check](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, check);
        connect(screen, &QScreen::availableGeometryChanged, this, check);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(app, &QGuiApplication::screenAdded, this, [watch, check](QScreen* screen) {
        watch(screen);
        check();
    });
    connect(app, &QGuiApplication::screenRemoved, this, check);
    connect(app, &QGuiApplication::primaryScreenChanged, this, check);
}

void WindowManager::setupPanel()
{
    if (panel_)
        return;
    setupPanel(new FloatingRootView);
}

void WindowManager::setupPanel(QWidget* content)
{
    if (panel_) {
        if (content && content->parent() == nullptr)
            delete content;
        return;
    }
    makeContent_ = nullptr;
    panel_ = new KeyablePanel;
    connect(panel_, &KeyablePanel::didResize, this, &WindowManager::handleDidResize);
    connect(panel_, &KeyablePanel::aboutToComeForward, this, [this] {
        // Before the panel takes the keyboard: without a window manager telling of changes,
        // the window in front now is the one the user turns to the bar from.
        if (outsideWindows_)
            outsideWindows_->noteActiveWindow();
        // At the latest now: a change of screens may not have been heard of.
        keepOnScreen();
    });
    if (auto* root = qobject_cast<FloatingRootView*>(content)) {
        connect(root, &FloatingRootView::sizeReported, this,
                [this](QSize size) { scheduleResize(size.width(), size.height()); });
    }
    panel_->setContentView(content);

    if (const auto anchor = defaultAnchor()) {
        bottomCenterPoint_ = *anchor;
        placeAroundAnchor(QSizeF(250, 100));
    }
    fitContentToScreen();
    // Size reports made while the panel did not exist yet found nothing to resize.
    if (auto* root = qobject_cast<FloatingRootView*>(content))
        root->reportSize(true);
}

void WindowManager::setupPanelOnFirstShow(std::function<QWidget*()> makeContent)
{
    if (panel_)
        return;
    makeContent_ = makeContent ? std::move(makeContent) : [] { return new FloatingRootView; };
}

KeyablePanel* WindowManager::ensurePanel()
{
    if (panel_ || !makeContent_)
        return panel_;
    setupPanel(std::exchange(makeContent_, nullptr)());
    // The panel is about to show: the size its content reported goes on now, not a frame later
    // with the first picture held back meanwhile.
    if (pendingSizeWork_->isActive()) {
        pendingSizeWork_->stop();
        applySize(pendingSize_.width(), pendingSize_.height());
    }
    return panel_;
}

KeyablePanel* WindowManager::bringPanelForwardAtStart()
{
    KeyablePanel* panel = ensurePanel();
    if (!panel)
        return nullptr;
    if (outsideWindows_ && outsideWindows_->userHasMovedOn())
        panel->orderFront();
    else
        panel->makeKeyAndOrderFront();
    return panel;
}

std::function<void()> WindowManager::stepPanelAside()
{
    if (!panel_ || !panel_->isVisible() || panel_->isMinimized())
        return {};
    panel_->stepAside();
    return [panel = QPointer<KeyablePanel>(panel_)] {
        if (panel)
            panel->reappear();
    };
}

void WindowManager::placeFrame(const QPointF& origin, const QSizeF& size)
{
    isUpdatingFrame_ = true;
    panel_->setAllowsExternalFrameChanges(true);
    panel_->setFrame(
        QRect(qRound(origin.x()), qRound(origin.y()), qRound(size.width()), qRound(size.height())),
        true, false);
    panel_->setAllowsExternalFrameChanges(false);
    isUpdatingFrame_ = false;
}

void WindowManager::placeAroundAnchor(const QSizeF& size)
{
    placeFrame(
        QPointF(bottomCenterPoint_.x() - size.width() / 2, bottomCenterPoint_.y() - size.height()),
        size);
}

void WindowManager::moveBy(qreal dx, qreal dy)
{
    if (!panel_)
        return;
    // Qt's y grows downward, like the drag's: a downward drag moves the anchor down.
    bottomCenterPoint_ += QPointF(dx, dy);
    draggedByUser_ = true;
    placeAroundAnchor(panel_->size());
    // Dragged up, the bar has less room above it.
    fitContentToScreen();
}

void WindowManager::fitContentToScreen()
{
    auto* root = panel_ ? qobject_cast<FloatingRootView*>(panel_->contentView()) : nullptr;
    if (!root)
        return;
    const QScreen* screen = QGuiApplication::screenAt(bottomCenterPoint_.toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect usable = screen->availableGeometry();
    root->fitToScreenWidth(usable.width());
    // The panel grows upward from the anchor: what lies above it on the screen is its room.
    root->fitToScreenHeight(std::max(1, int(std::floor(bottomCenterPoint_.y())) - usable.top()));
}

void WindowManager::keepOnScreen()
{
    if (!panel_)
        return;
    // Whichever screen the anchor ends on, the content fits it.
    const auto fit = qScopeGuard([this] { fitContentToScreen(); });
    const QSizeF size = panel_->size();
    const QRectF frame(bottomCenterPoint_.x() - size.width() / 2,
                       bottomCenterPoint_.y() - size.height(), size.width(), size.height());
    if (draggedByUser_ && liesWhollyOnAScreen(frame))
        return;
    const auto anchor = defaultAnchor();
    if (!anchor)
        return;
    draggedByUser_ = false;
    if (*anchor == bottomCenterPoint_)
        return;
    bottomCenterPoint_ = *anchor;
    placeAroundAnchor(size);
}

void WindowManager::scheduleResize(qreal width, qreal height)
{
    pendingSizeWork_->stop();
    const qreal currentHeight = panel_ ? panel_->height() : 0;
    // Shrinking waits so a card that is replaced by another does not make the panel jump;
    // growing follows within a frame.
    const int delay = (currentHeight - 4 > height) ? kShrinkDelayMs : kGrowDelayMs;
    pendingSize_ = QSizeF(width, height);
    pendingSizeWork_->start(delay);
}

void WindowManager::applySize(qreal width, qreal height)
{
    if (!panel_)
        return;
    const QSizeF target(std::max(width, kMinimumWidth), std::max(height, kMinimumHeight));
    if (std::abs(panel_->width() - target.width()) <= 1 &&
        std::abs(panel_->height() - target.height()) <= 1)
        return;
    placeAroundAnchor(target);
}

void WindowManager::handleDidResize()
{
    if (isUpdatingFrame_ || !panel_)
        return;
    const QRect frame = panel_->geometry();
    const QPointF expected(bottomCenterPoint_.x() - frame.width() / 2.0,
                           bottomCenterPoint_.y() - frame.height());
    if (std::abs(frame.y() - expected.y()) <= 1 && std::abs(frame.x() - expected.x()) <= 1)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isUpdatingFrame_ || !panel_)
                return;
            // The origin is computed again from the size at this moment so the bottom edge
            // lands on the anchor.
            placeAroundAnchor(panel_->size());
        },
        Qt::QueuedConnection);
}

} // namespace zered
