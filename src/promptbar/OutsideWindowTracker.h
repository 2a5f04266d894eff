#pragma once

#include <QObject>

#include <functional>

namespace zered {

class ActiveWindow;

// The application the user was in before turning to the bar: the last active window that is not
// one of ours, followed for as long as the process runs, whenever the bar came up and however
// often the user moved between applications meanwhile.
class OutsideWindowTracker : public QObject
{
    Q_OBJECT
public:
    // `isOwn` tells our own windows (main window, bar, cards, alerts) from the others.
    explicit OutsideWindowTracker(ActiveWindow& activeWindow,
                                  std::function<bool(quint64)> isOwn = isOwnWindow,
                                  QObject* parent = nullptr);
    ~OutsideWindowTracker() override;

    // The last outside window seen active, 0 when none was; it may have closed since.
    quint64 lastOutsideWindow() const { return lastOutside_; }
    // Looks at the active window now: where no window manager tells of changes, the moments
    // the bar comes forward are all there is to go by.
    void noteActiveWindow();

    // Whether the X window is one of this process's top-level windows.
    static bool isOwnWindow(quint64 window);

private:
    ActiveWindow& activeWindow_;
    std::function<bool(quint64)> isOwn_;
    quint64 lastOutside_ = 0;
};

} // namespace zered
