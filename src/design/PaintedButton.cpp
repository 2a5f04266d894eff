#include "design/PaintedButton.h"

#include <QLayout>
#include <QPainter>

namespace zered {

PaintedButton::PaintedButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void PaintedButton::setPainter(Painter painter)
{
    painter_ = std::move(painter);
    update();
}

void PaintedButton::setFixedHint(QSize size)
{
    hint_ = size;
    setFixedSize(size);
}

QSize PaintedButton::sizeHint() const
{
    if (hint_.isValid())
        return hint_;
    if (layout())
        return layout()->sizeHint();
    return {24, 24};
}

void PaintedButton::paintEvent(QPaintEvent*)
{
    if (!painter_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    painter_(p, QRectF(rect()), hovered_, isDown());
}

void PaintedButton::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    hovered_ = true;
    update();
    Q_EMIT hovered(true);
}

void PaintedButton::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    hovered_ = false;
    update();
    Q_EMIT hovered(false);
}

} // namespace zered
