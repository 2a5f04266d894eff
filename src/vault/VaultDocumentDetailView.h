#pragma once

#include "design/ModalLayer.h"
#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/VaultDocument.h"
#include "model/VaultFolder.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zered {

class ActivityIndicator;
class DocumentFolderMenu;
class DocumentPreviewLoader;
class DocumentPreviewView;
class FailureNote;
class HorizontalScrollRow;
class InteractiveResponseView;
class PillButton;
class RichMessageView;
class RoundedBox;
class ZeredStrings;

// Where the detail view reads the language and fetches previews; the process-wide ones where
// left empty.
struct DocumentDetailServices
{
    DocumentPreviewLoader* loader = nullptr;
    ZeredStrings* strings = nullptr;
};

// One Vault document over the window's content: category, title, date and word count, folder,
// tags and content (a file preview, the note with its checkboxes and questions, a stored form,
// or an empty state), with buttons to edit the title, save, delete and close. It is a layer of
// its host, never reads or writes the backend, and reports every change through its callbacks;
// the host stores it and passes the updated document back with setDocument().
class VaultDocumentDetailView : public ModalLayer
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    using RenameAction = std::function<void(const QString&)>;
    using ResponsesAction = std::function<void(const InteractiveResponse&)>;
    using SaveAction =
        std::function<void(const QString&, const QString&, const InteractiveResponse&)>;
    using MoveAction = std::function<void(std::optional<QUuid>)>;
    using TagsAction = std::function<void(const QStringList&)>;

    enum class ContentChoice { Preview, Note, Interactive, Nothing, Empty };

    VaultDocumentDetailView(const VaultDocument& document, const QList<VaultFolder>& folders,
                            Action onDismiss, Action onDelete, RenameAction onRename,
                            ResponsesAction onResponsesUpdate, SaveAction onSave,
                            MoveAction onMoveToFolder, TagsAction onUpdateTags, QWidget* host,
                            DocumentDetailServices services = {});
    ~VaultDocumentDetailView() override;

    // The fonts the panel draws its first frame in (header, folder row, tags, content headings).
    static QList<QFont> firstFrameFonts();

    // What the user typed for the document and has not stored yet, and the note of a change the
    // host could not store: the host keeps it while no panel shows the document (the user went
    // to another page, or the refusal came after the panel closed) and gives it to the next.
    struct Draft
    {
        QString editedTitle;
        bool editingTitle = false;
        QString content;
        QStringList tags;
        QString newTag;
        bool editingTags = false;
        QString notStored;
    };
    enum class Change { Title, Content, Folder, Tags, Answers };

    // The host's newest value. Another document (another id) refills the working copies; the
    // same document keeps them.
    void setDocument(const VaultDocument& document);
    void setFolders(const QList<VaultFolder>& folders);
    const VaultDocument& document() const { return document_; }

    // Which content the document shows; `isFetchable` says whether a stored address may be
    // previewed (anything else counts as an address that does not parse).
    static ContentChoice contentChoice(const VaultDocument& document,
                                       const std::function<bool(const QUrl&)>& isFetchable);

    // The working copies a panel starts from for a document.
    static Draft draftOf(const VaultDocument& document);
    Draft draft() const;
    // Whether draft() holds anything the document does not: an edit not stored, or a note.
    bool holdsDraft() const;
    // Whether the user typed anything the document does not hold (a note aside).
    bool holdsEdit() const;
    void restoreDraft(const Draft& draft);
    // The host could not store a change this panel reported (`failure` says why): the panel says
    // so until the next change it reports, and keeps what the user typed to try again; a folder
    // choice (`folder`) shows the stored folder again, unless another one was chosen since.
    void showNotStored(Change change, const QString& failure,
                       std::optional<QUuid> folder = std::nullopt);
    QString notStoredText() const;

    // The view's operations.
    bool hasUnsavedChanges() const;
    void startTitleEdit();
    void commitTitleEdit();
    void saveChanges();
    QString currentFolderName() const;
    void toggleFolderPicker();
    void moveToNoFolder();
    void moveToFolder(const VaultFolder& folder);
    void toggleTagEditing();
    void commitNewTag();
    // A tag as the tag field adds it: trimmed, without "#", in lower case.
    static QString normalizedTag(const QString& typed);
    void removeTag(const QString& tag);
    void saveTags();
    void updateDraftContent(const QString& content);
    void applyFormResponses(const InteractiveResponse& responses);

    // Its state.
    bool isEditingTitle() const { return isEditingTitle_; }
    QString editedTitle() const { return editedTitle_; }
    void setEditedTitle(const QString& title);
    QString draftContent() const { return draftContent_; }
    const InteractiveResponse& draftResponses() const { return draftResponses_; }
    bool isSaving() const { return isSaving_; }
    QStringList draftTags() const { return draftTags_; }
    QString newTagText() const { return newTagText_; }
    void setNewTagText(const QString& text);
    bool isEditingTags() const { return isEditingTags_; }
    bool showFolderPicker() const { return showFolderPicker_; }
    std::optional<QUuid> currentFolderId() const { return currentFolderId_; }
    ContentChoice shownContent() const { return shownContent_; }

    // Its pieces.
    QLabel* titleLabel() const { return titleLabel_; }
    QLineEdit* titleField() const { return titleField_; }
    PillButton* titleEditButton() const { return titleEdit_; }
    PillButton* saveButton() const { return saveButton_; }
    PillButton* deleteButton() const { return delete_; }
    PillButton* closeButton() const { return close_; }
    QList<QWidget*> badges() const;
    QLabel* folderNameLabel() const { return folderName_; }
    PillButton* changeFolderButton() const { return change_; }
    DocumentFolderMenu* folderMenu() const;
    PillButton* tagsSaveButton() const { return tagsSave_; }
    PillButton* tagsEditButton() const { return tagsEdit_; }
    QLineEdit* tagField() const { return tagField_; }
    PillButton* tagAddButton() const { return tagAdd_; }
    QLabel* noTagsLabel() const { return noTags_; }
    QList<QWidget*> tagChips() const;
    RichMessageView* noteView() const { return note_; }
    InteractiveResponseView* formView() const { return form_; }
    QWidget* interactiveActionsCard() const { return actionsCard_; }
    DocumentPreviewView* previewView() const { return preview_; }
    QWidget* contentArea() const { return content_; }
    // The note that a change was not stored; hidden while there is none.
    QWidget* notStoredNote() const { return notStoredNote_; }

