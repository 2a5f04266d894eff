#include "platform/OneFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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
    auto* dialog = new QFileDialog(parent);
    configure(*dialog, nameFilter);
    return exec(dialog);
}

std::optional<QString> exec(QFileDialog* dialog)
{
    // Never on the stack: a parent deleted inside the dialog's own event loop deletes its
    // children, and a dialog on the stack would then be destroyed a second time.
    const QPointer<QFileDialog> guard(dialog);
    const QPointer<QWidget> owner =
        dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const int result = dialog->exec();
    // Where no window manager hands the keyboard back to the window the dialog came from, the
    // window takes it itself, once the manager has had its turn.
    if (owner)
        QTimer::singleShot(250, owner, [owner] {
            if (owner->isVisible() && !QApplication::activeWindow())
                owner->activateWindow();
        });
    if (!guard)
        return std::nullopt;
    const QStringList files = guard->selectedFiles();
    delete guard.data();
    if (result != QDialog::Accepted || files.isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace zered::OneFileDialog
