#include "platform/DocumentFilePicker.h"

#include "platform/OneFileDialog.h"

namespace zered {

QString FileDialogDocumentFilePicker::nameFilter()
{
    // GTK's dialog matches patterns case-sensitively, so "Report.PDF" needs its own spelling.
    return QStringLiteral("PDF or Word documents (*.[pP][dD][fF] *.[dD][oO][cC][xX])");
}

void FileDialogDocumentFilePicker::configure(QFileDialog& dialog)
{
    OneFileDialog::configure(dialog, nameFilter());
}

std::optional<QString> FileDialogDocumentFilePicker::pickDocument(QWidget* parent)
{
    return OneFileDialog::run(parent, nameFilter());
}

} // namespace zered
