#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace zered {

// A window of ours that asks for the keyboard has it only once the window manager hands it over:
// some hundredths of a second after it is shown, more the first time while it is built. Keys
// typed meanwhile would reach the window the user is leaving. Held, they go to the window that
// asked, in the order typed: from begin() until that window is active, hidden, end() is called or
// a second has passed, the keyboard is grabbed and what is typed is handed to it. Chords with
// Ctrl, Alt or Super pass as they come: they are commands (the hot key that hides the window
// again among them), not typing. Nothing happens off X11.
class KeyboardHold final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    static constexpr int kLimitMs = 1000;

    explicit KeyboardHold(QObject* parent = nullptr);
    ~KeyboardHold() override;

    static KeyboardHold& shared();

    // Grabs the keyboard now, for a window named later by holdFor() (one still being built):
    // nothing typed meanwhile is read before it is named.
    void begin();
    // What is typed goes to `window` until the X server gives it the keyboard; begins when not
    // holding yet.
    void holdFor(QWidget* window);
    void end();
    bool isHolding() const { return holding_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> target_;
    QTimer* limit_;
    bool holding_ = false;
    bool filterInstalled_ = false;
};

} // namespace zered
