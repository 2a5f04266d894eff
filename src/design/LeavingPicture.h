#pragma once

#include <QPixmap>
#include <QPointF>
#include <QWidget>

namespace zered {

// What is left of a view that goes: its last picture, moving and fading away above what takes
// its place, transparent to the pointer.
class LeavingPicture : public QWidget
{
    Q_OBJECT
public:
    LeavingPicture(const QPixmap& picture, QWidget* parent);
    void setState(qreal opacity, QPointF offset);
    qreal opacity() const { return opacity_; }
    QPointF offset() const { return offset_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap picture_;
    qreal opacity_ = 1;
    QPointF offset_;
};

} // namespace zered
