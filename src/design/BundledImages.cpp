#include "design/BundledImages.h"
#include "platform/PictureBands.h"
#include "platform/Workers.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace zered::BundledImages {

namespace {
// Touched on the GUI thread only; the workers decode into their futures.
QHash<QString, QFuture<QImage>>& decoding()
{
    static QHash<QString, QFuture<QImage>> futures;
    return futures;
}

// Pictures made ahead at the size a screen will show, one per path: the last size asked for.
struct Filling
{
    QSize size;
    qreal devicePixelRatio = 1;
    QFuture<QImage> picture;
};
QHash<QString, Filling>& fillings()
{
    static QHash<QString, Filling> ahead;
    return ahead;
}

// A decoded picture is kept once, as the pixmap the screens share: the decoded image behind it
// would be a second full copy.
QHash<QString, QPixmap>& pictures()
{
    static QHash<QString, QPixmap> kept;
    return kept;
}
// Decoded premultiplied, as smooth scaling wants it, converted in the decoded picture's own
// memory: the scaling would otherwise convert into a second full copy, split across Qt's pool.
QImage premultiplied(const QString& path)
{
    QImage image(path);
    if (image.format() == QImage::Format_ARGB32)
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// As `filling`, in an image: the crop reads the scaled picture's own rows, which it keeps, rather
// than copying all but a few of them.
QImage filled(const QImage& picture, QSize size, qreal devicePixelRatio)
{
    const QSize target = size * devicePixelRatio;
    if (picture.isNull() || target.isEmpty())
        return {};
    auto* scaled = new QImage(
        picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    const int left = (scaled->width() - target.width()) / 2;
    const int top = (scaled->height() - target.height()) / 2;
    QImage cropped(
        scaled->constScanLine(top) + qsizetype(left) * scaled->depth() / 8, target.width(),
        target.height(), scaled->bytesPerLine(), scaled->format(),
        [](void* kept) { delete static_cast<QImage*>(kept); }, scaled);
    cropped.setDevicePixelRatio(devicePixelRatio);
    return cropped;
}
} // namespace

QString brandBackdropPath()
{
    return QStringLiteral(":/images/BrandGradientBG.png");
}

QPixmap load(const QString& path)
{
    return QPixmap::fromImage(QImage(path));
}

void prefetch(const QString& path)
{
    if (decoding().contains(path) || pictures().contains(path))
        return;
    decoding().insert(path, QtConcurrent::run(Workers::pool(), [path] { return QImage(path); }));
}

QPixmap pixmap(const QString& path)
{
    if (const auto kept = pictures().constFind(path); kept != pictures().cend())
        return *kept;
    const auto it = decoding().find(path);
    if (it == decoding().end())
        return load(path);
    const QPixmap picture = QPixmap::fromImage(it->takeResult());
    decoding().erase(it);
    pictures().insert(path, picture);
    return picture;
}

void prefetchFilling(const QString& path, QSize size, qreal devicePixelRatio)
{
    const auto it = fillings().find(path);
    if (it != fillings().end() && it->size == size && it->devicePixelRatio == devicePixelRatio)
        return;
    // A window's edge dragged asks for a size at each step: one still waiting for a worker is
    // not made at all, so the last size is not queued behind all the others.
    if (it != fillings().end())
        it->picture.cancel();
    // The same steps as on the GUI thread, so the picture is the same to the pixel; raster
    // pixmaps may be made on any thread.
    fillings().insert(
        path,
        {size, devicePixelRatio, QtConcurrent::run(Workers::pool(), [path, size, devicePixelRatio] {
             return compact(filled(premultiplied(path), size, devicePixelRatio));
         })});
}

QImage takeFilling(const QString& path, QSize size, qreal devicePixelRatio)
{
    const auto it = fillings().find(path);
    if (it == fillings().end() || it->size != size || it->devicePixelRatio != devicePixelRatio)
        return {};
    const QImage picture = it->picture.takeResult();
    fillings().erase(it);
    return picture;
}

void release(const QString& path)
{
    // A decode still running finishes on its worker and is then dropped with its future; one
    // still waiting for a worker is not made.
    if (const auto it = decoding().find(path); it != decoding().end()) {
        it->cancel();
        decoding().erase(it);
    }
    pictures().remove(path);
    if (const auto it = fillings().find(path); it != fillings().end()) {
        it->picture.cancel();
        fillings().erase(it);
    }
}

bool isKept(const QString& path)
{
    return decoding().contains(path) || pictures().contains(path) || fillings().contains(path);
}

QPixmap filling(const QPixmap& picture, QSize size, qreal devicePixelRatio)
{
    return QPixmap::fromImage(filled(picture.toImage(), size, devicePixelRatio));
}

QImage compact(const QImage& image)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        return image;
    if (image.format() != QImage::Format_RGB32) {
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) != 255)
                    return image;
        }
    }
    // Drawn, each pixel is widened back to the same opaque colour.
    return PictureBands::converted(image, QImage::Format_RGB888);
}

} // namespace zered::BundledImages

namespace zered {

FittedPicture::FittedPicture(QString path, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
{
    dropFull_.setSingleShot(true);
    dropFull_.setInterval(1000);
    connect(&dropFull_, &QTimer::timeout, this, [this] {
        full_ = QPixmap();
        BundledImages::release(path_);
    });
}

void FittedPicture::paint(QPainter& painter, QSize size, qreal devicePixelRatio)
{
    if (fitted_.size() != size * devicePixelRatio ||
        fitted_.devicePixelRatio() != devicePixelRatio) {
        fitted_ = BundledImages::takeFilling(path_, size, devicePixelRatio);
        if (fitted_.isNull()) {
            if (full_.isNull())
                full_ = BundledImages::pixmap(path_);
            fitted_ = BundledImages::compact(
                BundledImages::filled(full_.toImage(), size, devicePixelRatio));
            if (!full_.isNull())
                dropFull_.start();
        }
    }
    painter.drawImage(QPointF(0, 0), fitted_);
}

} // namespace zered
