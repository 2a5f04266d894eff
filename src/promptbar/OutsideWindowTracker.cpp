#include "promptbar/OutsideWindowTracker.h"

#include "platform/x11/ActiveWindow.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <algorithm>

namespace zered {

OutsideWindowTracker::OutsideWindowTracker(ActiveWindow& activeWindow,
                                           std::function<bool(quint64)> isOwn, QObject* parent)
    : QObject(parent)
    , activeWindow_(activeWindow)
    , isOwn_(std::move(isOwn))
{
    // The window in front when Zered started counts: the user may turn to the bar from there.
    noteActiveWindow();
    startedFrom_ = lastOutside_;
    // The source may outlive the tracker.
    activeWindow_.watch([self = QPointer<OutsideWindowTracker>(this)] {
        if (self)
            self->noteActiveWindow();
    });
}

OutsideWindowTracker::~OutsideWindowTracker() = default;

void OutsideWindowTracker::noteActiveWindow()
{
    const quint64 active = activeWindow_.current();
    if (active == 0)
        return;
    if (isOwn_(active))
        ownWasActive_ = true;
    else
        lastOutside_ = active;
}

bool OutsideWindowTracker::userHasMovedOn()
{
    noteActiveWindow();
    const quint64 active = activeWindow_.current();
    if (active == 0 || isOwn_(active))
        return false;
    return ownWasActive_ || active != startedFrom_;
}

bool OutsideWindowTracker::isOwnWindow(quint64 window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    // Only windows that exist on the display: asking the others for an id would create them.
    return std::any_of(windows.cbegin(), windows.cend(),
                       [window](QWindow* w) { return w->handle() && w->winId() == window; });
}

} // namespace zered
