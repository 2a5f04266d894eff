#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <functional>

class QTimer;
class QWidget;

namespace zered {

class ActiveWindow;
class KeyablePanel;
class OutsideWindowTracker;

// Owns the floating panel for the life of the process: creates it once (the application's, when
// it is first shown), keeps it anchored by its bottom-centre point near the bottom of the primary
// screen, resizes it to what the root view reports and moves it when the bar is dragged.
// Coordinates are Qt's (y downward): the panel's bottom edge is at anchor.y and it grows upward.
// When the screens change, the anchor follows, so that the panel stays wholly on a screen.
// It also follows, from its creation on, which application the user was in before the bar.
class WindowManager : public QObject
{
    Q_OBJECT
public:
    explicit WindowManager(ActiveWindow* activeWindow = nullptr, QObject* parent = nullptr);
    ~WindowManager() override;

    static WindowManager& shared();

    static constexpr int kShrinkDelayMs = 380;
    static constexpr int kGrowDelayMs = 16;
    static constexpr qreal kMinimumWidth = 210;
    static constexpr qreal kMinimumHeight = 50;

    KeyablePanel* panel() const { return panel_; }
    QPointF bottomCenterPoint() const { return bottomCenterPoint_; }
    bool isUpdatingFrame() const { return isUpdatingFrame_; }
    // The last window of another application that was active, 0 when none is known (or nothing
    // tells: no active-window source).
    quint64 lastOutsideWindow() const;

    // Creates the panel hosting a new FloatingRootView; does nothing when it exists.
    void setupPanel();
    // The same with another content view (tests, benchmarks).
    void setupPanel(QWidget* content);
    // Defers the panel's creation to ensurePanel(): the bar's views and model weigh on a launch
    // that may never show it. Without a factory the content is a new FloatingRootView.
    void setupPanelOnFirstShow(std::function<QWidget*()> makeContent = {});
    // The panel, created now if its creation was deferred (already at its content's size);
    // nullptr when none was set up.
    KeyablePanel* ensurePanel();

    // Brings the panel forward as a start-up does: with the keyboard, unless the user has moved
    // on to another application's window meanwhile (they are typing there). Creates the panel
    // when its creation was deferred; nullptr when none was set up.
    KeyablePanel* bringPanelForwardAtStart();

    // Takes the panel out of the picture for a screenshot when it is on screen (shown and not
    // minimised) and returns what brings it back; empty when there was nothing to take.
    std::function<void()> stepPanelAside();

    // A drag translation in view coordinates (x right, y down).
    void moveBy(qreal dx, qreal dy);
    // Asks for a new size, applied later; a newer request replaces one not yet applied.
    void scheduleResize(qreal width, qreal height);
    // Applies a size now around the anchor, at least 210 x 50.
    void applySize(qreal width, qreal height);
    // Puts the panel back on its anchor when something else moved it.
    void handleDidResize();
    // Puts the anchor anew on the primary screen when the panel would not lie wholly on a screen
    // around it, or when it was never dragged (the default place follows the screen).
    void keepOnScreen();

private:
    // Fits the content to the screen the anchor is on: its width, and the height above the anchor.
    void fitContentToScreen();
    void placeFrame(const QPointF& origin, const QSizeF& size);
    void placeAroundAnchor(const QSizeF& size);
    void watchScreens();

    OutsideWindowTracker* outsideWindows_ = nullptr;
    KeyablePanel* panel_ = nullptr;
    std::function<QWidget*()> makeContent_;
    QPointF bottomCenterPoint_;
    // The user dragged the bar: its place is kept as long as it fits on a screen.
    bool draggedByUser_ = false;
    bool screenCheckQueued_ = false;
    bool isUpdatingFrame_ = false;
    QTimer* pendingSizeWork_;
    QSizeF pendingSize_;
};

} // namespace zered
