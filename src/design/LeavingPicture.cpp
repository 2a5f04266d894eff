#include "design/LeavingPicture.h"

#include <QPainter>

namespace zered {

LeavingPicture::LeavingPicture(const QPixmap& picture, QWidget* parent)
    : QWidget(parent)
    , picture_(picture)
{
    setObjectName(QStringLiteral("leavingPicture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LeavingPicture::setState(qreal opacity, QPointF offset)
{
    opacity_ = opacity;
    offset_ = offset;
    update();
}

void LeavingPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(opacity_);
    p.drawPixmap(offset_, picture_);
}

} // namespace zered
