#include "platform/ImagePicker.h"

#include "platform/OneFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>

namespace zered {

std::optional<PickedImage> FileDialogImagePicker::pickImage(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choisir une image"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    dialog->setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    const std::optional<QString> file = OneFileDialog::exec(dialog);
    if (!file)
        return std::nullopt;
    return PickedImage{QImage(), nameFor(*file), *file};
}

std::optional<PickedImage> FileDialogImagePicker::load(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return PickedImage{std::move(image), nameFor(path)};
}

QString FileDialogImagePicker::nameFor(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace zered
