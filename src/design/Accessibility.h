#pragma once

#include <QAccessible>

#include <functional>

class QWidget;

namespace zered {

// What a screen reader hears of the design's own controls, beyond a name: a painted card that
// acts as a button, the states of a choice, and the modal layers that hide what they cover.
// Qt's own accessible views know none of this for a plain QWidget or a painted QAbstractButton.
namespace Accessibility {

// `widget` is a control of `role` whose Press action (over the accessibility bus, and Space or
// Return while it has focus) runs `press`; a click is the widget's own business. A
// QAbstractButton without a `press` of its own is clicked.
void setPressable(QWidget* widget, QAccessible::Role role, std::function<void()> press = {});
// Runs the widget's Press action.
void pressNow(QWidget* widget);
// `widget` only shows something, though drawn as a button is (a badge): a screen reader reads it
// as text, with no action to offer.
void setStaticText(QWidget* widget);

// A choice that is on or off (a chip, a card among others): checkable, checked when on.
void setChecked(QWidget* widget, bool checked);
// One of a set where one is current (a tab, a filter): selectable, selected when current.
void setSelected(QWidget* widget, bool selected);
// A control that shows or hides more (a row's disclosure button): expandable, and expanded or
// collapsed.
void setExpanded(QWidget* widget, bool expanded);

// The states set above, as the bus reads them (tests).
QAccessible::State statesOf(QWidget* widget);

// While a modal layer (a child of `parent` for which `isLayer` holds) is shown, the other
// children of `parent` leave the accessibility tree: only the layers are read.
void hideCoveredSiblings(QWidget* parent, std::function<bool(const QWidget*)> isLayer);
// The covering layers of `parent` came or went: tell assistive technology to read it again.
void coveredSiblingsChanged(QWidget* parent);

} // namespace Accessibility

} // namespace zered
