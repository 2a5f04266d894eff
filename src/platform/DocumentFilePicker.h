#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QWidget;

namespace zered {

// Lets the user choose one document file (PDF or Word) to add to the Vault.
class DocumentFilePicker
{
public:
    virtual ~DocumentFilePicker() = default;
    // The chosen file's path; nothing when the user cancels.
    virtual std::optional<QString> pickDocument(QWidget* parent) = 0;
};

// A modal file dialog for one existing file that lists folders and the files whose name ends in
// ".pdf" or ".docx" in any letter case. What it lets through is only a first sieve: the caller's
// own file rule decides.
class FileDialogDocumentFilePicker final : public DocumentFilePicker
{
public:
    std::optional<QString> pickDocument(QWidget* parent) override;

    static QString nameFilter();
    static void configure(QFileDialog& dialog);
};

} // namespace zered
