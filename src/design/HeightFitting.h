#pragma once

namespace zered {

// A piece of a window that can show less of itself, scrolling the rest, when the window has too
// little height for everything it holds (a short screen). The window hands out the height.
class HeightFitting
{
public:
    virtual ~HeightFitting() = default;
    // Its height when nothing limits it.
    virtual int naturalHeight() const = 0;
    // The least it can take and still be of use: its controls and the first of what scrolls.
    virtual int leastHeight() const = 0;
    // At most this high from now on (never under leastHeight()); QWIDGETSIZE_MAX lifts the limit.
    virtual void setHeightLimit(int height) = 0;
};

} // namespace zered
