#pragma once

// Access to the X server Qt is connected to. Xlib's headers stay inside the .cpp files: their
// macros (None, Bool, Status, KeyPress...) collide with Qt's names.

#include <initializer_list>
#include <optional>

struct _XDisplay;

namespace zered::x11 {

// Qt's own Xlib display when the application runs on the xcb platform, else nullptr (offscreen,
// Wayland). Sharing Qt's connection is what lets the native event filter see our grabbed keys.
_XDisplay* display();
unsigned long rootWindow();

// The first 32-bit item of a window's property, when it has one of that type.
std::optional<unsigned long> firstPropertyItem(_XDisplay* display, unsigned long window,
                                               unsigned long property, unsigned long type);

// A request to the window manager about one of its windows (an EWMH client message of `type`
// with up to five items of data, sent to the root window).
void askWindowManager(_XDisplay* display, unsigned long window, const char* type,
                      std::initializer_list<long> data);

// Collects X errors raised by the requests made while it lives instead of letting the default
// handler abort or print. finish() makes a round trip so every error has arrived, and returns
// the first error code (0 when none).
class ErrorTrap
{
public:
    explicit ErrorTrap(_XDisplay* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    int finish();

private:
    _XDisplay* display_;
    void* previous_ = nullptr;
    bool finished_ = false;
    int result_ = 0;
};

} // namespace zered::x11
