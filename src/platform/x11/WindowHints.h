#pragma once

#include <QRegion>

class QWidget;

namespace zered {

// Window-manager hints and shapes for the floating panel. Each call is a no-op off X11.
namespace WindowHints {

// On every desktop, out of the taskbar and the pager, above ordinary windows. Call before the
// window is first shown: window managers read these when the window is mapped.
void applyFloatingPanelHints(QWidget* window);

// Only `input` receives pointer input (an empty region: none); clicks on the rest fall through
// to the windows below. Without a compositing manager translucent pixels would be painted
// black, so the window is cut to `visible` there (an empty region: nothing shows); with one the
// whole window shows and its own transparency does the cutting.
void setWindowShape(QWidget* window, const QRegion& input, const QRegion& visible);

// When the window is resized, what the X server keeps of its old picture stays at the bottom
// centre (where the content sits) instead of the top left, so the frame before the repaint
// shows nothing out of place.
void keepContentAtBottom(QWidget* window);

bool compositingManagerRunning();

} // namespace WindowHints

} // namespace zered
