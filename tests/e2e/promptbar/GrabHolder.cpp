// Holds Alt+Space the way a desktop that owns the shortcut does, until it is killed.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdio>
#include <unistd.h>

namespace {
bool refused = false;

int noteRefusal(Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        refused = true;
    return 0;
}
} // namespace

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    XSetErrorHandler(noteRefusal);
    const KeyCode space = XKeysymToKeycode(dpy, XK_space);
    const unsigned masks[] = {0, LockMask, Mod2Mask, Mod2Mask | LockMask};
    // A program that held the shortcut a moment ago may have exited while the server has not yet
    // dropped its grabs: try again until they are gone.
    for (int attempt = 0;; ++attempt) {
        refused = false;
        for (unsigned m : masks)
            XGrabKey(dpy, space, Mod1Mask | m, DefaultRootWindow(dpy), True, GrabModeAsync,
                     GrabModeAsync);
        XSync(dpy, False);
        if (!refused)
            break;
        for (unsigned m : masks)
            XUngrabKey(dpy, space, Mod1Mask | m, DefaultRootWindow(dpy));
        XSync(dpy, False);
        if (attempt == 200) {
            std::puts("taken");
            std::fflush(stdout);
            return 1;
        }
        usleep(50 * 1000);
    }
    std::puts("grabbed");
    std::fflush(stdout);
    for (;;)
        pause();
}
