#pragma once

#include <QPointer>
#include <QWidget>

class QTimer;

namespace zered {

class ActiveWindow;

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
    explicit KeyablePanel(ActiveWindow* activeWindow = nullptr, QWidget* parent = nullptr);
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

    // The window that was active when the panel was last shown; the paste gives the focus back
    // to it. 0 when unknown.
    quint64 windowActiveBeforeShow() const { return windowActiveBeforeShow_; }

    // Recomputes which parts of the panel take clicks, and (without a compositor) which show:
    // only the content's painted pieces.
    void updateInputShape();
    QRegion inputRegion() const { return lastInputRegion_; }
    QRegion visibleRegion() const { return lastVisibleRegion_; }

Q_SIGNALS:
    void didResize();
    // The part of the window (panel coordinates) just looked at to recompute the outline.
    void shapeScanned(const QRegion& area);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rememberActiveWindow();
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

    ActiveWindow* activeWindow_;
    QPointer<QWidget> content_;
    bool allowsExternalFrameChanges_ = false;
    bool hintsApplied_ = false;
    quint64 windowActiveBeforeShow_ = 0;
    QRegion lastInputRegion_;
    QRegion lastVisibleRegion_;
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
