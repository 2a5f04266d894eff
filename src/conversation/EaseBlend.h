#pragma once

#include <QColor>
#include <QObject>

class QVariantAnimation;

namespace zered {

// A value between 0 (off) and 1 (on) that moves to its target along the ease-in-out curve, for
// the small state changes of the note and form views (a box ticked, a chip picked). At rest it
// runs no timer.
class EaseBlend : public QObject
{
    Q_OBJECT
public:
    explicit EaseBlend(bool on, double seconds, QObject* parent = nullptr);

    bool target() const { return target_; }
    double value() const { return value_; }
    // Animated from what is shown now; without animation the value jumps to the target.
    void setTarget(bool on, bool animated);

    // The colour `t` of the way from `from` to `to`.
    static QColor mix(const QColor& from, const QColor& to, double t);

Q_SIGNALS:
    void changed();

private:
    bool target_;
    double value_;
    double from_ = 0;
    int durationMs_;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace zered
