#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <chrono>
#include <functional>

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

// A one-shot screenshot of the first screen.
class ScreenGrabber
{
public:
    virtual ~ScreenGrabber() = default;
    // What was taken out of the picture is back before the result is handed over, in every
    // outcome.
    virtual QCoro::Task<ScreenGrabResult> grabFirstScreen() = 0;
};

// QScreen::grabWindow(0) of the first screen, which takes whatever is shown. Only what
// `stepAside` takes out of the picture (the floating bar) is left out of it; every other window
// stays where it is and is in the picture.
class QtScreenGrabber final : public ScreenGrabber
{
public:
    // Takes its windows out of the picture and returns what brings them back (empty when it
    // took nothing).
    using StepAside = std::function<std::function<void()>()>;

    explicit QtScreenGrabber(StepAside stepAside = {}, std::chrono::milliseconds settleDelay =
                                                           std::chrono::milliseconds(350));
    QCoro::Task<ScreenGrabResult> grabFirstScreen() override;

private:
    StepAside stepAside_;
    std::chrono::milliseconds settleDelay_;
};

} // namespace zered
