#pragma once

#include "model/InteractiveResponse.h"
#include "model/ListRead.h"
#include "model/VaultDocument.h"
#include "model/VaultFolder.h"
#include "vault/DocumentDrafts.h"
#include "vault/VaultSearch.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zered {

class ChatViewModel;
class VaultAnswerWriter;
class DocumentPreviewLoader;
class FailureNote;
class FolderFilterPill;
class HorizontalScrollRow;
class NewFolderView;
class PillButton;
class VaultEmptyState;
class VaultGridView;
class VaultSearchFade;
class VaultService;
class VaultViewModel;
class ZeredStrings;

// Where the Vault tab reads and writes; the process-wide ones where left empty.
struct VaultViewServices
{
    VaultService* vault = nullptr;
    ZeredStrings* strings = nullptr;
    DocumentPreviewLoader* previewLoader = nullptr;
};

// The main window's Vault tab: a scrolling page with a header, the search field, the folder row
// and one content area (loading, load error, empty Vault, no results, or the count and the grid
// of cards), the "Add to Vault" button in the bottom trailing corner, the new-folder sheet and
// the document panel over it. The documents live in its VaultViewModel; window state comes and
// goes through ChatViewModel. Loads each time it is shown. Hidden by itself (not with its window)
// it ends a visit and is shown again as a new tab would be, but for a document left with an edit
// not stored, which is open again with it.
class VaultView : public QWidget
{
    Q_OBJECT
public:
    enum class Content { Loading, Error, EmptyVault, NoResults, Results };
    // The first rule that holds: loading; an error with no items; no items and no search text;
    // nothing visible; otherwise the results.
    static Content contentChoice(bool isLoading, bool hasError, bool hasItems, bool hasSearchText,
                                 bool hasVisibleItems);

    VaultView(QUuid userId, ChatViewModel& chatViewModel, VaultViewServices services = {},
              QWidget* parent = nullptr);
    ~VaultView() override;

    // The fonts of the tab's first frame: the page's and its cards'.
    static QList<QFont> firstFrameFonts();
    // Loads them once all is at rest (once a process), so that the tab's first frame, a click
    // away, does not.
    static void readyFirstFrame();

    VaultViewModel& viewModel() const { return *viewModel_; }
    // The documents the grid shows, computed once per change of the documents, the search text
    // or the folder.
    QList<VaultDocument> filteredItems() const;
    int filteredCount() const { return int(visible_.size()); }
    Content content() const { return content_; }

    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    const std::optional<VaultDocument>& selectedDocument() const { return selectedDocument_; }
    void setSelectedDocument(std::optional<VaultDocument> document);
    const QList<VaultFolder>& folders() const { return folders_; }
    const std::optional<QUuid>& selectedFolderId() const { return selectedFolderId_; }
    void setSelectedFolderId(std::optional<QUuid> id);
    bool showNewFolderSheet() const { return !newFolderSheet_.isNull(); }
    void setShowNewFolderSheet(bool show);

    // The start-up task: documents, then folders, then a pending document.
    QCoro::Task<void> loadVault();
    QCoro::Task<void> loadFolders();
    QCoro::Task<void> openPendingDocument();
    // Actions; each finishes when the tab is gone. The open document takes the change only when
    // it is still the document acted on, and only once it is stored: a change the backend
    // refused is told in the panel, with what the user typed kept to try again (kept for the
    // document's next panel when none shows it).
    QCoro::Task<void> deleteDocument(VaultDocument document);
    QCoro::Task<void> renameDocument(VaultDocument document, QString title);
    // Every change of a form's answers: the list and the open document take them at once and
    // they are stored (one write at a time per document, the newest last), also when the panel
    // or the tab goes meanwhile. Not stored, the list takes the stored ones back, and the panel
    // showing the document (else its next one) tells it while it keeps the answers given.
    void applyResponses(const VaultDocument& document, const InteractiveResponse& responses);
    // Save: the title and the text (the answers are stored as they change).
    QCoro::Task<void> saveDocument(VaultDocument document, QString title, QString content);
    QCoro::Task<void> moveDocument(VaultDocument document, std::optional<QUuid> folderId);
    QCoro::Task<void> updateTags(VaultDocument document, QStringList tags);
    // The edits typed and not stored: in the open panel, and kept from panels left earlier.
    QList<DocumentDrafts::UnsavedEdit> unsavedEdits() const;
    // Stores them all as the panel's Save and its tags' Save would: why the first refused one
    // was not stored, or nothing. A refused one stays, told in its panel (or its next one).
    QCoro::Task<DocumentDrafts::Outcome> storeUnsavedEdits();
    // Closes the panel: what was typed in it and not stored comes back at the document's next
    // opening.
    void closeDocument();
    // Deletes from the open panel: the panel closes at once, whatever the backend answers (and
    // what was typed in it waits for the next opening, should the document stay).
    void deleteSelectedDocument();
    // The folder leaves the row (and the filter) once the backend has deleted it.
    QCoro::Task<void> deleteFolder(VaultFolder folder);
    // Tells that the delete of `name` (a folder's, or a document's title) was not done, or hides
    // the note for none.
    void tellDeleteFailure(const QString& name, bool folder, const std::optional<QString>& failure);
    void appendFolder(const VaultFolder& folder);
    void openAddItemSheet();

