#pragma once

#include <QAbstractButton>
#include <QColor>

namespace zered {

class Tween;

// The settings page's capsule switch: a 40 x 24 track, filled with the tint when on and
// "#D1D1D6" when off, and a white 20-point knob that sits 8 points right or left of the centre.
// A click anywhere on it flips it; the fill and the knob follow with a spring. It shows no text:
// its text is only its accessible name.
class ZeredToggleStyle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ZeredToggleStyle(const QColor& tint, QWidget* parent = nullptr);

    QColor tint() const { return tint_; }
    // 0 off, 1 on; in between while the spring runs.
    double position() const;
    // The knob's centre offset from the track's centre, and the track's fill, as shown now.
    qreal knobOffset() const;
    QColor trackColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void follow(bool animated);

    QColor tint_;
    Tween* position_;
    bool clicking_ = false;
};

} // namespace zered
