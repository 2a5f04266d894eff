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
// asked, in the order typed: from begin() until the X server gives that window the keyboard, it is
// hidden, end() is called or kLimitMs have passed, the keyboard is grabbed and what is typed is
// handed to it. A window that has the keyboard already holds nothing. Chords with
// Ctrl, Alt or Super pass as they come: they are commands (the hot key that hides the window
// again among them), not typing. Nothing happens off X11.
class KeyboardHold final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Long enough for a busy desktop, whose window manager may take seconds to map a window;
    // short enough that one which never hands the window the keyboard gives the keys back soon.
    static constexpr int kLimitMs = 4000;

    explicit KeyboardHold(QObject* parent = nullptr);
    ~KeyboardHold() override;

    static KeyboardHold& shared();

    // Grabs the keyboard now, for a window named later by holdFor() (one still being built):
    // nothing typed meanwhile is read before it is named.
    void begin();
    // What is typed goes to `window` until the X server gives it the keyboard; begins when not
    // holding yet. When it has the keyboard already, nothing is held (a hold under way ends).
    void holdFor(QWidget* window);
    void end();
    bool isHolding() const { return holding_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // A hold began or ended.
    void holdingChanged(bool holding);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> target_;
    QTimer* limit_;
    bool holding_ = false;
    bool filterInstalled_ = false;
};

} // namespace zered
