#pragma once

#include "conversation/FormElementView.h"

#include <QAbstractButton>

namespace zered {

class Tween;

// The platform's switch, painted: a capsule track, pink when on, with a round white knob. Drawn
// at 0.85 of its size about its centre, which leaves its frame as it is.
class FormSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FormSwitch(QWidget* parent = nullptr);
    // Sets the state without reporting it as a change (what the binding holds).
    void setShownState(bool on, bool animated);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void turnKnob(bool on, bool animated);

    Tween* knob_;
};

// A yes/no question: its label (two lines at most) and a switch.
class ToggleElementView : public FormElementView
{
    Q_OBJECT
public:
    ToggleElementView(const InteractiveElement& element, Binding<bool> value, bool isDisabled,
                      QWidget* parent = nullptr);
    FormSwitch* control() const { return switch_; }
    void refresh() override;

private:
    Binding<bool> value_;
    FormSwitch* switch_;
};

} // namespace zered
