#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace zered {

// The one image that goes with the next prompt: kept as JPEG at quality 80, which is what is
// sent.
struct AttachedImage
{
    QImage image; // in true colour, also when the file held a palette
    QString name;
    QByteArray jpegData;

    static constexpr int jpegQuality = 80;

    // Nothing when the image is empty or cannot be encoded.
    static std::optional<AttachedImage> make(const QImage& image, const QString& name);
};

} // namespace zered
