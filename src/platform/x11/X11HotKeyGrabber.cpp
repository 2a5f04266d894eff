#include "platform/x11/X11HotKeyGrabber.h"

#include "platform/x11/X11Display.h"

#include <QCoreApplication>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace zered {

namespace {

// The modifier bit that Num Lock sits on in the current modifier map (usually Mod2), or 0.
unsigned numLockMask(Display* dpy)
{
    unsigned mask = 0;
    const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map)
        return 0;
    for (int mod = 0; mod < 8 && numLock != 0; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[mod * map->max_keypermod + k] == numLock)
                mask = 1u << mod;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

constexpr unsigned kRelevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber(QObject* parent)
    : HotKeyGrabber(parent)
{}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    ungrab();
}

HotKeyGrabber::Result X11HotKeyGrabber::grab()
{
    Display* dpy = x11::display();
    if (!dpy)
        return {false, QStringLiteral("no X11 display (Wayland or no desktop session)"),
                Failure::noDisplay};
    ungrab();

    const KeyCode keycode = XKeysymToKeycode(dpy, XK_space);
    if (keycode == 0)
        return {false, QStringLiteral("the keyboard layout has no Space key"), Failure::noSpaceKey};

    const unsigned numLock = numLockMask(dpy);
    const unsigned masks[4] = {0, LockMask, numLock, numLock | LockMask};
    const Window root = DefaultRootWindow(dpy);

    int error = 0;
    {
        x11::ErrorTrap trap(dpy);
        for (unsigned m : masks)
            XGrabKey(dpy, keycode, Mod1Mask | m, root, True, GrabModeAsync, GrabModeAsync);
        error = trap.finish();
    }
    keycode_ = keycode;
    for (int i = 0; i < 4; ++i)
        lockMasks_[i] = masks[i];

    if (error != 0) {
        // A partial grab would work only with some lock states: release what we got.
        ungrab();
        if (error == BadAccess)
            return {
                false,
                QStringLiteral("Alt+Space is already taken by another program or by the desktop"),
                Failure::taken};
        return {false, QStringLiteral("the X server refused the grab (error %1)").arg(error),
                Failure::refused, error};
    }

    wanted_ = true;
    if (!filterInstalled_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    return {true, {}};
}

void X11HotKeyGrabber::ungrab()
{
    Display* dpy = x11::display();
    if (!dpy || keycode_ == 0)
        return;
    const Window root = DefaultRootWindow(dpy);
    x11::ErrorTrap trap(dpy);
    for (unsigned m : lockMasks_)
        XUngrabKey(dpy, keycode_, Mod1Mask | m, root);
    trap.finish();
    keycode_ = 0;
}

void X11HotKeyGrabber::regrabAfterMappingChange()
{
    regrabQueued_ = false;
    if (!wanted_)
        return;
    // The space bar may have moved to another keycode, or Num Lock to another modifier bit.
    if (!grab().ok)
        wanted_ = true; // try again at the next mapping change
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;

    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (keycode_ == 0 || key->detail != keycode_ || key->event != x11::rootWindow())
            return false;
        if ((key->state & kRelevantModifiers) != Mod1Mask)
            return false;
        if (type == XCB_KEY_RELEASE) {
            lastReleaseTime_ = key->time;
            return true;
        }
        // Key repeat arrives as a release and a press with the same time stamp.
        if (key->time == lastReleaseTime_ && lastReleaseTime_ != 0)
            return true;
        // Handed to the next turn of the event loop, as a press handler should not do work
        // inside the X event dispatch.
        QMetaObject::invokeMethod(this, &HotKeyGrabber::activated, Qt::QueuedConnection);
        return true;
    }

    if (type == XCB_MAPPING_NOTIFY) {
        auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
        if (mapping->request == XCB_MAPPING_POINTER)
            return false;
        // Xlib does not see the events Qt reads, so its keymap cache is refreshed by hand.
        if (Display* dpy = x11::display()) {
            XMappingEvent xev{};
            xev.type = MappingNotify;
            xev.display = dpy;
            xev.request = mapping->request;
            xev.first_keycode = mapping->first_keycode;
            xev.count = mapping->count;
            XRefreshKeyboardMapping(&xev);
        }
        if (wanted_ && !regrabQueued_) {
            regrabQueued_ = true;
            QTimer::singleShot(0, this, [this] { regrabAfterMappingChange(); });
        }
        return false; // Qt updates its own keymap from the same event
    }
    return false;
}

} // namespace zered
