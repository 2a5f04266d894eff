#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

namespace zered {

// Lets the user choose one PDF file.
class PdfChooser
{
public:
    virtual ~PdfChooser() = default;
    // The chosen file's path; nothing when the user cancels.
    virtual std::optional<QString> choosePdf(QWidget* parent) = 0;
};

// A modal file dialog for one existing file that lists folders and the files whose name ends in
// ".pdf" in any letter case.
class FileDialogPdfChooser final : public PdfChooser
{
public:
    std::optional<QString> choosePdf(QWidget* parent) override;

    // The dialog's name filter.
    static QString nameFilter();
    // Sets the dialog up as choosePdf() runs it.
    static void configure(QFileDialog& dialog);
};

} // namespace zered
