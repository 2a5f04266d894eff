#include "platform/x11/WindowHints.h"

#include "platform/x11/X11Display.h"

#include <QApplication>
#include <QVector>
#include <QWidget>
#include <iterator>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

namespace zered::WindowHints {

namespace {
Atom atom(Display* dpy, const char* name)
{
    return XInternAtom(dpy, name, False);
}

constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;

const char* const kPanelStates[] = {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                    "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"};
} // namespace

void applyFloatingPanelHints(QWidget* window)
{
    Display* dpy = x11::display();
    if (!dpy || !window)
        return;
    const Window w = Window(window->winId());
    x11::ErrorTrap trap(dpy);

    // Qt merges its own states (above, fullscreen...) into this property when it maps the
    // window, so ours survive.
    Atom states[std::size(kPanelStates)];
    for (std::size_t i = 0; i < std::size(kPanelStates); ++i)
        states[i] = atom(dpy, kPanelStates[i]);
    XChangeProperty(dpy, w, atom(dpy, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), int(std::size(states)));
    XChangeProperty(dpy, w, atom(dpy, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&kAllDesktops), 1);
    trap.finish();
}

void requestFloatingPanelStates(QWidget* window)
{
    Display* dpy = x11::display();
    if (!dpy || !window || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const Window w = Window(window->winId());
    x11::ErrorTrap trap(dpy);
    constexpr long add = 1, sourceApplication = 1;
    x11::askWindowManager(dpy, w, "_NET_WM_DESKTOP", {long(kAllDesktops), sourceApplication});
    // Two states a message.
    for (std::size_t i = 0; i < std::size(kPanelStates); i += 2)
        x11::askWindowManager(dpy, w, "_NET_WM_STATE",
                              {add, long(atom(dpy, kPanelStates[i])),
                               long(atom(dpy, kPanelStates[i + 1])), sourceApplication});
    trap.finish();
}

bool isViewable(const QWidget* window)
{
    Display* dpy = x11::display();
    if (!dpy || !window)
        return true;
    if (!window->testAttribute(Qt::WA_WState_Created))
        return false;
    x11::ErrorTrap trap(dpy);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(dpy, Window(window->winId()), &attributes) != 0;
    return trap.finish() == 0 && known && attributes.map_state == IsViewable;
}

bool isIconic(const QWidget* window)
{
    Display* dpy = x11::display();
    if (!dpy || !window || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    const Atom wmState = atom(dpy, "WM_STATE");
    x11::ErrorTrap trap(dpy);
    const auto state = x11::firstPropertyItem(dpy, window->winId(), wmState, wmState);
    const bool iconic = state && *state == IconicState;
    return trap.finish() == 0 && iconic;
}

bool isShowingDesktop()
{
    Display* dpy = x11::display();
    if (!dpy)
        return false;
    x11::ErrorTrap trap(dpy);
    const auto showing = x11::firstPropertyItem(dpy, x11::rootWindow(),
                                                atom(dpy, "_NET_SHOWING_DESKTOP"), XA_CARDINAL);
    return trap.finish() == 0 && showing && *showing != 0;
}

void stopShowingDesktop()
{
    Display* dpy = x11::display();
    if (!dpy)
        return;
    x11::ErrorTrap trap(dpy);
    x11::askWindowManager(dpy, x11::rootWindow(), "_NET_SHOWING_DESKTOP", {0});
    trap.finish();
}

void deiconify(QWidget* window)
{
    Display* dpy = x11::display();
    if (!dpy || !window || !window->testAttribute(Qt::WA_WState_Created))
        return;
    x11::ErrorTrap trap(dpy);
    XMapRaised(dpy, Window(window->winId()));
    trap.finish();
}

void showBehindActive(QWidget* window)
{
    if (!window)
        return;
    // Qt tells the window manager not to give it the keyboard as it maps it (a user time of 0).
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (window->isHidden())
        window->show();
    Display* dpy = x11::display();
    if (dpy && window->testAttribute(Qt::WA_WState_Created)) {
        const Window w = Window(window->winId());
        const Window root = Window(x11::rootWindow());
        x11::ErrorTrap trap(dpy);
        constexpr long sourceApplication = 1, below = Below;
        if (const auto desktop =
                x11::firstPropertyItem(dpy, root, atom(dpy, "_NET_CURRENT_DESKTOP"), XA_CARDINAL))
            x11::askWindowManager(dpy, w, "_NET_WM_DESKTOP", {long(*desktop), sourceApplication});
        // Out of the minimised state as ICCCM has a client ask, without the raise.
        if (isIconic(window) || window->isMinimized())
            XMapWindow(dpy, w);
        const auto active =
            x11::firstPropertyItem(dpy, root, atom(dpy, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
        if (active && *active && *active != w)
            x11::askWindowManager(dpy, w, "_NET_RESTACK_WINDOW",
                                  {sourceApplication, long(*active), below});
        XFlush(dpy);
        trap.finish();
    }
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowNoState);
    QApplication::alert(window);
}

bool compositingManagerRunning()
{
    Display* dpy = x11::display();
    if (!dpy)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, atom(dpy, name.constData())) != 0;
}

void setWindowShape(QWidget* window, const QRegion& input, const QRegion& visible, bool cutAlways)
{
    Display* dpy = x11::display();
    if (!dpy || !window || !window->testAttribute(Qt::WA_WState_Created))
        return;
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(dpy, &eventBase, &errorBase))
        return;
    const Window w = Window(window->winId());
    const qreal dpr = window->devicePixelRatioF();
    auto toX = [dpr](const QRegion& source) {
        QVector<XRectangle> rects;
        for (const QRect& r : source) {
            const QRect d(qFloor(r.x() * dpr), qFloor(r.y() * dpr), qCeil(r.width() * dpr),
                          qCeil(r.height() * dpr));
            rects.append(
                XRectangle{short(d.x()), short(d.y()), ushort(d.width()), ushort(d.height())});
        }
        return rects;
    };
    x11::ErrorTrap trap(dpy);
    QVector<XRectangle> rects = toX(input);
    XShapeCombineRectangles(dpy, w, ShapeInput, 0, 0, rects.data(), int(rects.size()), ShapeSet,
                            YXBanded);
    if (!cutAlways && compositingManagerRunning()) {
        XShapeCombineMask(dpy, w, ShapeBounding, 0, 0, 0 /* None */, ShapeSet);
    } else {
        rects = toX(visible);
        XShapeCombineRectangles(dpy, w, ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                                ShapeSet, YXBanded);
    }
    XFlush(dpy);
    trap.finish();
}

bool isMapNotify(const QByteArray& eventType, void* message, quint64 window)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_MAP_NOTIFY)
        return false;
    return reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window;
}

void keepContentAtBottom(QWidget* window)
{
    Display* dpy = x11::display();
    if (!dpy || !window)
        return;
    x11::ErrorTrap trap(dpy);
    XSetWindowAttributes attributes{};
    attributes.bit_gravity = SouthGravity;
    XChangeWindowAttributes(dpy, Window(window->winId()), CWBitGravity, &attributes);
    trap.finish();
}

} // namespace zered::WindowHints
