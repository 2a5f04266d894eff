#pragma once

#include <QImage>
#include <QString>
#include <optional>

class QWidget;

namespace zered {

struct PickedImage
{
    QImage image;   // null when only `path` is known yet
    QString name;   // the file name without its last extension
    QString path{}; // the file, for a caller that loads it itself (off the GUI thread)
};

// Lets the user choose one image file.
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    // Nothing when the user cancels. A result without an image names the file to load.
    virtual std::optional<PickedImage> pickImage(QWidget* parent) = 0;
};

// A modal file dialog titled "Choisir une image", limited to the image formats Qt can read. It
// hands back the path and name only: decoding a large photo is the caller's, off the GUI thread.
class FileDialogImagePicker final : public ImagePicker
{
public:
    std::optional<PickedImage> pickImage(QWidget* parent) override;

    // Loads the file as an image and names it; nothing when it does not load.
    static std::optional<PickedImage> load(const QString& path);
    // holiday.final.png gives holiday.final; a name without extension stays whole.
    static QString nameFor(const QString& path);
};

} // namespace zered
