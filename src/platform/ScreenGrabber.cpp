#include "platform/ScreenGrabber.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace zered {

namespace {

// Our windows that would show in a grab: ordinary windows, dialogs and tool windows (the bar's
// panel) that are on screen. Popups and tool tips close by themselves.
QList<QPointer<QWidget>> hideOwnWindows()
{
    QList<QPointer<QWidget>> hidden;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return hidden;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        hidden.append(w);
    }
    for (const auto& w : hidden)
        w->hide();
    return hidden;
}

void showAgain(const QList<QPointer<QWidget>>& hidden, const QPointer<QWidget>& active)
{
    for (const auto& w : hidden) {
        if (w)
            w->show();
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
