#include "platform/PictureBands.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace zered::PictureBands {

namespace {
// Qt converts whole below two parts of 65536 pixels.
constexpr qsizetype kWholePixels = 2 * 65536 - 1;
constexpr qsizetype kBandBytes = 64 * 1024;

bool indexed(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
           format == QImage::Format_Indexed8;
}

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

QImage converted(QImage image, QImage::Format format)
{
    const qsizetype width = image.width();
    // Indexed pictures carry a colour table and are dithered from the row's number: left to Qt.
    if (onGuiThread() || image.isNull() || image.format() == format ||
        width * image.height() <= kWholePixels || indexed(image.format()) || indexed(format) ||
        format == QImage::Format_Invalid)
        return std::move(image).convertToFormat(format);
    QImage whole(image.size(), format);
    if (whole.isNull())
        return {};
    whole.setDevicePixelRatio(image.devicePixelRatio());
    whole.setDotsPerMeterX(image.dotsPerMeterX());
    whole.setDotsPerMeterY(image.dotsPerMeterY());
    whole.setOffset(image.offset());
    whole.setColorSpace(image.colorSpace());
    for (const QString& key : image.textKeys())
        whole.setText(key, image.text(key));
    // Each band's picture is made and let go in turn: kept small, it is one piece of the worker's
    // own memory used again, not a fresh mapping each time nor one left held once done.
    const qsizetype rowBytes = qsizetype(whole.width()) * whole.depth() / 8;
    const int rows = int(std::clamp<qsizetype>(
        std::min(kWholePixels / width, kBandBytes / rowBytes), 1, image.height()));
    for (int top = 0; top < image.height(); top += rows) {
        const int height = std::min(rows, image.height() - top);
        // The band reads the picture's own rows: no copy of them.
        QImage band(image.constScanLine(top), image.width(), height, image.bytesPerLine(),
                    image.format());
        band.setColorSpace(image.colorSpace());
        const QImage made = band.convertToFormat(format);
        for (int y = 0; y < height; ++y)
            std::memcpy(whole.scanLine(top + y), made.constScanLine(y), size_t(rowBytes));
    }
    return whole;
}

} // namespace zered::PictureBands
