#include "platform/PdfChooser.h"

#include <QFileDialog>

namespace zered {

QString FileDialogPdfChooser::nameFilter()
{
    // Native dialogs (GTK's) match patterns case-sensitively: the extension is spelt in every
    // case, and the pattern itself is kept out of the filter's label.
    return QStringLiteral("PDF documents (*.[pP][dD][fF])");
}

void FileDialogPdfChooser::configure(QFileDialog& dialog)
{
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(nameFilter());
    dialog.setOption(QFileDialog::HideNameFilterDetails);
}

std::optional<QString> FileDialogPdfChooser::choosePdf(QWidget* parent)
{
    QFileDialog dialog(parent);
    configure(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace zered
