#pragma once

#include "design/Motion.h"

#include <QObject>
#include <optional>

namespace zered {

class Tween;

// A number that moves to its target with a spring, for the main window's pieces that slide,
// fade or change colour (the sidebar, the tab highlight, the switches): the design's Tween,
// told its target with a spring and reporting each change and the rest. The main window is an
// opaque window, so unlike the panel's transitions this animates with or without a compositor;
// with motion off (tests) every change applies at once. At rest no timer runs.
class SpringValue : public QObject
{
    Q_OBJECT
public:
    explicit SpringValue(double value = 0, QObject* parent = nullptr);

    double value() const { return value_; }
    double target() const;
    bool isRunning() const;
    // From what is shown now; without a spring the value jumps to the target.
    void setTarget(double target, std::optional<Spring> spring);
    // Puts the value here at once as the start of the move that follows: nothing has come to
    // rest, so unlike a jump it reports no settle.
    void jumpTo(double value);

Q_SIGNALS:
    void changed(double value);
    // The spring has brought the value to its target (or the jump has).
    void settled();

private:
    void apply(double value);

    double value_;
    Tween* tween_;
};

} // namespace zered