private:
    void fillWorkingCopies();
    QWidget* buildHeader();
    QWidget* buildFolderRow(QWidget* parent);
    QWidget* buildTagsBlock(QWidget* parent);
    QWidget* buildNotStoredNote();
    void setNotStored(const QString& text);
    void refreshNote();
    void refreshHeader();
    void refreshBadges();
    void refreshSaveButton();
    void refreshFolderRow();
    void refreshTags();
    void refreshTexts();
    void rebuildContent();
    void refreshInteractiveActions();
    InteractiveResponseView* makeForm(const QList<InteractiveElement>& elements);
    QString noFolderText() const;
    QString wordCountText(qint64 count) const;
    QString previewName() const;

    VaultDocument document_;
    QList<VaultFolder> folders_;
    Action onDismiss_;
    Action onDelete_;
    RenameAction onRename_;
    ResponsesAction onResponsesUpdate_;
    SaveAction onSave_;
    MoveAction onMoveToFolder_;
    TagsAction onUpdateTags_;
    DocumentPreviewLoader& loader_;
    ZeredStrings& strings_;

    bool isEditingTitle_ = false;
    QString editedTitle_;
    QString draftContent_;
    InteractiveResponse draftResponses_;
    bool isSaving_ = false;
    QStringList draftTags_;
    QString newTagText_;
    bool isEditingTags_ = false;
    bool showFolderPicker_ = false;
    std::optional<QUuid> currentFolderId_;
    ContentChoice shownContent_ = ContentChoice::Nothing;
    std::optional<QList<InteractiveElement>> parsedElements_;

    QString notStored_;
    // The panel opened with an edit kept from an earlier one: the note says it is not saved yet
    // (while no failure is to be told).
    bool keptEdit_ = false;
    QWidget* notStoredNote_ = nullptr;
    FailureNote* notStoredBox_ = nullptr;

    QLabel* categoryIcon_ = nullptr;
    QLabel* categoryLabel_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    RoundedBox* titleBox_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    QWidget* badgeRow_ = nullptr;
    PillButton* titleEdit_ = nullptr;
    PillButton* saveButton_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    PillButton* delete_ = nullptr;
    PillButton* close_ = nullptr;

    QLabel* folderIcon_ = nullptr;
    QLabel* folderName_ = nullptr;
    PillButton* change_ = nullptr;
    QPointer<DocumentFolderMenu> menu_;

    PillButton* tagsSave_ = nullptr;
    PillButton* tagsEdit_ = nullptr;
    QLabel* noTags_ = nullptr;
    HorizontalScrollRow* tagChipRow_ = nullptr;
    RoundedBox* tagInputRow_ = nullptr;
    QLineEdit* tagField_ = nullptr;
    PillButton* tagAdd_ = nullptr;

    QVBoxLayout* contentColumn_ = nullptr;
    QWidget* content_ = nullptr;
    RichMessageView* note_ = nullptr;
    QWidget* actionsCard_ = nullptr;
    InteractiveResponseView* form_ = nullptr;
    DocumentPreviewView* preview_ = nullptr;
};

} // namespace zered
