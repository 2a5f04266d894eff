#pragma once

#include <functional>

class QAbstractButton;

namespace zered {

// What a screen reader meets of the app's own buttons that Qt reads wrong:
// - a checkable button's Toggle (and Press) clicks it, as the mouse and the keyboard do. Qt's
//   reader flips the checked flag without a click, while the app's task lines, switches and
//   choices make their change (a task ticked and stored, an answer written, a setting saved)
//   where the click is handled: the flag would tell one state, the screen and the store another;
// - a button in a row or sheet that scrolls is found where it shows: its reported place is the
//   part of it the scrolling leaves on screen, and one scrolled out of sight is not showing.
//   Qt reports its whole frame wherever it lies, under the sheet's footer as well, and a click at
//   the centre of that frame lands on whatever is drawn there.
namespace ButtonAccessible {

// Makes `button` checkable, read this way (also when Qt read it before).
void setCheckable(QAbstractButton* button);
// `button` is one of a set where one is current (a folder among others): selectable, selected
// while `isSelected` holds. Tell selectionChanged() each time it may have changed.
void setSelectable(QAbstractButton* button, std::function<bool()> isSelected);
void selectionChanged(QAbstractButton* button);

} // namespace ButtonAccessible

} // namespace zered
