#pragma once

#include <QWidget>

#include <functional>

namespace zered {

// A widget painted by a callback (tiles, marks, small drawings), transparent to the pointer.
class PaintedView : public QWidget
{
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    explicit PaintedView(Paint paint, QWidget* parent = nullptr);
    PaintedView(QSize fixedSize, Paint paint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Paint paint_;
};

} // namespace zered
