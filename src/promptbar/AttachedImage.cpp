#include "promptbar/AttachedImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace zered {

std::optional<AttachedImage> AttachedImage::make(const QImage& image, const QString& name)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    // JPEG has no alpha: flatten onto white instead of letting transparent pixels turn black.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.setDevicePixelRatio(image.devicePixelRatio());
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, image);
    }
    if (!writer.write(opaque) || jpeg.isEmpty())
        return std::nullopt;
    return AttachedImage{image, name, jpeg};
}

} // namespace zered
