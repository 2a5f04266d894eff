#pragma once

#include <QByteArray>
#include <QRegion>

class QWidget;

namespace zered {

// Window-manager hints and shapes for the floating panel. Each call is a no-op off X11.
namespace WindowHints {

// On every desktop, out of the taskbar and the pager, above ordinary windows. Call before each
// time the window is mapped: window managers read these when they take a window on, and drop
// them when it is withdrawn (hidden).
void applyFloatingPanelHints(QWidget* window);

// The same asked of the window manager for a window it already manages (a shown one), which
// it no longer reads the properties of.
void requestFloatingPanelStates(QWidget* window);

// Whether the window is mapped where the user looks (on the current desktop, not minimised);
// true off X11, where nothing tells otherwise.
bool isViewable(const QWidget* window);

// Whether the window manager keeps the window minimised (iconic, by ICCCM's WM_STATE).
bool isIconic(const QWidget* window);

// Whether the window manager is showing the desktop (_NET_SHOWING_DESKTOP): it keeps ordinary
// windows out of sight, ours too, until it is asked to stop.
bool isShowingDesktop();

// Asks the window manager to stop showing the desktop: the windows it kept out of sight come back.
void stopShowingDesktop();

// Brings a minimised window back: mapped again, as ICCCM has a client leave the iconic state,
// and raised.
void deiconify(QWidget* window);

// Brings `window` where the user looks without taking the keyboard from the window they are in:
// shown (out of the minimised state) on the current desktop, just under the active window, and
// marked as asking for attention (_NET_WM_STATE_DEMANDS_ATTENTION), so that the taskbar tells.
// Off X11 it is shown and marked only.
void showBehindActive(QWidget* window);

// Whether a native event (as Qt hands it to QWidget::nativeEvent) tells that `window` was mapped.
bool isMapNotify(const QByteArray& eventType, void* message, quint64 window);
// Whether a native event tells that `window` was given the keyboard (not merely that the pointer
// is over it while another window has the keyboard).
bool isFocusIn(const QByteArray& eventType, void* message, quint64 window);

// Only `input` receives pointer input (an empty region: none); clicks on the rest fall through
// to the windows below. Without a compositing manager translucent pixels would be painted
// black, so the window is cut to `visible` there (an empty region: nothing shows); with one the
// whole window shows and its own transparency does the cutting, unless `cutAlways` asks for the
// cut there too.
void setWindowShape(QWidget* window, const QRegion& input, const QRegion& visible,
                    bool cutAlways = false);

// When the window is resized, what the X server keeps of its old picture stays at the bottom
// centre (where the content sits) instead of the top left, so the frame before the repaint
// shows nothing out of place.
void keepContentAtBottom(QWidget* window);

bool compositingManagerRunning();

} // namespace WindowHints

} // namespace zered
