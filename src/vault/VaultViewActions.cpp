#include "vault/VaultView.h"

#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/VaultAnswerWriter.h"
#include "design/ZeredStrings.h"
#include "model/Uuids.h"
#include "platform/Log.h"
#include "vault/FailureNote.h"
#include "vault/VaultViewModel.h"

namespace zered {

QCoro::Task<void> VaultView::loadVault()
{
    const QPointer<VaultView> self(this);
    const quint64 showing = showing_;
    co_await viewModel_->load(userId_);
    if (!self || self->showing_ != showing)
        co_return;
    co_await loadFolders();
    if (!self || self->showing_ != showing)
        co_return;
    co_await openPendingDocument();
}

QCoro::Task<void> VaultView::loadFolders()
{
    const QPointer<VaultView> self(this);
    VaultService& vault = vault_;
    const QUuid userId = userId_;
    const quint64 load = ++folderLoads_;
    for (;;) {
        const quint64 changes = folderChanges_;
        ListRead<VaultFolder> folders;
        std::optional<QString> failure;
        try {
            folders = co_await vault.fetchFolderList(userId);
        } catch (const std::exception& error) {
            // No folders in the row, and a note under it that says why.
            failure = VaultViewModel::description(error);
        }
        // Gone, or a newer load under way: that one fills the row.
        if (!self || self->folderLoads_ != load)
            co_return;
        // A folder made or deleted here meanwhile may be missing from this answer, or still in
        // it: the list is read again.
        if (self->folderChanges_ != changes)
            continue;
        self->folders_ = folders.items;
        self->folderFailure_ = failure;
        self->foldersShortRead_ = folders.shortRead;
        self->rebuildFolderRow();
        self->refreshFolderNote();
        Q_EMIT self->foldersChanged();
        co_return;
    }
}

std::optional<VaultDocument> VaultView::loadedItem(const QUuid& id) const
{
    for (const VaultDocument& item : viewModel_->items()) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

QCoro::Task<void> VaultView::openPendingDocument()
{
    const std::optional<QUuid> pending = chat_.pendingVaultDocId();
    if (!pending)
        co_return;
    // The document the user opened while the tab was loading stays in front of them (with what
    // they may have typed in it): a request from another screen, older than that choice, is
    // dropped.
    const auto anotherOpen = [](const VaultView& view, const QUuid& id) {
        return view.selectedDocument_ && view.selectedDocument_->id != id;
    };
    if (anotherOpen(*this, *pending)) {
        chat_.setPendingVaultDocId(std::nullopt);
        co_return;
    }
    if (const std::optional<VaultDocument> loaded = loadedItem(*pending)) {
        setSelectedDocument(loaded);
        chat_.setPendingVaultDocId(std::nullopt);
        co_return;
    }
    const QPointer<VaultView> self(this);
    const QPointer<ChatViewModel> chat(&chat_);
    VaultService& vault = vault_;
    QList<QUuid> ids;
    ids.append(*pending);
    QList<VaultDocument> found;
    try {
        found = co_await vault.fetchDocuments(ids);
    } catch (const std::exception&) {
        // Dropped without a word, as an id that no longer exists.
    }
    // Gone, or asked for another document meanwhile: that request is handled by its own call.
    if (!self || !chat || chat->pendingVaultDocId() != pending)
        co_return;
    if (!found.isEmpty() && !anotherOpen(*self, *pending))
        setSelectedDocument(found.constFirst());
    chat->setPendingVaultDocId(std::nullopt);
}

QCoro::Task<void> VaultView::deleteDocument(VaultDocument document)
{
    const QPointer<VaultView> self(this);
    // The note tells of the delete asked for last.
    tellDeleteFailure(document.title, false, std::nullopt);
    const VaultViewModel::Outcome failure = co_await viewModel_->deleteDocument(document);
    if (self && failure) {
        zlog(QStringLiteral("[VaultView] Document %1 not deleted: %2")
                 .arg(Uuids::lower(document.id), *failure));
        self->tellDeleteFailure(document.title, false, failure);
    }
}

void VaultView::deleteSelectedDocument()
{
    if (!selectedDocument_)
        return;
    if (panel_)
        drafts_.dismiss(*panel_);
    deleteDocument(*selectedDocument_);
    setSelectedDocument(std::nullopt);
}

void VaultView::tellDeleteFailure(const QString& name, bool folder,
                                  const std::optional<QString>& failure)
{
    if (!failure) {
        deleteNote_->hide();
        return;
    }
    const bool french = strings_.isFrench();
    const bool unconfirmed = VaultService::isUnconfirmed(*failure);
    QString heading;
    if (folder && unconfirmed)
        heading = french ? QStringLiteral("La suppression du dossier « %1 » n'est pas confirmée")
                         : QStringLiteral("The delete of the folder “%1” was not confirmed");
    else if (folder)
        heading = french ? QStringLiteral("Le dossier « %1 » n'a pas été supprimé")
                         : QStringLiteral("The folder “%1” was not deleted");
    else if (unconfirmed)
        heading = french ? QStringLiteral("La suppression de « %1 » n'est pas confirmée")
                         : QStringLiteral("The delete of “%1” was not confirmed");
    else
        heading = french ? QStringLiteral("« %1 » n'a pas été supprimé")
                         : QStringLiteral("“%1” was not deleted");
    deleteNote_->setTexts(heading.arg(name), *failure);
    deleteNote_->show();
}

QCoro::Task<void> VaultView::renameDocument(VaultDocument document, QString title)
{
    const QPointer<VaultView> self(this);
    const VaultViewModel::Outcome failure = co_await viewModel_->renameDocument(document, title);
    if (self)
        self->settle(document, failure, PanelChange::renamed(title));
}

void VaultView::applyResponses(const VaultDocument& document, const InteractiveResponse& responses)
{
    if (!answersBefore_.contains(document.id)) {
        const std::optional<VaultDocument> listed = loadedItem(document.id);
        answersBefore_.insert(document.id, listed ? listed->interactiveResponses : std::nullopt);
    }
    viewModel_->applyResponses(responses, document);
    patchSelected(document.id,
                  [&responses](VaultDocument& d) { d.interactiveResponses = responses; });
    answers_.save(document.id, responses, document.title);
}

void VaultView::settleAnswers(const QUuid& id, const std::optional<QString>& failure)
{
    // Only the answers given here: a conversation's form writes through the same writer.
    const auto before = answersBefore_.constFind(id);
    if (before == answersBefore_.cend())
        return;
    const std::optional<InteractiveResponse> stored = *before;
    answersBefore_.erase(before);
    if (!failure)
        return;
    // Kept to send again while a panel shows them.
    if (panel_ && panel_->document().id == id)
        answers_.keep(id);
    std::optional<VaultDocument> document = loadedItem(id);
    if (!document && selectedDocument_ && selectedDocument_->id == id)
        document = selectedDocument_;
    if (!document)
        return;
    // The card and a later panel show what is stored; the open panel keeps the answers given.
    viewModel_->applyResponses(stored, *document);
    settle(*document, VaultViewModel::answersFailure(*failure), PanelChange::answered());
}

QCoro::Task<void> VaultView::saveDocument(VaultDocument document, QString title, QString content)
{
    co_await store(std::move(document), PanelChange::saved(title, content));
}

QCoro::Task<DocumentDrafts::Outcome> VaultView::store(VaultDocument document, PanelChange change)
{
    const QPointer<VaultView> self(this);
    VaultViewModel::Outcome failure;
    switch (change.kind) {
    case PanelChange::Change::Content:
        failure = co_await viewModel_->saveDocument(document, change.title, change.content);
        break;
    case PanelChange::Change::Tags:
        failure = co_await viewModel_->updateTags(document, change.tags);
        break;
    case PanelChange::Change::Title:
    case PanelChange::Change::Folder:
    case PanelChange::Change::Answers:
        // Stored by their own actions as they are made.
        co_return std::nullopt;
    }
    if (self)
        self->settle(document, failure, change);
    co_return failure;
}

QList<DocumentDrafts::UnsavedEdit> VaultView::unsavedEdits() const
{
    QList<DocumentDrafts::UnsavedEdit> edits = drafts_.edits();
    if (panel_) {
        DocumentDrafts::UnsavedEdit open{panel_->document(), panel_->draft()};
        if (!DocumentDrafts::changesFor(open.document, open.draft).isEmpty())
            edits.prepend(open);
    }
    return edits;
}

QCoro::Task<DocumentDrafts::Outcome> VaultView::storeUnsavedEdits()
{
    const QPointer<VaultView> self(this);
    QCoro::Task<DocumentDrafts::Outcome> stored = DocumentDrafts::storeEdits(
        unsavedEdits(),
        [self](VaultDocument document, PanelChange change) {
            return self ? self->store(std::move(document), std::move(change))
                        : DocumentDrafts::nothingToStore();
        },
        [self](const QUuid& id) {
            if (self)
                self->drafts_.forget(id);
        });
    co_return co_await std::move(stored);
}

QCoro::Task<void> VaultView::moveDocument(VaultDocument document, std::optional<QUuid> folderId)
{
    const QPointer<VaultView> self(this);
    const VaultViewModel::Outcome failure = co_await viewModel_->moveDocument(document, folderId);
    if (self)
        self->settle(document, failure, PanelChange::moved(folderId));
}

QCoro::Task<void> VaultView::updateTags(VaultDocument document, QStringList tags)
{
    co_await store(std::move(document), PanelChange::tagged(tags));
}

void VaultView::settle(const VaultDocument& document, const DocumentDrafts::Outcome& failure,
                       const PanelChange& change)
{
    drafts_.settle(failure, panel_, loadedItem(document.id).value_or(document), change, [&] {
        patchSelected(document.id, [&change](VaultDocument& d) { change.applyTo(d); });
    });
}

QCoro::Task<void> VaultView::deleteFolder(VaultFolder folder)
{
    const QPointer<VaultView> self(this);
    VaultService& vault = vault_;
    std::optional<QString> failure;
    tellDeleteFailure(folder.name, true, std::nullopt);
    try {
        co_await vault.deleteFolder(folder.id);
    } catch (const std::exception& error) {
        failure = QStringLiteral("Failed to delete: ") + VaultViewModel::description(error);
        zlog(QStringLiteral("[VaultView] Folder %1 not deleted: %2")
                 .arg(Uuids::lower(folder.id), *failure));
    }
    if (!self)
        co_return;
    if (failure) {
        // The folder stays, its pill with it.
        self->tellDeleteFailure(folder.name, true, failure);
        co_return;
    }
    const QUuid id = folder.id;
    ++self->folderChanges_;
    if (self->folders_.removeIf([&id](const VaultFolder& f) { return f.id == id; }) > 0) {
        self->rebuildFolderRow();
        Q_EMIT self->foldersChanged();
    }
    if (self->selectedFolderId_ == id)
        self->setSelectedFolderId(std::nullopt);
}

} // namespace zered
