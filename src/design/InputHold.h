#pragma once

class QWidget;

namespace zered::Transition {

// A widget still arriving takes no pointer input until it is in place: the pointer meets it
// where it will be, not where it is drawn, and the second click of the double click that brought
// it must not answer it. The pointer input meant for the widget and its children is taken and
// dropped (it does not fall through to what lies under it). A widget without a parent is never
// held.
// holdInput() holds until releaseInput() (or until the widget goes); holdInputWhileArriving()
// until the widget's transition ends: call it right after show(), nothing happens when no
// transition runs.
void holdInput(QWidget* widget);
void releaseInput(QWidget* widget);
bool holdsInput(const QWidget* widget);
void holdInputWhileArriving(QWidget* widget);

} // namespace zered::Transition
