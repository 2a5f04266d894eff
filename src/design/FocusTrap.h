#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace zered {

// Keeps keyboard focus inside a modal layer (a sheet, a panel over the window, the access
// request) while the layer is shown: Tab and Backtab cycle through the layer's controls, and
// those of what is shown stacked over it beside it (a toast), and never reach what it covers; a
// Tab pressed while focus is still outside brings it in. When the layer shows, focus leaves what
// it covers (keys no longer go there) for the layer's entry; when it goes, focus returns to the
// control that had it before, or, when that one is gone, into what is now on top. Of two layers
// up in one window, the newer holds the keyboard, unless the older is above all. A control of the
// layer that is disabled or hidden while it has the keyboard hands it to the nearest control of
// the layer. Escape is the layer's own business.
class FocusTrap : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of `layer` and follows its visibility.
    explicit FocusTrap(QWidget* layer);
    ~FocusTrap() override;

    QWidget* layer() const { return layer_; }
    // Where focus goes when the layer takes the keyboard, once it shows (a card a screen reader
    // announces by its name); the layer itself when none is given.
    void setEntry(QWidget* entry);
    // The controls Tab visits, in order: the layer's own, then those of what lies over it.
    QList<QWidget*> tabChain() const;
    // Whether `widget` is within the keyboard's reach while the layer holds it.
    bool reaches(const QWidget* widget) const;
    bool isHolding() const { return engaged_; }
    // The layer stays over every other layer of its window (the access request), whichever came
    // later: it keeps the keyboard while it is up, and a layer shown under it waits its turn.
    void setAboveAll(bool above) { aboveAll_ = above; }
    bool isAboveAll() const { return aboveAll_; }
    // Gives the keyboard to the layer's entry (a screen reader hears it come again): a layer that
    // shows something new in place (another request) is announced as it was when it came.
    void announce();

    // The layer holds the keyboard from now on, or no longer: a layer still on screen as it
    // leaves gives it back when it begins to leave. Showing and hiding the layer do the same.
    void hold();
    void letGo();

    // Called by the application's key handling (ControlFeedback) for every Tab and Backtab;
    // true when a trap of the receiver's window moved focus.
    static bool handleTab(QWidget* receiver, bool forward);
    // The trap holding the keyboard of this window, if any.
    static FocusTrap* holding(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void engage();
    void release();
    void enter();
    void followFocus(QWidget* old, QWidget* now);
    void moveFocus(QWidget* from, bool forward);
    void setBefore(QWidget* widget);
    // The control of the layer nearest to `gone` in the focus order (it was disabled or hidden
    // while it had the keyboard), or none.
    QWidget* nearestTo(QWidget* gone) const;
    QWidget* returnTarget(const FocusTrap* onTop) const;
    QList<QWidget*> stackedOver() const;

    QWidget* layer_;
    QPointer<QWidget> entry_;
    QPointer<QWidget> before_;
    // The control focus came from, as it is known to the user: a screen rebuilt while the layer
    // was up made it anew, and the keyboard goes back to the new one.
    QString beforeName_;
    const QMetaObject* beforeKind_ = nullptr;
    bool engaged_ = false;
    bool aboveAll_ = false;
};

} // namespace zered
