#include "platform/x11/X11Display.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/Xlib.h>

namespace zered::x11 {

namespace {
int trappedError = 0;

int trapHandler(Display*, XErrorEvent* event)
{
    if (trappedError == 0)
        trappedError = event->error_code;
    return 0;
}
} // namespace

std::optional<unsigned long> firstPropertyItem(Display* dpy, unsigned long window,
                                               unsigned long property, unsigned long type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> item;
    if (XGetWindowProperty(dpy, Window(window), Atom(property), 0, 1, False, Atom(type),
                           &actualType, &format, &count, &after, &data) == Success) {
        if (data && actualType == type && format == 32 && count == 1)
            item = *reinterpret_cast<unsigned long*>(data);
        if (data)
            XFree(data);
    }
    return item;
}

_XDisplay* display()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

unsigned long rootWindow()
{
    Display* dpy = display();
    return dpy ? DefaultRootWindow(dpy) : 0;
}

void askWindowManager(Display* display, unsigned long window, const char* type,
                      std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    int i = 0;
    for (const long value : data)
        event.xclient.data.l[i++] = value;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

ErrorTrap::ErrorTrap(_XDisplay* display)
    : display_(display)
{
    // Errors of earlier requests belong to whoever made them, not to us.
    XSync(display_, False);
    trappedError = 0;
    previous_ = reinterpret_cast<void*>(XSetErrorHandler(trapHandler));
}

ErrorTrap::~ErrorTrap()
{
    finish();
}

int ErrorTrap::finish()
{
    if (finished_)
        return result_;
    finished_ = true;
    XSync(display_, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
    result_ = trappedError;
    return result_;
}

} // namespace zered::x11
