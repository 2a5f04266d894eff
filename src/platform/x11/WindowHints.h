#pragma once

#include <QRegion>

class QWidget;

namespace zered {

// Window-manager hints and shapes for the floating panel. Each call is a no-op off X11.
namespace WindowHints {

// On every desktop, out of the taskbar and the pager, above ordinary windows. Call before the
// window is first shown: window managers read these when the window is mapped.
void applyFloatingPanelHints(QWidget* window);

// Only the region receives pointer input; clicks on the rest fall through to the windows
// below. Without a compositing manager translucent pixels would be painted black, so the
// visible shape is cut to visibleRegion there (the input region when none is given). An empty
// region restores the full window.
void setInputRegion(QWidget* window, const QRegion& region, const QRegion& visibleRegion = {});

bool compositingManagerRunning();

} // namespace WindowHints

} // namespace zered
