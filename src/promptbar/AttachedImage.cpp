#include "promptbar/AttachedImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace zered {

std::optional<AttachedImage> AttachedImage::make(const QImage& image, const QString& name)
{
    if (image.isNull())
        return std::nullopt;
    // A palette file (a PNG of two colours comes one bit a pixel) is widened to true colour here,
    // away from the GUI thread: Qt's smooth scaling and its painter take a one-bit picture for a
    // stencil drawn in black, whatever its colour table says, so the chip would show black and
    // white where the picture has colour.
    QImage picture = image;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ||
        image.format() == QImage::Format_Indexed8) {
        picture = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    // JPEG has no alpha: flatten onto white instead of letting transparent pixels turn black.
    QImage opaque = picture;
    if (picture.hasAlphaChannel()) {
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        opaque.setDevicePixelRatio(picture.devicePixelRatio());
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, picture);
    }
    if (!writer.write(opaque) || jpeg.isEmpty())
        return std::nullopt;
    return AttachedImage{picture, name, jpeg};
}

} // namespace zered
