#include "platform/OneFileDialog.h"

#include <QFileDialog>

namespace zered::OneFileDialog {

void configure(QFileDialog& dialog, const QString& nameFilter)
{
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(nameFilter);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
}

std::optional<QString> run(QWidget* parent, const QString& nameFilter)
{
    QFileDialog dialog(parent);
    configure(dialog, nameFilter);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace zered::OneFileDialog
