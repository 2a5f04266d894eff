#pragma once

#include "model/InteractiveResponse.h"
#include "model/VaultDocument.h"
#include "model/VaultFolder.h"
#include "vault/DocumentDrafts.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace zered {

class ActivityIndicator;
class ChatViewModel;
class ClipboardWriter;
class DocumentPreviewLoader;
class FailureNote;
class PillButton;
class TemplateCard;
class TemplatesEmptyState;
class TemplatesViewMemory;
class VaultAnswerWriter;
class VaultDocumentDetailView;
class VaultService;
class ZeredStrings;

// What the open template's panel reports back to the tab.
struct TemplateDetailCallbacks
{
    std::function<void()> onDismiss;
    std::function<void()> onDelete;
    std::function<void(const QString& title)> onRename;
    std::function<void(const QString& title, const QString& content)> onSave;
    std::function<void(const QStringList& tags)> onUpdateTags;
    std::function<void(const InteractiveResponse& responses)> onResponsesUpdate;
    std::function<void(std::optional<QUuid> folderId)> onMoveToFolder;
};

// The panel a template opens in (the Vault's document detail view), with the ways to hand it the
// tab's newest copy of the document and the user's folders.
struct TemplateDetailPanel
{
    QWidget* widget = nullptr;
    std::function<void(const VaultDocument&)> setDocument;
    std::function<void(const QList<VaultFolder>&)> setFolders;
};
using TemplateDetailFactory =
    std::function<TemplateDetailPanel(const VaultDocument&, const QList<VaultFolder>& folders,
                                      TemplateDetailCallbacks, QWidget* host)>;

// What the tab uses besides the shared view model; the process-wide ones (and the Vault's
// document detail view) where left empty.
struct TemplatesViewServices
{
    VaultService* vault = nullptr;
    ClipboardWriter* clipboard = nullptr;
    ZeredStrings* strings = nullptr;
    TemplateDetailFactory detail;
    // Where the Vault's detail view fetches previews.
    DocumentPreviewLoader* previewLoader = nullptr;
    // Where the answers given in the panel are stored (the Vault service's own writer, which the
    // Vault tab shares, when left empty); it must outlive its writes.
    VaultAnswerWriter* answers = nullptr;
};

// The Templates tab: the user's template documents as a two-column grid of cards, opened in
// the document detail panel for renaming, editing, tagging, answering its questions and moving
// it to one of the user's folders, deleted from a card or the panel, and a button that asks the
// main window for the new-template sheet. Every change goes through VaultService and is followed
// by a reload of ChatViewModel::allVaultDocuments; the answers are kept as a form's answers are
// (VaultAnswerWriter: each change, newest wins). A change the backend does not store is told in
// the panel, which keeps showing what is stored and what the user typed, to send again; told at
// the template's next opening when the panel closed or showed another meanwhile. A delete it
// does not do is told above the grid, and so is a new template it does not store once its sheet
// has closed, offered again. What the user typed in the open template and has not stored comes
// back with the next visit (the main window makes the tab anew each time).
class TemplatesView : public QWidget
{
    Q_OBJECT
public:
    using Write = std::function<QCoro::Task<void>()>;
    using Patch = std::function<void(VaultDocument&)>;
    // A write's failure text; none once stored.
    using Outcome = std::optional<QString>;
    // A delete the backend did not do: the template's title and why.
    struct DeleteFailure
    {
        QString title;
        QString reason;
    };
    // A new template the backend did not store (or may not have: `unconfirmed`) once its sheet
    // had closed: what was typed, and why.
    struct UnsavedTemplate
    {
        VaultDocument document;
        QString reason;
        bool unconfirmed = false;
    };

    TemplatesView(QUuid userId, ChatViewModel& chatViewModel, TemplatesViewServices services = {},
                  QWidget* parent = nullptr);
    ~TemplatesView() override;

    // The fonts of the tab's first frame: the page's and its cards'.
    static QList<QFont> firstFrameFonts();

    // The template documents of allVaultDocuments, in that list's order.
    QList<VaultDocument> templates() const;

    void newTemplate();
    void openTemplate(const VaultDocument& templateDocument);
    QCoro::Task<void> reloadTemplates();
    QCoro::Task<void> deleteTemplateFromCard(VaultDocument templateDocument);
    QCoro::Task<void> deleteTemplateFromPanel(VaultDocument templateDocument);
    QCoro::Task<void> renameTemplate(VaultDocument templateDocument, QString title);
    QCoro::Task<void> updateTemplateDocument(VaultDocument templateDocument, QString title,
                                             QString content);
    QCoro::Task<void> updateTemplateTags(VaultDocument templateDocument, QStringList tags);
    QCoro::Task<void> moveTemplate(VaultDocument templateDocument, std::optional<QUuid> folderId);
    void answerTemplate(const VaultDocument& templateDocument,
                        const InteractiveResponse& responses);
    // The user's folders, offered by the panel's folder picker.
    QCoro::Task<void> loadFolders();

    bool isLoading() const { return isLoading_; }
    const std::optional<VaultDocument>& selectedTemplate() const { return selectedTemplate_; }
    const QList<VaultFolder>& folders() const { return folders_; }

