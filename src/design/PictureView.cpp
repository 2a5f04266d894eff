#include "design/PictureView.h"

#include "design/BundledImages.h"
#include "design/Glass.h"

#include <QPainter>

#include <cmath>

namespace zered {

PictureView::PictureView(const QString& imageName, qreal side, qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , image_(image(imageName))
    , side_(side)
    , radius_(cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QPixmap PictureView::image(const QString& imageName)
{
    return BundledImages::load(QStringLiteral(":/images/") + imageName + QStringLiteral(".png"));
}

void PictureView::paintFitted(QPainter& p, const QPixmap& image, const QRectF& target, qreal radius)
{
    if (image.isNull())
        return;
    const QSizeF fitted = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
    const QRectF r(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius > 0)
        p.setClipPath(Glass::roundedRect(r, radius), Qt::IntersectClip);
    p.drawPixmap(r, image, QRectF(image.rect()));
    p.restore();
}

QSize PictureView::sizeHint() const
{
    const int s = int(std::ceil(side_));
    return {s, s};
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintFitted(p, image_, QRectF(0, 0, side_, side_), radius_);
}

} // namespace zered
