#pragma once

#include "model/SliderRange.h"

#include <QSlider>

#include <functional>

namespace zered {

// A slider on a form that scrolls. A wheel turned over it on the way down the form scrolls the
// form: the slider takes the wheel only once the keyboard has brought the user to it (Tab), not
// after a click, which the pointer gives on its way as well.
class FormSlider : public QSlider
{
    Q_OBJECT
public:
    explicit FormSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Moves over the steps of `range`, and tells a screen reader the value shown, written by
    // `text`. A value that lies between two steps (the middle of a range that no step meets)
    // shows between them, is read as it is, and the first move lands on a step: the next one
    // in the direction of the move, or the one a screen reader sets.
    void setSteps(const SliderRange& range, std::function<QString(double)> text);
    // Shows `value` without reporting it.
    void showValue(double value);
    double shownValue() const { return shown_; }

Q_SIGNALS:
    // The user put the slider on a step: by pointer, wheel, keyboard or screen reader.
    void valueChosen(double value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Each step is two positions apart; the position between two steps shows a value between
    // them, and nothing else.
    int positionFor(double value) const;
    double valueAt(int position) const;
    void landOnStep();
    void chose(int position);

    bool reachedByKeyboard_ = false;
    SliderRange range_;
    double shown_ = 0;
};

} // namespace zered
