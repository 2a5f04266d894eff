#include "platform/ScreenGrabber.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>

namespace zered {

QtScreenGrabber::QtScreenGrabber(StepAside stepAside, std::chrono::milliseconds settleDelay)
    : stepAside_(std::move(stepAside))
    , settleDelay_(settleDelay)
{}

QCoro::Task<ScreenGrabResult> QtScreenGrabber::grabFirstScreen()
{
    std::function<void()> bringBack = stepAside_ ? stepAside_() : std::function<void()>();
    const auto restore = qScopeGuard([&bringBack] {
        if (bringBack)
            bringBack();
    });
    // Time for the screen to show what is behind.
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
    co_return result;
}

} // namespace zered
