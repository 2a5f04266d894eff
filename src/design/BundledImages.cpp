#include "design/BundledImages.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

namespace zered::BundledImages {

namespace {
// Touched on the GUI thread only; the workers decode into their futures.
QHash<QString, QFuture<QImage>>& decoding()
{
    static QHash<QString, QFuture<QImage>> futures;
    return futures;
}
} // namespace

QString brandBackdropPath()
{
    return QStringLiteral(":/images/BrandGradientBG.png");
}

void prefetch(const QString& path)
{
    if (decoding().contains(path))
        return;
    decoding().insert(path, QtConcurrent::run([path] { return QImage(path); }));
}

QPixmap pixmap(const QString& path)
{
    const auto it = decoding().constFind(path);
    if (it == decoding().cend())
        return QPixmap(path);
    return QPixmap::fromImage(it->result());
}

QPixmap filling(const QPixmap& picture, QSize size, qreal devicePixelRatio)
{
    const QSize target = size * devicePixelRatio;
    if (picture.isNull() || target.isEmpty())
        return {};
    const QPixmap filled = picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap cropped = filled.copy((filled.width() - target.width()) / 2,
                                  (filled.height() - target.height()) / 2, target.width(), target.height());
    cropped.setDevicePixelRatio(devicePixelRatio);
    return cropped;
}

} // namespace zered::BundledImages
