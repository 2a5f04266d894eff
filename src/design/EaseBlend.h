#pragma once

#include <QObject>

namespace zered {

class Tween;

// A value between 0 (off) and 1 (on) that moves to its target along the ease-in-out curve, for
// the small state changes of the note and form views and the main window's controls (a box
// ticked, a chip picked): the design's Tween with a fixed duration. At rest it runs no timer.
class EaseBlend : public QObject
{
    Q_OBJECT
public:
    explicit EaseBlend(bool on, double seconds, QObject* parent = nullptr);

    bool target() const { return target_; }
    double value() const;
    // Animated from what is shown now; without animation the value jumps to the target.
    void setTarget(bool on, bool animated);

Q_SIGNALS:
    void changed();

private:
    bool target_;
    double seconds_;
    Tween* tween_;
};

} // namespace zered
