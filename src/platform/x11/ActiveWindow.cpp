#include "platform/x11/ActiveWindow.h"

#include "platform/x11/X11Display.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

namespace zered {

// Hears the window manager publish a new active window: a property change on the root window,
// delivered with Qt's own events, so nothing is polled.
class X11ActiveWindow::Watcher final : public QObject, public QAbstractNativeEventFilter
{
public:
    Watcher(std::function<void()> changed, unsigned long root, unsigned long property)
        : changed_(std::move(changed))
        , root_(root)
        , property_(property)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Watcher() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (property->window != root_ || property->atom != property_ || queued_)
            return false;
        // Read on a later turn, not inside the X event dispatch; a burst of changes is read once.
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                changed_();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> changed_;
    unsigned long root_;
    unsigned long property_;
    bool queued_ = false;
};

X11ActiveWindow::X11ActiveWindow() = default;
X11ActiveWindow::~X11ActiveWindow() = default;

quint64 X11ActiveWindow::current()
{
    Display* dpy = x11::display();
    if (!dpy)
        return 0;
    const Atom netActive = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    if (const auto active =
            x11::firstPropertyItem(dpy, DefaultRootWindow(dpy), netActive, XA_WINDOW);
        active && *active != 0)
        return *active;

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
    x11::ErrorTrap trap(dpy);
    // Ask the window manager first (source 2: a pager-like request, which WMs honour without
    // focus-stealing prevention)...
    x11::askWindowManager(dpy, window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});
    // ...and set the focus directly for desktops without one. A window that has closed or is
    // unmapped raises BadWindow/BadMatch, which the trap swallows.
    XSetInputFocus(dpy, Window(window), RevertToParent, CurrentTime);
    trap.finish();
}

bool X11ActiveWindow::isOpen(quint64 window)
{
    Display* dpy = x11::display();
    if (!dpy || window == 0)
        return false;
    x11::ErrorTrap trap(dpy);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(dpy, Window(window), &attributes) != 0;
    if (trap.finish() != 0 || !exists)
        return false;
    if (attributes.map_state == IsViewable)
        return true;
    // Unmapped: minimised or on another desktop the window manager keeps it in the normal or
    // iconic state; a window its program closed is withdrawn (the state is gone or says so).
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    const auto state = x11::firstPropertyItem(dpy, Window(window), wmState, wmState);
    return state && (*state == NormalState || *state == IconicState);
}

void X11ActiveWindow::watch(std::function<void()> changed)
{
    Display* dpy = x11::display();
    if (!dpy || watcher_)
        return;
    const Window root = DefaultRootWindow(dpy);
    // Added to what this connection (Qt's) already asks of the root window, never replacing it.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, root, &attributes))
        return;
    if (!(attributes.your_event_mask & PropertyChangeMask))
        XSelectInput(dpy, root, attributes.your_event_mask | PropertyChangeMask);
    XFlush(dpy);
    watcher_ = std::make_unique<Watcher>(std::move(changed), root,
                                         XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False));
}

} // namespace zered
