#pragma once

#include "model/SliderRange.h"

#include <QAccessible>
#include <QList>

#include <functional>

class QAbstractSlider;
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

// `widget` is read as a `role` that Qt's own reading does not know it for (a card that asks and
// waits for an answer, a group of choices); its name and description are the widget's own.
void setRole(QWidget* widget, QAccessible::Role role);

// One answer among options (chips, cards): `group`, which holds them, is read as a group named by
// `question` (its line breaks read as spaces), each option as a radio button in it, checked with
// setChecked while it is the answer. A button is pressed as it is clicked.
void setSingleChoice(QWidget* group, const QString& question, const QList<QWidget*>& options);

// `line` tells the outcome of something the user did or waits for (a failure, a list read only
// in part): a screen reader hears it as a notification, once, as it appears, in the words given
// to setOutcomeText. Those words are its name alone (not also its description or the labels in
// it); only the controls in it (Try again) are read beside it.
void setOutcomeLine(QWidget* line);
// The line's words. Changed while the line shows, they are announced again; the same words are
// not.
void setOutcomeText(QWidget* line, const QString& text);

// A choice that is on or off (a chip, a card among others): checkable, checked when on.
void setChecked(QWidget* widget, bool checked);
// One of a set where one is current (a tab, a filter): selectable, selected when current.
void setSelected(QWidget* widget, bool selected);
// A control that shows or hides more (a row's disclosure button): expandable, and expanded or
// collapsed.
void setExpanded(QWidget* widget, bool expanded);

// The states set above, as the bus reads them (tests).
QAccessible::State statesOf(QWidget* widget);

// A slider whose positions stand for the values it shows (a step of a range, a point of a
// form's scale): a screen reader is told, and sets, the value as the user sees it, and reads
// it in the words of the label beside the slider ("$55/hr", "1000 words").
struct ShownValue
{
    std::function<double(int)> valueAt;    // the value a position shows
    std::function<int(double)> positionOf; // the position nearest to a value
    std::function<QString(double)> text;   // how the value is written on screen

    // A form's slider, whose positions are the steps of its range.
    static ShownValue over(const SliderRange& range, std::function<QString(double)> text);
};
void setShownValue(QAbstractSlider* slider, ShownValue shown);

// While a modal layer (a child of `parent` for which `isLayer` holds) is shown, only the topmost
// shown layer and what is shown stacked over it (a toast) stay in the accessibility tree; the
// other children of `parent`, layers under it included, leave it.
void hideCoveredSiblings(QWidget* parent, std::function<bool(const QWidget*)> isLayer);
// The children of `parent` that are read changed (a layer or what lies over one came, went or
// was raised): tell assistive technology to read it again.
void coveredSiblingsChanged(QWidget* parent);
// A shown layer covers the widget, or a modal window (an alert) blocks its window: what the
// pointer cannot reach, a screen reader cannot act on either (press, toggle, set a value or
// text, take focus), whatever kind of control it is, even through a reference it took before.
bool isCovered(const QWidget* widget);

// `widget` is shown to the eye only, or on its way out (a label fading away as another takes its
// place): it leaves its parent's children on the accessibility bus at once, and comes back as
// soon as it is to be read again.
void setUnread(QWidget* widget, bool unread);

// Installs a factory of accessible views beneath the one that keeps covered controls from
// acting, so that the views it makes are kept from acting too.
void installFactory(QAccessible::InterfaceFactory factory);

} // namespace Accessibility

} // namespace zered
