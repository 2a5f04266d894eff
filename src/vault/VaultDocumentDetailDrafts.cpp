#include "vault/VaultDocumentDetailView.h"

#include "conversation/RichMessageView.h"

namespace zered {

void VaultDocumentDetailView::fillWorkingCopies()
{
    const Draft fresh = draftOf(document_);
    editedTitle_ = fresh.editedTitle;
    draftContent_ = fresh.content;
    draftResponses_ = document_.interactiveResponses.value_or(InteractiveResponse::withEmptyMaps());
    draftTags_ = fresh.tags;
    newTagText_.clear();
    currentFolderId_ = document_.folderId;
    isEditingTitle_ = false;
    isEditingTags_ = false;
    notStored_.clear();
    keptEdit_ = false;
}

VaultDocumentDetailView::Draft VaultDocumentDetailView::draftOf(const VaultDocument& document)
{
    Draft draft;
    draft.editedTitle = document.title;
    draft.content = document.contentText ? document.contentText->toString() : QString();
    draft.tags = document.tags;
    return draft;
}

VaultDocumentDetailView::Draft VaultDocumentDetailView::draft() const
{
    return Draft{editedTitle_, isEditingTitle_, draftContent_, draftTags_,
                 newTagText_,  isEditingTags_,  notStored_};
}

bool VaultDocumentDetailView::holdsDraft() const
{
    return holdsEdit() || !notStored_.isEmpty();
}

bool VaultDocumentDetailView::holdsEdit() const
{
    return hasUnsavedChanges() || draftTags_ != document_.tags || !newTagText_.isEmpty();
}

void VaultDocumentDetailView::restoreDraft(const Draft& draft)
{
    editedTitle_ = draft.editedTitle;
    isEditingTitle_ = draft.editingTitle;
    draftContent_ = draft.content;
    draftTags_ = draft.tags;
    newTagText_ = draft.newTag;
    isEditingTags_ = draft.editingTags;
    if (note_)
        note_->setContent(draftContent_);
    setNotStored(draft.notStored);
    // An edit from a panel left earlier is told, so that it is not taken for the stored document.
    if (draft.notStored.isEmpty() && holdsEdit()) {
        keptEdit_ = true;
        refreshNote();
    }
    refreshHeader();
    refreshTags();
    rebuildContent();
}

} // namespace zered
