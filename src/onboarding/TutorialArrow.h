#pragma once

#include "design/Tween.h"

#include <QWidget>

namespace zered {

// A hint bubble with a chevron that swings 4 points out in its direction and back, for ever.
class TutorialArrow : public QWidget
{
    Q_OBJECT
public:
    enum class Direction { up, down, left, right };

    TutorialArrow(const QString& label, Direction direction, QWidget* parent = nullptr);
    QString label() const { return label_; }
    Direction direction() const { return direction_; }
    bool isBouncing() const { return bounce_->isRunning(); }
    QWidget* bubble() const { return bubble_; }
    QWidget* arrow() const { return arrow_; }

private:
    QString label_;
    Direction direction_;
    QWidget* bubble_;
    QWidget* arrow_;
    Tween* bounce_ = nullptr;
};

} // namespace zered
