#include "platform/ScreenGrabber.h"

#include "platform/x11/WindowHints.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zered {

namespace {

// One of our windows taken off the screen for the grab, and where it was.
struct HiddenWindow
{
    QPointer<QWidget> window;
    QRect geometry;
};

// Our windows that would show in a grab: ordinary windows, dialogs and tool windows (the bar's
// panel) that are on screen, bottom first. Popups and tool tips close by themselves; a minimised
// window is not in the picture and stays as it is.
QList<HiddenWindow> hideOwnWindows()
{
    QList<HiddenWindow> hidden;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return hidden;
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        shown.append(w);
    }
    for (QWidget* w : WindowHints::inStackingOrder(shown))
        hidden.append({w, w->geometry()});
    for (const auto& entry : hidden)
        entry.window->hide();
    return hidden;
}

void showAgain(const QList<HiddenWindow>& hidden, const QPointer<QWidget>& active)
{
    // Window managers raise the window they activate, and give the keyboard to a window they
    // map (xfwm4): the one that had the keyboard comes back last, on top of ours.
    QList<HiddenWindow> order;
    for (const auto& entry : hidden) {
        if (entry.window != active)
            order.append(entry);
    }
    for (const auto& entry : hidden) {
        if (entry.window == active)
            order.append(entry);
    }
    for (const auto& entry : std::as_const(order)) {
        QWidget* w = entry.window;
        if (!w)
            continue;
        // A withdrawn window is placed anew when it is mapped again (openbox puts it in the
        // corner) unless it says where it goes. Through the QWindow: it then passes the place on
        // as the user's own (USPosition) even when it has not changed, where QWidget's
        // setGeometry does nothing.
        if (QWindow* handle = w->windowHandle())
            handle->setGeometry(entry.geometry);
        else
            w->setGeometry(entry.geometry);
        w->show();
        // Bottom first: each one raised goes over the ones before it, as they were stacked.
        w->raise();
    }
    if (active && active->isVisible())
        active->activateWindow();
}

} // namespace

QtScreenGrabber::QtScreenGrabber(std::chrono::milliseconds settleDelay)
    : settleDelay_(settleDelay)
{}

QCoro::Task<ScreenGrabResult> QtScreenGrabber::grabFirstScreen()
{
    const QPointer<QWidget> active = QApplication::activeWindow();
    const auto hidden = hideOwnWindows();
    // Time for the window system to take our windows off the screen.
    co_await QCoro::sleepFor(settleDelay_);

    ScreenGrabResult result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        result.kind = ScreenGrabResult::Kind::NoScreen;
    } else {
        const QPixmap pixmap = screens.first()->grabWindow(0);
        if (pixmap.isNull()) {
            result.kind = ScreenGrabResult::Kind::Failed;
            result.error = QStringLiteral("The screen could not be captured.");
        } else {
            result.kind = ScreenGrabResult::Kind::Captured;
            result.image = pixmap.toImage();
        }
    }
    showAgain(hidden, active);
    co_return result;
}

} // namespace zered
