#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace zered {

// Keeps keyboard focus inside a modal layer (a sheet, a panel over the window, the access
// request) while the layer is shown: Tab and Backtab cycle through the layer's controls and
// never reach what it covers, and a Tab pressed while focus is still outside brings it in. When
// the layer shows, focus leaves what it covers (keys no longer go there); when it goes, focus
// returns to the control that had it before. Of two layers up in one window, the newer holds
// the keyboard. Escape is the layer's own business.
class FocusTrap : public QObject
{
    Q_OBJECT
public:
    // Becomes a child of `layer` and follows its visibility.
    explicit FocusTrap(QWidget* layer);
    ~FocusTrap() override;

    QWidget* layer() const { return layer_; }
    // The controls Tab visits, in order.
    QList<QWidget*> tabChain() const;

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
    void moveFocus(QWidget* from, bool forward);
    void setBefore(QWidget* widget);
    QWidget* returnTarget() const;

    QWidget* layer_;
    QPointer<QWidget> before_;
    // The control focus came from, as it is known to the user: a screen rebuilt while the layer
    // was up made it anew, and the keyboard goes back to the new one.
    QString beforeName_;
    const QMetaObject* beforeKind_ = nullptr;
    bool engaged_ = false;
};

} // namespace zered
