#include "design/PaintedView.h"

#include <QPainter>

namespace zered {

PaintedView::PaintedView(Paint paint, QWidget* parent)
    : QWidget(parent)
    , paint_(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PaintedView::PaintedView(QSize fixedSize, Paint paint, QWidget* parent)
    : PaintedView(std::move(paint), parent)
{
    setFixedSize(fixedSize);
}

void PaintedView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_(p, QRectF(rect()));
}

} // namespace zered
