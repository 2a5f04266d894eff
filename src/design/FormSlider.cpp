#include "design/FormSlider.h"

#include "design/Accessibility.h"

#include <QFocusEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zered {

namespace {
// Focus that leaves with the window (or a menu) and comes back with it is the same visit.
bool sameVisit(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}
} // namespace

FormSlider::FormSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{}

void FormSlider::setSteps(const SliderRange& range, std::function<QString(double)> text)
{
    range_ = range;
    const QSignalBlocker quiet(this);
    setRange(0, 2 * range_.positions());
    setSingleStep(2);
    setPageStep(2 * std::max(1, range_.positions() / 10));
    setValue(positionFor(shown_));
    connect(this, &QAbstractSlider::actionTriggered, this, &FormSlider::landOnStep,
            Qt::UniqueConnection);
    connect(this, &QAbstractSlider::valueChanged, this, &FormSlider::chose, Qt::UniqueConnection);
    Accessibility::setShownValue(
        this, {[this](int position) { return valueAt(position); },
               [this](double value) { return 2 * range_.positionOf(value); }, std::move(text)});
}

void FormSlider::showValue(double value)
{
    shown_ = value;
    const QSignalBlocker quiet(this);
    setValue(positionFor(value));
}

int FormSlider::positionFor(double value) const
{
    const int nearest = range_.positionOf(value);
    const double stepValue = range_.valueAt(nearest);
    // Off a step by less than rounding leaves: on it.
    if (std::abs(value - stepValue) <= 1e-9 * std::max(1.0, std::abs(value)) ||
        value < range_.lower || value > range_.upper)
        return 2 * nearest;
    return 2 * (value > stepValue ? nearest : nearest - 1) + 1;
}

double FormSlider::valueAt(int position) const
{
    // The only position between two steps the slider takes is the one it shows.
    return position % 2 != 0 ? shown_ : range_.valueAt(position / 2);
}

void FormSlider::landOnStep()
{
    // Moved from between two steps, or dragged to between two: onto the step on the side it came
    // from, which is the next one in the direction of the move.
    const int position = sliderPosition();
    if (position % 2 != 0 && position != value())
        setSliderPosition(position > value() ? position - 1 : position + 1);
}

void FormSlider::chose(int position)
{
    if (position % 2 != 0) {
        // Put between two steps by a caller: the step below is what it can hold.
        setValue(position - 1);
        return;
    }
    shown_ = range_.valueAt(position / 2);
    Q_EMIT valueChosen(shown_);
}

void FormSlider::focusInEvent(QFocusEvent* event)
{
    if (!sameVisit(event->reason()))
        reachedByKeyboard_ = event->reason() == Qt::TabFocusReason ||
                             event->reason() == Qt::BacktabFocusReason ||
                             event->reason() == Qt::ShortcutFocusReason;
    QSlider::focusInEvent(event);
}

void FormSlider::focusOutEvent(QFocusEvent* event)
{
    if (!sameVisit(event->reason()))
        reachedByKeyboard_ = false;
    QSlider::focusOutEvent(event);
}

void FormSlider::mousePressEvent(QMouseEvent* event)
{
    reachedByKeyboard_ = false;
    QSlider::mousePressEvent(event);
}

void FormSlider::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus() || !reachedByKeyboard_) {
        // On to the form, which scrolls.
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

} // namespace zered
