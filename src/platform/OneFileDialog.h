#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

namespace zered {

// The file dialog of the choosers that take one existing file: folders and the files the name
// filter lets through, the filter's patterns kept out of its label.
namespace OneFileDialog {
void configure(QFileDialog& dialog, const QString& nameFilter);
// Runs the dialog modally; the chosen file's path, nothing when the user cancels.
std::optional<QString> run(QWidget* parent, const QString& nameFilter);
// Runs a dialog made with `new` and deletes it; the first chosen file. Nothing when the user
// cancels, or when the dialog went with its parent while it ran (a page rebuilt meanwhile).
std::optional<QString> exec(QFileDialog* dialog);
} // namespace OneFileDialog

} // namespace zered
