#include "platform/x11/WindowHints.h"

#include "platform/x11/X11Display.h"

#include <QApplication>
#include <QVector>
#include <QWidget>
#include <QWindow>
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

namespace {
// The window's last user time is 0 (_NET_WM_USER_TIME, on the window that Qt keeps it on): as it
// is mapped, the window manager does not give it the keyboard.
void holdUserTimeAtZero(QWidget* window)
{
    Display* dpy = x11::display();
    if (!dpy || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const Window w = Window(window->winId());
    x11::ErrorTrap trap(dpy);
    const auto own =
        x11::firstPropertyItem(dpy, w, atom(dpy, "_NET_WM_USER_TIME_WINDOW"), XA_WINDOW);
    const unsigned long never = 0;
    XChangeProperty(dpy, own && *own ? Window(*own) : w, atom(dpy, "_NET_WM_USER_TIME"),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&never), 1);
    trap.finish();
}
} // namespace

void showBehindActive(QWidget* window)
{
    if (!window)
        return;
    // A minimised window comes back as a closed one does, mapped anew: asked only to leave the
    // minimised state, a window manager may give it the keyboard too (openbox does).
    if ((window->isMinimized() || isIconic(window)) && !window->isHidden())
        window->hide();
    if (window->isMinimized()) {
        // Qt maps the window as it leaves the state, hidden or not.
        holdUserTimeAtZero(window);
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowNoState);
    }
    if (window->isHidden()) {
        // Mapped with a user time of 0, which tells the window manager not to give it the
        // keyboard. Qt reads the widget's attribute as it makes the native window only; as it
        // maps an existing one again it reads this property of it instead.
        QWindow* native = window->windowHandle();
        const QVariant before = native ? native->property("_q_showWithoutActivating") : QVariant();
        if (native)
            native->setProperty("_q_showWithoutActivating", true);
        const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        if (native)
            native->setProperty("_q_showWithoutActivating", before);
    }
    Display* dpy = x11::display();
    if (!dpy || !window->testAttribute(Qt::WA_WState_Created)) {
        QApplication::alert(window);
        return;
    }
    const Window w = Window(window->winId());
    const Window root = Window(x11::rootWindow());
    x11::ErrorTrap trap(dpy);
    constexpr long sourceApplication = 1, add = 1;
    if (const auto desktop =
            x11::firstPropertyItem(dpy, root, atom(dpy, "_NET_CURRENT_DESKTOP"), XA_CARDINAL))
        x11::askWindowManager(dpy, w, "_NET_WM_DESKTOP", {long(*desktop), sourceApplication});
    const auto active =
        x11::firstPropertyItem(dpy, root, atom(dpy, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
    if (active && *active && *active != w) {
        // As ICCCM has a client restack itself against another top-level window (window
        // managers honour _NET_RESTACK_WINDOW from pagers only: openbox drops it from us).
        XWindowChanges changes{};
        changes.sibling = Window(*active);
        changes.stack_mode = Below;
        XReconfigureWMWindow(dpy, w, DefaultScreen(dpy), CWSibling | CWStackMode, &changes);
    }
    // Asked of the window manager, which follows the property only before it takes a window
    // on: a window mapped a moment ago would keep its mark otherwise only by chance.
    x11::askWindowManager(
        dpy, w, "_NET_WM_STATE",
        {add, long(atom(dpy, "_NET_WM_STATE_DEMANDS_ATTENTION")), 0, sourceApplication});
    XFlush(dpy);
    trap.finish();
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

namespace {
// The X event a native event carries, when it is one of `type`.
const xcb_generic_event_t* xcbEvent(const QByteArray& eventType, void* message, uint8_t type)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return nullptr;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    return (event->response_type & ~0x80) == type ? event : nullptr;
}
} // namespace

bool isMapNotify(const QByteArray& eventType, void* message, quint64 window)
{
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(
        xcbEvent(eventType, message, XCB_MAP_NOTIFY));
    return map && map->window == window;
}

bool isFocusIn(const QByteArray& eventType, void* message, quint64 window)
{
    const auto* focus =
        reinterpret_cast<const xcb_focus_in_event_t*>(xcbEvent(eventType, message, XCB_FOCUS_IN));
    return focus && focus->event == window && focus->detail != XCB_NOTIFY_DETAIL_POINTER;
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
