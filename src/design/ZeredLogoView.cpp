#include "design/ZeredLogoView.h"

#include "design/BundledImages.h"
#include "design/Glass.h"

#include <QImage>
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
    return BundledImages::load(QStringLiteral(":/images/ZeredLogo.png"));
}

QSize ZeredLogoView::sizeHint() const
{
    const int s = int(std::ceil(side_));
    return {s, s};
}

QRectF ZeredLogoView::target(QSize picture) const
{
    const QSizeF fitted = QSizeF(picture).scaled(QSizeF(side_, side_), Qt::KeepAspectRatio);
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}

void ZeredLogoView::paintLogo(QPainter& p, const QImage& image, const QRectF& target) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (image.isNull())
        return;
    p.setClipPath(Glass::roundedRect(target, cornerRadius_));
    p.drawImage(target, image, QRectF(image.rect()));
}

void ZeredLogoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture is kept at the size shown: it is the full one as the painter samples it for
    // that rectangle, then clipped as the full one is. That holds where the rectangle falls on
    // whole device pixels at an unscaled ratio; a scaled or shifted picture of the view (a
    // transition's frames) is drawn from the full picture, held until the view is drawn whole
    // again.
    if (pictureSize_.isEmpty()) {
        full_ = logo().toImage();
        pictureSize_ = full_.size();
    }
    const QTransform device = p.deviceTransform();
    const qreal ratio = p.device()->devicePixelRatioF();
    const QRectF shown = target(pictureSize_);
    const QRectF onDevice = device.mapRect(shown);
    const auto whole = [](qreal v) { return v == std::round(v); };
    const bool kept = device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio
                      && whole(onDevice.x()) && whole(onDevice.y()) && whole(onDevice.width())
                      && whole(onDevice.height());
    if (!kept) {
        if (full_.isNull())
            full_ = logo().toImage();
        paintLogo(p, full_, target(full_.size()));
        return;
    }
    const QSize pixels = onDevice.size().toSize();
    if (shown_.size() != pixels) {
        const QImage full = full_.isNull() ? logo().toImage() : full_;
        // The same sampling as drawing the full picture into the view, without the clip.
        shown_ = QImage(pixels, full.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
        shown_.fill(Qt::transparent);
        QPainter into(&shown_);
        into.setRenderHint(QPainter::SmoothPixmapTransform);
        into.drawImage(QRectF(shown_.rect()), full, QRectF(full.rect()));
    }
    full_ = QImage();
    paintLogo(p, shown_, shown);
}

} // namespace zered
