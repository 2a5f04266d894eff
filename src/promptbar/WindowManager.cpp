#include "promptbar/WindowManager.h"

#include "platform/x11/ActiveWindow.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/KeyablePanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <utility>

namespace zered {

WindowManager::WindowManager(ActiveWindow* activeWindow, QObject* parent)
    : QObject(parent)
    , activeWindow_(activeWindow)
    , pendingSizeWork_(new QTimer(this))
{
    pendingSizeWork_->setSingleShot(true);
    pendingSizeWork_->setTimerType(Qt::PreciseTimer);
    connect(pendingSizeWork_, &QTimer::timeout, this,
            [this] { applySize(pendingSize_.width(), pendingSize_.height()); });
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
    panel_ = new KeyablePanel(activeWindow_);
    connect(panel_, &KeyablePanel::didResize, this, &WindowManager::handleDidResize);
    if (auto* root = qobject_cast<FloatingRootView*>(content)) {
        connect(root, &FloatingRootView::sizeReported, this,
                [this](QSize size) { scheduleResize(size.width(), size.height()); });
    }
    panel_->setContentView(content);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        bottomCenterPoint_ =
            QPointF(visible.x() + visible.width() / 2.0, visible.y() + visible.height() - 60.0);
        placeFrame(QPointF(bottomCenterPoint_.x() - 125, bottomCenterPoint_.y() - 100),
                   QSizeF(250, 100));
    }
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

void WindowManager::moveBy(qreal dx, qreal dy)
{
    if (!panel_)
        return;
    // Qt's y grows downward, like the drag's: a downward drag moves the anchor down.
    bottomCenterPoint_ += QPointF(dx, dy);
    const QSizeF size = panel_->size();
    placeFrame(
        QPointF(bottomCenterPoint_.x() - size.width() / 2, bottomCenterPoint_.y() - size.height()),
        size);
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
    placeFrame(QPointF(bottomCenterPoint_.x() - target.width() / 2,
                       bottomCenterPoint_.y() - target.height()),
               target);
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
            const QSizeF size = panel_->size();
            // The origin is computed again from the size at this moment so the bottom edge
            // lands on the anchor.
            placeFrame(QPointF(bottomCenterPoint_.x() - size.width() / 2,
                               bottomCenterPoint_.y() - size.height()),
                       size);
        },
        Qt::QueuedConnection);
}

} // namespace zered
