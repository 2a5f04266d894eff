#include "platform/x11/ActiveWindow.h"

#include "platform/x11/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zered {

quint64 X11ActiveWindow::current()
{
    Display* dpy = x11::display();
    if (!dpy)
        return 0;
    const Window root = DefaultRootWindow(dpy);
    const Atom netActive = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    quint64 active = 0;
    if (XGetWindowProperty(dpy, root, netActive, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success) {
        if (data && type == XA_WINDOW && format == 32 && count == 1)
            active = *reinterpret_cast<unsigned long*>(data);
        if (data)
            XFree(data);
    }
    if (active != 0)
        return active;

    // No window manager (or one without EWMH): the input focus is the best we know.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == PointerRoot || focus == 0 /* None */)
        return 0;
    return focus;
}

void X11ActiveWindow::activate(quint64 window)
{
    Display* dpy = x11::display();
    if (!dpy || window == 0)
        return;
    const Window root = DefaultRootWindow(dpy);
    x11::ErrorTrap trap(dpy);

    // Ask the window manager first (source 2: a pager-like request, which WMs honour without
    // focus-stealing prevention)...
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // ...and set the focus directly for desktops without one. A window that has closed or is
    // unmapped raises BadWindow/BadMatch, which the trap swallows.
    XSetInputFocus(dpy, Window(window), RevertToParent, CurrentTime);
    trap.finish();
}

} // namespace zered
