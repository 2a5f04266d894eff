#include "design/ZeredLogoView.h"

#include "design/Glass.h"

#include <QPainter>
#include <cmath>

namespace zered {

ZeredLogoView::ZeredLogoView(qreal side, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), side_(side), cornerRadius_(cornerRadius)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPixmap ZeredLogoView::logo()
{
    static const QPixmap pixmap(QStringLiteral(":/images/ZeredLogo.png"));
    return pixmap;
}

QSize ZeredLogoView::sizeHint() const
{
    const int s = int(std::ceil(side_));
    return {s, s};
}

void ZeredLogoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap image = logo();
    if (image.isNull())
        return;
    QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(side_, side_), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setClipPath(Glass::roundedRect(target, cornerRadius_));
    p.drawPixmap(target, image, QRectF(image.rect()));
}

} // namespace zered