    // The pieces on screen.
    QScrollArea* scrollArea() const { return scroll_; }
    QLineEdit* searchField() const { return searchField_; }
    QAbstractButton* clearButton() const;
    QList<FolderFilterPill*> folderPills() const;
    QAbstractButton* newFolderButton() const;
    VaultGridView* grid() const { return grid_; }
    QLabel* countLabel() const { return countLabel_; }
    PillButton* addButton() const { return addButton_; }
    NewFolderView* newFolderSheet() const;
    QWidget* contentWidget() const;
    QLabel* titleLabel() const { return title_; }
    // The open document's panel; null while none is open (also while one is leaving).
    VaultDocumentDetailView* detailPanel() const;
    // Under the folder row: the folders could not be read, or not all of them; hidden otherwise.
    FailureNote* folderNote() const { return folderNote_; }
    // Above the grid: the last delete asked for (a document or a folder) that was not done.
    FailureNote* deleteNote() const { return deleteNote_; }
    // Above the documents: not all of them could be read; hidden otherwise.
    FailureNote* readNote() const { return readNote_; }

    void setVisible(bool visible) override;

Q_SIGNALS:
    // The open document changed (opened, updated, closed).
    void selectedDocumentChanged();
    void foldersChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildSearchField(QWidget* parent);
    QWidget* buildContent(QWidget* parent);
    void retranslate();
    QString newFolderName() const;
    void startVisit();
    void endVisit();
    void readyDocumentPanel();
    void refilter();
    // Where a new search text changes what shows (tab coordinates).
    QRect searchArea() const;
    void refreshContent();
    void rebuildFolderRow();
    void refreshFolderSelection();
    void refreshFolderNote();
    void placeAddButton();
    void refreshPanel();
    std::optional<VaultDocument> loadedItem(const QUuid& id) const;
    void patchSelected(const QUuid& id, const std::function<void(VaultDocument&)>& change);
    // The open document gives way to `next`.
    void letAnswersGo(const std::optional<VaultDocument>& next);
    // What an action's answer does: the stored change reaches the open document; a refused one
    // goes to the panel that shows the document, or into the draft kept for it.
    void settle(const VaultDocument& document, const DocumentDrafts::Outcome& failure,
                const PanelChange& change);
    // Stores a change of a panel, and settles it (see settle()).
    QCoro::Task<DocumentDrafts::Outcome> store(VaultDocument document, PanelChange change);
    // The writes of a document's answers are done: `failure` says why the newest were not stored.
    void settleAnswers(const QUuid& id, const std::optional<QString>& failure);

    QUuid userId_;
    ChatViewModel& chat_;
    VaultService& vault_;
    ZeredStrings& strings_;
    DocumentPreviewLoader* previewLoader_;
    VaultViewModel* viewModel_;
    VaultAnswerWriter& answers_;
    VaultSearch search_;
    QList<int> visible_;
    bool newItems_ = true;
    // The documents shown are those a load of an earlier visit brought.
    bool itemsOfEarlierVisit_ = false;
    Content content_ = Content::EmptyVault;

    QString searchText_;
    std::optional<VaultDocument> selectedDocument_;
    QList<VaultFolder> folders_;
    std::optional<QUuid> selectedFolderId_;
    QPointer<NewFolderView> newFolderSheet_;
    QPointer<VaultDocumentDetailView> panel_;
    // What the user typed in a document's panel and has not stored, while no panel shows it: the
    // next panel of the document takes it back. The document open with one when the visit ended
    // opens again at the next.
    DocumentDrafts drafts_;
    // The answers the list held before those given here and not settled yet, per document: what
    // it shows again when they are not stored.
    QHash<QUuid, std::optional<InteractiveResponse>> answersBefore_;
    // Bumped when the tab hides: a start-up task of an earlier showing stops at its next step.
    quint64 showing_ = 0;
    // The showing about to come has begun its visit already.
    bool visitStarted_ = false;
    // Folder list reads (the newest fills the row) and local folder changes (a read that spans
    // one is made again).
    quint64 folderLoads_ = 0;
    quint64 folderChanges_ = 0;
    // How the folders' last read went: why it failed, or that it stopped short.
    std::optional<QString> folderFailure_;
    std::optional<ShortRead> foldersShortRead_;

    QScrollArea* scroll_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    PillButton* clear_ = nullptr;
    HorizontalScrollRow* folderRow_ = nullptr;
    FailureNote* folderNote_ = nullptr;
    FailureNote* deleteNote_ = nullptr;
    FailureNote* readNote_ = nullptr;
    FolderFilterPill* allPill_ = nullptr;
    PillButton* newFolder_ = nullptr;
    QWidget* loadingRow_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    QWidget* messageSlot_ = nullptr;
    QVBoxLayout* messageLayout_ = nullptr;
    VaultEmptyState* emptyState_ = nullptr;
    QWidget* countRow_ = nullptr;
    QLabel* countLabel_ = nullptr;
    VaultGridView* grid_ = nullptr;
    PillButton* addButton_ = nullptr;
    QWidget* addShadow_ = nullptr;
    VaultSearchFade* searchFade_ = nullptr;
};

} // namespace zered
