#include "platform/x11/KeySender.h"

#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zered {

bool XTestKeySender::isAvailable()
{
    Display* dpy = x11::display();
    if (!dpy)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor) == True;
}

bool XTestKeySender::modifiersHeld()
{
    Display* dpy = x11::display();
    if (!dpy)
        return false;
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map)
        return false;
    bool held = false;
    for (int i = 0; i < 8 * map->max_keypermod && !held; ++i) {
        // Caps Lock and Num Lock are locks, not held keys; their keycodes sit on Lock and on
        // one of Mod1..Mod5, and only while physically pressed do they show in the keymap.
        const KeyCode code = map->modifiermap[i];
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))))
            held = true;
    }
    XFreeModifiermap(map);
    return held;
}

bool XTestKeySender::sendPaste()
{
    Display* dpy = x11::display();
    if (!dpy || !isAvailable())
        return false;
    const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(dpy, XK_v);
    if (ctrl == 0 || v == 0)
        return false;
    x11::ErrorTrap trap(dpy);
    XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(dpy, v, True, CurrentTime);
    XTestFakeKeyEvent(dpy, v, False, CurrentTime);
    XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    return trap.finish() == 0;
}

} // namespace zered
