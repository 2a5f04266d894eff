#include "design/ZeredLogoView.h"

#include "design/BundledImages.h"
#include "design/Glass.h"
#include "platform/Workers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace zered {

namespace {

// The picture at `pixels` as the painter samples the full one for a rectangle of that size.
QImage sampled(const QImage& full, QSize pixels)
{
    QImage shown(pixels, full.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
    shown.fill(Qt::transparent);
    QPainter into(&shown);
    into.setRenderHint(QPainter::SmoothPixmapTransform);
    into.drawImage(QRectF(shown.rect()), full, QRectF(full.rect()));
    return shown;
}

QString path()
{
    return QStringLiteral(":/images/ZeredLogo.png");
}

// The decoded picture in the format a pixmap made from it holds, which the view's paint samples:
// off the GUI thread a pixmap may not be made.
QImage asShown(QImage picture)
{
    if (picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

ZeredLogoView::ZeredLogoView(qreal side, qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , side_(side)
    , cornerRadius_(cornerRadius)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoding the full picture takes longer than a frame: the picture at the size the view will
    // most likely show is made on a worker while the rest of its screen is built.
    const qreal ratio = parent ? parent->devicePixelRatioF() : qGuiApp->devicePixelRatio();
    readied_ = QtConcurrent::run(Workers::pool(), [side, ratio] {
        Readied readied;
        const QImage full = asShown(QImage(path()));
        readied.pictureSize = full.size();
        const QSizeF pixels =
            QSizeF(full.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatio) * ratio;
        if (!full.isNull() && pixels == QSizeF(pixels.toSize()))
            readied.shown = sampled(full, pixels.toSize());
        return readied;
    });
}

ZeredLogoView::~ZeredLogoView()
{
    // One not started yet is not made; one being made is waited for: a task may not outlive its
    // view, whose process may be ending (its resources and libraries going away under it).
    readied_.cancel();
    readied_.waitForFinished();
}

QPixmap ZeredLogoView::logo()
{
    return BundledImages::load(path());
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
    if (pictureSize_.isEmpty() && readied_.isValid()) {
        // Waits for the worker when it is not done yet; one not started yet runs here.
        const Readied readied = readied_.result();
        readied_ = {};
        pictureSize_ = readied.pictureSize;
        shown_ = readied.shown;
    }
    if (pictureSize_.isEmpty()) {
        full_ = logo().toImage();
        pictureSize_ = full_.size();
    }
    const QTransform device = p.deviceTransform();
    const qreal ratio = p.device()->devicePixelRatioF();
    const QRectF shown = target(pictureSize_);
    const QRectF onDevice = device.mapRect(shown);
    const auto whole = [](qreal v) { return v == std::round(v); };
    const bool kept = device.type() <= QTransform::TxScale && device.m11() == ratio &&
                      device.m22() == ratio && whole(onDevice.x()) && whole(onDevice.y()) &&
                      whole(onDevice.width()) && whole(onDevice.height());
    if (!kept) {
        if (full_.isNull())
            full_ = logo().toImage();
        paintLogo(p, full_, target(full_.size()));
        return;
    }
    const QSize pixels = onDevice.size().toSize();
    if (shown_.size() != pixels) {
        // The same sampling as drawing the full picture into the view, without the clip.
        shown_ = sampled(full_.isNull() ? logo().toImage() : full_, pixels);
    }
    full_ = QImage();
    paintLogo(p, shown_, shown);
}

} // namespace zered
