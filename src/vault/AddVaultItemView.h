#pragma once

#include "design/ModalLayer.h"
#include "model/VaultCategory.h"
#include "model/VaultDocument.h"
#include "model/VaultFolder.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace zered {

class CategoryChip;
class DocumentFilePicker;
class ElidedLabel;
class FolderPill;
class HorizontalScrollRow;
class PillButton;
class RoundedBox;
class VaultItemSaver;
class VaultService;
class ZeredDropZone;

// Where the add-to-Vault sheet reads folders, hands its saves and asks for a file; the
// process-wide ones where left empty.
struct AddVaultItemServices
{
    VaultService* vault = nullptr;
    VaultItemSaver* saver = nullptr;
    DocumentFilePicker* picker = nullptr;
};

// The sheet through which a signed-in user adds one item to the Vault: a PDF or Word file with a
// title, or a note that has only a title, with a category, tags and an optional folder. It is a
// layer of its host (backdrop and card), not a window. Saving closes it at once; the upload and
// the recording go on in VaultItemSaver, which outlives it. English only.
class AddVaultItemView : public ModalLayer
{
    Q_OBJECT
public:
    using SaveCallback = std::function<void(const VaultDocument&)>;
    using DismissCallback = std::function<void()>;

    // onSave runs once the item is stored, and only while `saveReceiver` still exists (the
    // sheet itself is gone by then). onDismiss asks the host to remove the sheet: the host
    // deletes it later (deleteLater), never inside the call.
    AddVaultItemView(const QUuid& userId, std::optional<VaultCategory> initialCategory,
                     QObject* saveReceiver, SaveCallback onSave, DismissCallback onDismiss,
                     QWidget* host, AddVaultItemServices services = {});
    ~AddVaultItemView() override;

    static const QList<VaultCategory>& categoryChoices();
    // The MIME type stored for a file, from its extension in any letter case.
    static QString mimeType(const QUrl& file);

    // The sheet's operations.
    void handleSelectedFiles(const QList<QUrl>& urls);
    void openFilePanel();
    void clearSelectedFile();
    void commitTagInput();
    void removeTag(const QString& tag);
    QCoro::Task<void> loadFolders();
    void saveItem();

    // What the sheet holds.
    QString title() const;
    VaultCategory selectedCategory() const { return selectedCategory_; }
    std::optional<QUrl> selectedFileURL() const { return selectedFileURL_; }
    std::optional<QString> selectedFileName() const { return selectedFileName_; }
    QString tagInput() const;
    QStringList tags() const { return tags_; }
    QList<VaultFolder> folders() const { return folders_; }
    std::optional<QUuid> selectedFolderId() const { return selectedFolderId_; }
    bool isDragging() const;

    QLineEdit* titleField() const { return titleField_; }
    QLineEdit* tagField() const { return tagField_; }
    PillButton* saveButton() const { return saveButton_; }
    PillButton* cancelButton() const { return cancelButton_; }
    QAbstractButton* closeButton() const { return closeButton_; }
    ZeredDropZone* dropZone() const { return dropZone_; }
    QWidget* fileRow() const;
    QList<CategoryChip*> categoryChips() const { return chips_; }
    QList<FolderPill*> folderPills() const { return pills_; }
    QList<QWidget*> tagChips() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(QWidget* card);
    QWidget* buildSections();
    QWidget* buildFooter();
    void setSelectedCategory(VaultCategory category);
    void setSelectedFolder(std::optional<QUuid> id);
    void rebuildFolderPills();
    void rebuildTagChips();
    void refreshFileRow();
    void refreshTitleLook();

    QUuid userId_;
    QPointer<QObject> saveReceiver_;
    SaveCallback onSave_;
    DismissCallback onDismiss_;
    VaultService& vault_;
    VaultItemSaver& saver_;
    DocumentFilePicker* picker_;
    std::unique_ptr<DocumentFilePicker> ownPicker_;

    VaultCategory selectedCategory_;
    std::optional<QUrl> selectedFileURL_;
    std::optional<QString> selectedFileName_;
    QStringList tags_;
    QList<VaultFolder> folders_;
    std::optional<QUuid> selectedFolderId_;
    // Opened to try a failed save again: the id of a document that may already be stored.
    std::optional<QUuid> retryDocumentId_;
    quint64 folderLoads_ = 0;

    QAbstractButton* closeButton_ = nullptr;
    QList<CategoryChip*> chips_;
    ZeredDropZone* dropZone_ = nullptr;
    RoundedBox* fileRow_ = nullptr;
    ElidedLabel* fileName_ = nullptr;
    RoundedBox* titleBox_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    HorizontalScrollRow* tagChipRow_ = nullptr;
    QLineEdit* tagField_ = nullptr;
    HorizontalScrollRow* folderRow_ = nullptr;
    QList<FolderPill*> pills_;
    QScrollArea* scroll_ = nullptr;
    PillButton* cancelButton_ = nullptr;
    PillButton* saveButton_ = nullptr;
};

} // namespace zered
