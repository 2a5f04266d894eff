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
    // Whether the user is now in another application's window than the one Zered was started
    // from, or went back to any after being in one of ours: a window of ours that comes up now
    // comes after the user moved on, and is no place for their typing.
    bool userHasMovedOn();
    // Looks at the active window now: where no window manager tells of changes, the moments
    // the bar comes forward are all there is to go by.
    void noteActiveWindow();

    // Whether the X window is one of this process's top-level windows.
    static bool isOwnWindow(quint64 window);

private:
    ActiveWindow& activeWindow_;
    std::function<bool(quint64)> isOwn_;
    quint64 lastOutside_ = 0;
    // The window active when Zered started, when it was not ours.
    quint64 startedFrom_ = 0;
    bool ownWasActive_ = false;
};

} // namespace zered