    // Its widgets (null while absent).
    QList<TemplateCard*> cards() const;
    TemplatesEmptyState* emptyState() const;
    ActivityIndicator* spinner() const;
    PillButton* newTemplateButton() const;
    QWidget* detailPanel() const { return panel_.widget; }
    // The note of a delete the backend did not do; hidden while there is none.
    FailureNote* deleteNote() const { return deleteNote_; }
    // The note that the documents' read stopped short, so templates may be missing; hidden
    // otherwise.
    FailureNote* readNote() const { return readNote_; }
    // The note of a new template not stored after its sheet closed, with its "Try again" (which
    // opens the new-template sheet with what was typed); hidden while there is none.
    FailureNote* unsavedNote() const { return unsavedNote_; }
    void retryUnsaved();

    // The edits typed in templates and not stored: in the open panel of the tab that `memory`
    // serves, and kept from panels left earlier.
    static QList<DocumentDrafts::UnsavedEdit> unsavedEdits(const TemplatesViewMemory& memory);
    // Stores them all, as the panel's Save and its tags' Save would, also while no tab is there:
    // why the first refused one was not stored, or nothing.
    static QCoro::Task<Outcome> storeUnsavedEdits(QPointer<TemplatesViewMemory> memory);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void rebuild();
    void ensureBuilt() const;
    void build();
    void buildCards(qsizetype count);
    void buildLaterCardsSoon();
    void buildLaterCards(quint64 generation);
    void setSelectedTemplate(std::optional<VaultDocument> document);
    // The open template takes a change only when it is the template that changed.
    void patchSelected(const QUuid& id, const Patch& change);
    // The Vault's document detail view, when the open panel is one.
    VaultDocumentDetailView* detailView() const;
    // One change through the Vault service and the reload, then its outcome settled: the open
    // template takes it once stored; a refusal goes to the panel showing the template, or waits
    // for its next panel (also when the tab went meanwhile).
    QCoro::Task<void> change(VaultDocument templateDocument, QString failurePrefix, Write write,
                             PanelChange edit);
    // The same, for the tab (when there is one), the memory and the model it names; answers
    // the outcome.
    struct Context
    {
        QPointer<TemplatesView> view;
        QPointer<TemplatesViewMemory> memory;
        QPointer<ChatViewModel> model;
        QUuid user;
    };
    static QCoro::Task<Outcome> settleChange(Context context, VaultDocument templateDocument,
                                             QString failurePrefix, Write write, PanelChange edit);
    QCoro::Task<void> deleteTemplate(VaultDocument templateDocument, bool fromPanel);
    // The writes of a template's answers are done: `failure` says why the newest were not stored.
    void settleAnswers(const QUuid& id, const Outcome& failure);
    void showDeleteFailure(std::optional<DeleteFailure> failure);
    void refreshDeleteNote();
    void refreshReadNote();
    void showUnsaved(std::optional<UnsavedTemplate> unsaved);
    void refreshUnsavedNote();
    // A visit begins as the tab is shown, and ends as it is hidden by itself (not with its
    // window): the template left open with an edit, and a delete refused in between, come back
    // with the next.
    void startVisit();
    void endVisit();

    QUuid userId_;
    QPointer<ChatViewModel> chatViewModel_;
    VaultService& vault_;
    // Made when no clipboard is given; declared before the reference that may point at it.
    std::unique_ptr<ClipboardWriter> ownClipboard_;
    ClipboardWriter& clipboard_;
    ZeredStrings& strings_;
    VaultAnswerWriter& answers_;
    TemplateDetailFactory detailFactory_;

    bool isLoading_ = false;
    bool reloadedOnShow_ = false;
    // A rebuild asked for while out of sight, not made yet.
    bool stale_ = false;
    // The templates whose cards are still to come, in order, after the first slice.
    QList<VaultDocument> unbuiltCards_;
    qsizetype cardsBuilt_ = 0;
    quint64 buildGeneration_ = 0;
    QMetaObject::Connection restAfter_;
    std::optional<VaultDocument> selectedTemplate_;
    QList<VaultFolder> folders_;
    quint64 folderLoads_ = 0;
    // The answers given here, newer than the list until its next reload has them; those not
    // stored leave it.
    QHash<QUuid, InteractiveResponse> answered_;
    // The templates whose answers given here are still being written.
    QSet<QUuid> answering_;
    // What the tab keeps between visits, with the window's model.
    QPointer<TemplatesViewMemory> memory_;
    // The delete the backend did not do last: the template's title and why.
    std::optional<DeleteFailure> failedDelete_;
    FailureNote* deleteNote_ = nullptr;
    FailureNote* readNote_ = nullptr;
    // The new template told unsaved.
    std::optional<UnsavedTemplate> unsaved_;
    FailureNote* unsavedNote_ = nullptr;

    QWidget* background_;
    QWidget* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    PillButton* newButton_ = nullptr;
    std::optional<QUuid> cardAfterLoad_;
    QWidget* body_ = nullptr;
    TemplatesEmptyState* empty_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    QGridLayout* grid_ = nullptr;
    TemplateDetailPanel panel_;
};

} // namespace zered
