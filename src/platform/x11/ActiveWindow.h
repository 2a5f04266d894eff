#pragma once

#include <QtGlobal>

namespace zered {

// The window that has the user's attention, and a way to give it back after our panel had it.
class ActiveWindow
{
public:
    virtual ~ActiveWindow() = default;
    // The active top-level (or focus) window, 0 when unknown.
    virtual quint64 current() = 0;
    // Gives the focus to that window; a window that has gone is ignored.
    virtual void activate(quint64 window) = 0;
};

// _NET_ACTIVE_WINDOW when a window manager publishes it, else the X input focus.
class X11ActiveWindow final : public ActiveWindow
{
public:
    quint64 current() override;
    void activate(quint64 window) override;
};

} // namespace zered
