#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <chrono>

namespace zered {

struct ScreenGrabResult
{
    enum class Kind {
        Captured, // image holds the first screen
        NoScreen, // there is no screen to capture
        Failed,   // error says why
    };
    Kind kind = Kind::Failed;
    QImage image;
    QString error;
};

// A one-shot screenshot of the first screen without the program's own windows.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    // Our windows disappear before the call returns and come back before the result is handed
    // over, in every outcome.
    virtual QCoro::Task<ScreenGrabResult> grabFirstScreen() = 0;
};

// QScreen::grabWindow(0) of the first screen. Our visible windows are hidden (unmapped) rather
// than made transparent: without a compositor a transparent window still shows in the grab, and
// even a main window that stays open must not appear in it.
class QtScreenGrabber final : public ScreenGrabber
{
public:
    explicit QtScreenGrabber(
        std::chrono::milliseconds settleDelay = std::chrono::milliseconds(350));
    QCoro::Task<ScreenGrabResult> grabFirstScreen() override;

private:
    std::chrono::milliseconds settleDelay_;
};

} // namespace zered
