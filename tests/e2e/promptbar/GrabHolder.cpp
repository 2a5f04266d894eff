// Holds Alt+Space the way a desktop that owns the shortcut does, until it is killed.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdio>
#include <unistd.h>

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const KeyCode space = XKeysymToKeycode(dpy, XK_space);
    const unsigned masks[] = {0, LockMask, Mod2Mask, Mod2Mask | LockMask};
    for (unsigned m : masks)
        XGrabKey(dpy, space, Mod1Mask | m, DefaultRootWindow(dpy), True, GrabModeAsync,
                 GrabModeAsync);
    XSync(dpy, False);
    std::puts("grabbed");
    std::fflush(stdout);
    for (;;)
        pause();
}
