#include "design/Compositor.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

namespace zered::Glass {

namespace {
int translucentOverride = -1;

bool probeCompositor()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return false;
    Display* display = x11->display();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, name.constData(), False);
    return XGetSelectionOwner(display, atom) != None;
}
} // namespace

bool isTranslucent()
{
    if (translucentOverride >= 0)
        return translucentOverride == 1;
    static QElapsedTimer checked;
    static bool cached = false;
    if (!checked.isValid() || checked.elapsed() > 1000) {
        cached = probeCompositor();
        checked.restart();
    }
    return cached;
}

void setTranslucentOverride(int value)
{
    translucentOverride = value;
}

bool blends(const QWidget* widget)
{
    if (widget && !widget->window()->testAttribute(Qt::WA_TranslucentBackground))
        return true;
    return isTranslucent();
}

bool blends(const QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (device && device->devType() == QInternal::Widget)
        return blends(static_cast<const QWidget*>(device));
    return isTranslucent();
}

} // namespace zered::Glass
