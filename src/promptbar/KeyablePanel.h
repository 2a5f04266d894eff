#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace zered {

// The floating panel: a frameless tool window above ordinary windows, on every desktop, out of
// the taskbar. It is shown without taking the keyboard focus, so the window the user was
// working in stays active until the bar asks for the keyboard (makeKeyAndOrderFront).
//
// Only WindowManager changes its frame: setFrame() is honoured inside the manager's bracket
// (allowsExternalFrameChanges) and dropped otherwise.
class KeyablePanel : public QWidget
{
    Q_OBJECT
public:
    explicit KeyablePanel(QWidget* parent = nullptr);
    ~KeyablePanel() override;

    bool allowsExternalFrameChanges() const { return allowsExternalFrameChanges_; }
    void setAllowsExternalFrameChanges(bool allowed) { allowsExternalFrameChanges_ = allowed; }

    // Moves and sizes the panel; never animated, whatever `animate` says.
    void setFrame(const QRect& frame, bool display = true, bool animate = false);

    // The one view hosted by the panel. It keeps its own ideal size and sits at the panel's
    // bottom centre: the bar does not move while a shrink waits for its delay.
    void setContentView(QWidget* content);
    QWidget* contentView() const { return content_; }

    void orderOut();
    // Shows the panel without taking the focus from the active window.
    void orderFront();
    // Shows the panel and gives it the keyboard.
    void makeKeyAndOrderFront();
    // Whether the panel is where the user looks: shown, and not kept out of sight by the window
    // manager (on another desktop). Qt's isVisible() knows only that it was shown. A panel just
    // shown counts as on screen while the window manager has yet to map it.
    bool isOnScreen() const;

    // Takes the panel out of what the screen shows, for a screenshot, and puts it back: it stays
    // mapped, so it keeps its place, its hints, its stacking and the keyboard if it had it, and
    // nothing else on the desktop moves. Calls nest; the panel shows again after the last
    // reappear().
    void stepAside();
    void reappear();
    bool isSteppedAside() const { return steppedAside_ > 0; }

    // Recomputes which parts of the panel take clicks, and (without a compositor) which show:
    // only the content's painted pieces.
    void updateInputShape();
    QRegion inputRegion() const { return lastInputRegion_; }
    QRegion visibleRegion() const { return lastVisibleRegion_; }

Q_SIGNALS:
    void didResize();
    // The panel is about to be shown or brought forward, before it takes the keyboard.
    void aboutToComeForward();
    // The part of the window (panel coordinates) just looked at to recompute the outline.
    void shapeScanned(const QRegion& area);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void scheduleShapeUpdate();
    void applyShape(const QRegion& input, const QRegion& visible);
    const QImage* shownImage();
    QImage rendered(const QRect& area);
    QRegion inWindow(QWidget* widget, const QRegion& region) const;
    void noteRepainted(QWidget* widget, const QRegion& region);
    void noteMoved(QWidget* widget, const QRegion& before, const QRegion& after);
    void watchContentTree(QWidget* widget);
    void placeContent();
    bool contentFits() const;
    void releaseHeldPaint();
    void shapeBeforePaint();
    void setAcceptsFocus(bool accepts);

    QPointer<QWidget> content_;
    bool allowsExternalFrameChanges_ = false;
    bool nativeSetUp_ = false;
    // Since the panel last asked to be mapped, until the window manager has mapped it.
    bool awaitingMap_ = false;
    QElapsedTimer mapAsked_;
    QRegion lastInputRegion_;
    QRegion lastVisibleRegion_;
    int steppedAside_ = 0;
    // Window coordinates repainted since the outline was last recut there.
    QRegion repainted_;
    bool shapePending_ = false;
    bool updatingShape_ = false;
    // Painting waits while the content is larger than the window, until the window has grown.
    bool holdingPaint_ = false;
    QTimer* holdLimit_;
    QSize paintRegardlessOf_;
    bool settlingLayouts_ = false;
    // Where pieces appeared, went or moved since the last paint (window coordinates): the
    // outline changes there with the picture.
    QRegion structureChanged_;
};

} // namespace zered
