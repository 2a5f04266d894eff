#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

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
    // Whether the window still exists and has not been withdrawn (closed while its program runs
    // on). A minimised window, or one on another desktop, is still open.
    virtual bool isOpen(quint64 window) = 0;
    // From now on `changed` runs on the event loop after each change of the active window, for
    // as long as this object lives. Where nothing publishes those changes (no window manager)
    // it never runs.
    virtual void watch(std::function<void()> changed) = 0;
};

// _NET_ACTIVE_WINDOW when a window manager publishes it, else the X input focus.
class X11ActiveWindow final : public ActiveWindow
{
public:
    X11ActiveWindow();
    ~X11ActiveWindow() override;

    quint64 current() override;
    void activate(quint64 window) override;
    bool isOpen(quint64 window) override;
    void watch(std::function<void()> changed) override;

private:
    class Watcher;
    std::unique_ptr<Watcher> watcher_;
};

} // namespace zered
