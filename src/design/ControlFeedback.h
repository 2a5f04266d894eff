#pragma once

#include <QtGlobal>

class QAbstractButton;
class QWidget;

namespace zered {

// How every control of the design answers the keyboard and the pointer, in one place for every
// screen (installed with the application; nothing to call per view):
// - the control that keyboard focus reached (Tab, Backtab, a shortcut) wears a ring drawn
//   around its outline: a dark line as a focused field has, inside a band of the accent colour
//   that stays visible on dark surfaces. A click puts the rings away until the keyboard moves
//   focus again. The outline is the control's shadow shape when it casts one, else a rounded
//   rectangle of its own radius.
// - a held button is drawn dimmed, as the plain button style shows a press.
// Views only tell what differs from the default through the functions below.
namespace ControlFeedback {

// Idempotent; the application does it when it starts.
void install();

// The ring follows a rounded rectangle of this radius around the widget (< 0: a capsule).
void setFocusRadius(QWidget* widget, qreal radius);
// While `widget` (a field inside a box) has focus, the ring goes around `frame`.
void setFocusFrame(QWidget* widget, QWidget* frame);
// The widget draws its own focus state (the sign-in fields): no ring around it.
void setOwnFocusLook(QWidget* widget);
bool hasOwnFocusLook(const QWidget* widget);
// The button is not dimmed while held (pressedOpacity below): for buttons that draw their own
// pressed state or keep one look throughout.
void setNoPressedLook(QAbstractButton* button);
// Tab goes through the controls inside `container` in the order they sit in it, where the
// container stands in the window's order (or right after the controls of `after`), also those it
// makes later (a row rebuilt after a load, a page built when its tab is chosen), which would
// otherwise come last in the window.
void keepTabOrder(QWidget* container, QWidget* after = nullptr);

// `piece` floats over the scrolled content beneath it (the main window's top bar): a control
// that focus brings into view is scrolled clear of it, ring included.
void setFloatingOver(QWidget* piece);

// Gives the keyboard to the first control Tab reaches inside `container` (a page that came in,
// a card of questions that appeared), so that typing and a screen reader start there. False
// when it holds none.
bool focusFirstControl(QWidget* container);

// The opacity a held button is drawn at.
constexpr qreal pressedOpacity = 0.7;

// Tests: the widget the ring is drawn around now (null when none shows), and the ring itself.
QWidget* focusRingTarget();
QWidget* focusRingView();

} // namespace ControlFeedback

} // namespace zered
