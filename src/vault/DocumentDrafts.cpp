#include "vault/DocumentDrafts.h"

namespace zered {

PanelChange PanelChange::renamed(const QString& title)
{
    PanelChange change;
    change.kind = Change::Title;
    change.title = title;
    return change;
}

PanelChange PanelChange::saved(const QString& title, const QString& content)
{
    PanelChange change;
    change.kind = Change::Content;
    change.title = title;
    change.content = content;
    return change;
}

PanelChange PanelChange::moved(std::optional<QUuid> folderId)
{
    PanelChange change;
    change.kind = Change::Folder;
    change.folderId = folderId;
    return change;
}

PanelChange PanelChange::tagged(const QStringList& tags)
{
    PanelChange change;
    change.kind = Change::Tags;
    change.tags = tags;
    return change;
}

PanelChange PanelChange::answered()
{
    PanelChange change;
    change.kind = Change::Answers;
    return change;
}

void PanelChange::applyTo(VaultDocument& document) const
{
    switch (kind) {
    case Change::Title:
        document.title = title;
        break;
    case Change::Content:
        document.title = title;
        document.contentText = content;
        break;
    case Change::Folder:
        document.folderId = folderId;
        break;
    case Change::Tags:
        document.tags = tags;
        break;
    case Change::Answers:
        break;
    }
}

void PanelChange::applyTo(VaultDocumentDetailView::Draft& draft) const
{
    switch (kind) {
    case Change::Title:
        draft.editedTitle = title;
        draft.editingTitle = true;
        break;
    case Change::Content:
        draft.editedTitle = title;
        draft.content = content;
        break;
    case Change::Folder:
        // The folder row shows the stored folder: nothing typed to keep.
        break;
    case Change::Tags:
        draft.tags = tags;
        draft.editingTags = true;
        break;
    case Change::Answers:
        // The panel showing the document keeps them; a later one shows the stored ones.
        break;
    }
}

void DocumentDrafts::keep(const VaultDocumentDetailView& panel)
{
    if (panel.holdsDraft())
        drafts_.insert(panel.document().id, Kept{panel.draft(), panel.document()});
}

void DocumentDrafts::dismiss(const VaultDocumentDetailView& panel)
{
    if (panel.holdsEdit())
        drafts_.insert(panel.document().id, Kept{panel.draft(), panel.document()});
}

void DocumentDrafts::restore(VaultDocumentDetailView& panel)
{
    if (const auto kept = drafts_.find(panel.document().id); kept != drafts_.end()) {
        const Draft draft = kept->draft;
        drafts_.erase(kept);
        panel.restoreDraft(draft);
    }
}

void DocumentDrafts::leave(const VaultDocumentDetailView* panel)
{
    if (!panel)
        return;
    keep(*panel);
    if (drafts_.contains(panel->document().id))
        reopen_ = panel->document();
}

std::optional<VaultDocument> DocumentDrafts::takeReopen()
{
    return std::exchange(reopen_, std::nullopt);
}

void DocumentDrafts::clear()
{
    drafts_.clear();
    reopen_.reset();
}

QList<DocumentDrafts::UnsavedEdit> DocumentDrafts::edits() const
{
    QList<UnsavedEdit> out;
    for (const Kept& kept : drafts_) {
        if (!changesFor(kept.document, kept.draft).isEmpty())
            out.append(UnsavedEdit{kept.document, kept.draft});
    }
    return out;
}

QStringList DocumentDrafts::titlesOf(const QList<UnsavedEdit>& edits)
{
    QStringList titles;
    for (const UnsavedEdit& edit : edits)
        titles.append(edit.document.title);
    return titles;
}

QList<PanelChange> DocumentDrafts::changesFor(const VaultDocument& document, const Draft& draft)
{
    QList<PanelChange> changes;
    const QString storedText = document.contentText ? document.contentText->toString() : QString();
    if (draft.editedTitle != document.title || draft.content != storedText)
        changes.append(PanelChange::saved(draft.editedTitle, draft.content));
    QStringList tags = draft.tags;
    if (const QString typed = VaultDocumentDetailView::normalizedTag(draft.newTag);
        !typed.isEmpty() && !tags.contains(typed))
        tags.append(typed);
    if (tags != document.tags)
        changes.append(PanelChange::tagged(tags));
    return changes;
}

void DocumentDrafts::forget(const QUuid& id)
{
    drafts_.remove(id);
}

QCoro::Task<DocumentDrafts::Outcome> DocumentDrafts::nothingToStore()
{
    co_return std::nullopt;
}

QCoro::Task<DocumentDrafts::Outcome>
DocumentDrafts::storeEdits(QList<UnsavedEdit> edits, Store store,
                           std::function<void(const QUuid&)> stored)
{
    Outcome first;
    for (const UnsavedEdit& edit : edits) {
        Outcome failure;
        for (const PanelChange& change : changesFor(edit.document, edit.draft)) {
            QCoro::Task<Outcome> written = store(edit.document, change);
            failure = co_await std::move(written);
            if (failure)
                break;
        }
        if (!failure)
            stored(edit.document.id);
        else if (!first)
            first = failure;
    }
    co_return first;
}

void DocumentDrafts::settle(const Outcome& failure, VaultDocumentDetailView* panel,
                            const VaultDocument& newest, const PanelChange& change,
                            const std::function<void()>& stored)
{
    if (!failure) {
        stored();
        return;
    }
    // The panel, the card and the backend keep telling the same: the open document keeps its
    // stored value, and the user learns their change was not kept.
    if (panel && panel->document().id == newest.id) {
        panel->showNotStored(change.kind, *failure, change.folderId);
        return;
    }
    // No panel shows the document (closed, or showing another by now): its next panel tells.
    auto kept = drafts_.find(newest.id);
    if (kept == drafts_.end())
        kept = drafts_.insert(newest.id, Kept{VaultDocumentDetailView::draftOf(newest), newest});
    kept->document = newest;
    change.applyTo(kept->draft);
    kept->draft.notStored = *failure;
}

} // namespace zered
