#include "platform/PdfChooser.h"

#include "platform/OneFileDialog.h"

namespace zered {

QString FileDialogPdfChooser::nameFilter()
{
    // Native dialogs (GTK's) match patterns case-sensitively: the extension is spelt in every
    // case, and the pattern itself is kept out of the filter's label.
    return QStringLiteral("PDF documents (*.[pP][dD][fF])");
}

void FileDialogPdfChooser::configure(QFileDialog& dialog)
{
    OneFileDialog::configure(dialog, nameFilter());
}

std::optional<QString> FileDialogPdfChooser::choosePdf(QWidget* parent)
{
    return OneFileDialog::run(parent, nameFilter());
}

} // namespace zered
