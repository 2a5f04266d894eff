#include "platform/x11/KeyboardHold.h"

#include "platform/x11/X11Display.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace zered {

KeyboardHold::KeyboardHold(QObject* parent)
    : QObject(parent)
    , limit_(new QTimer(this))
{
    limit_->setSingleShot(true);
    limit_->setInterval(kLimitMs);
    connect(limit_, &QTimer::timeout, this, &KeyboardHold::end);
}

KeyboardHold::~KeyboardHold()
{
    end();
    if (filterInstalled_ && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

KeyboardHold& KeyboardHold::shared()
{
    static auto* instance = new KeyboardHold;
    return *instance;
}

void KeyboardHold::begin()
{
    if (holding_)
        return;
    Display* dpy = x11::display();
    if (!dpy)
        return;
    // Reported to the root window rather than to the window that has the focus, whoever's it is:
    // the windows of this process included, whose events the toolkit would hand to them.
    if (XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync,
                      CurrentTime) != GrabSuccess)
        return; // another program holds it (a window manager's own menu): nothing to do
    holding_ = true;
    if (!filterInstalled_) {
        qGuiApp->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    limit_->start();
    Q_EMIT holdingChanged(true);
}

namespace {
// Whether the X server has given the window the keyboard (the toolkit may learn it later).
bool hasInputFocus(QWidget* window)
{
    Display* dpy = x11::display();
    if (!dpy || !window || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus == Window(window->winId());
}
} // namespace

void KeyboardHold::holdFor(QWidget* window)
{
    if (target_ && target_ != window)
        target_->removeEventFilter(this);
    target_ = window;
    if (target_)
        target_->installEventFilter(this);
    // Nothing is on its way elsewhere: keys reach it by themselves, and a hold would only keep
    // the window manager's own keys from it until the limit.
    if (hasInputFocus(window)) {
        end();
        return;
    }
    begin();
}

void KeyboardHold::end()
{
    limit_->stop();
    // The window stays named: keys typed before the release may still be on their way, and the
    // toolkit, which learns late that the window is active, has yet to read them.
    if (target_)
        target_->removeEventFilter(this);
    if (!holding_)
        return;
    holding_ = false;
    if (Display* dpy = x11::display()) {
        XUngrabKeyboard(dpy, CurrentTime);
        XFlush(dpy);
    }
    Q_EMIT holdingChanged(false);
}

bool KeyboardHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == target_ && event->type() == QEvent::Hide)
        end();
    return QObject::eventFilter(watched, event);
}

bool KeyboardHold::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Typing reported to the root window comes from a hold only (the hot key is a chord), and
    // some of it may arrive after the hold ended: it goes to the window it was held for too.
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    const bool targetKnown = target_ && target_->testAttribute(Qt::WA_WState_Created);
    if (type == XCB_FOCUS_IN && holding_ && targetKnown) {
        // The X server says the window has the keyboard (the toolkit may say so earlier, before
        // it does): from now on the keys reach it by themselves, after the ones held for it.
        auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
        if (focus->event == xcb_window_t(target_->winId()) &&
            focus->detail != XCB_NOTIFY_DETAIL_POINTER)
            end();
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    constexpr uint16_t kChord = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    if (key->event != x11::rootWindow() || (key->state & kChord) != 0)
        return false;
    if (!targetKnown)
        return false;
    // Handed on as if the window had the focus: the toolkit gives it to the window's focus
    // widget, as it would any key typed there.
    key->event = xcb_window_t(target_->winId());
    key->child = XCB_NONE;
    return false;
}

} // namespace zered
