#include "platform/x11/WindowHints.h"

#include "platform/x11/X11Display.h"

#include <QVector>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace zered::WindowHints {

namespace {
Atom atom(Display* dpy, const char* name)
{
    return XInternAtom(dpy, name, False);
}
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
    const Atom states[] = {atom(dpy, "_NET_WM_STATE_STICKY"),
                           atom(dpy, "_NET_WM_STATE_SKIP_TASKBAR"),
                           atom(dpy, "_NET_WM_STATE_SKIP_PAGER"), atom(dpy, "_NET_WM_STATE_ABOVE")};
    XChangeProperty(dpy, w, atom(dpy, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), 4);
    const unsigned long allDesktops = 0xFFFFFFFFul;
    XChangeProperty(dpy, w, atom(dpy, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);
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

void setWindowShape(QWidget* window, const QRegion& input, const QRegion& visible)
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
    if (compositingManagerRunning()) {
        XShapeCombineMask(dpy, w, ShapeBounding, 0, 0, 0 /* None */, ShapeSet);
    } else {
        rects = toX(visible);
        XShapeCombineRectangles(dpy, w, ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                                ShapeSet, YXBanded);
    }
    XFlush(dpy);
    trap.finish();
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
