#include "dashboard/TemplatesViewMemory.h"

#include "conversation/ChatViewModel.h"
#include "vault/UnsavedEdits.h"

namespace zered {

TemplatesViewMemory& TemplatesViewMemory::of(ChatViewModel& model)
{
    if (auto* kept = model.findChild<TemplatesViewMemory*>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new TemplatesViewMemory(model);
}

TemplatesViewMemory::TemplatesViewMemory(ChatViewModel& model)
    : QObject(&model)
{
    // Quitting and signing out ask about the templates' edits, and can have them stored.
    UnsavedEdits::shared().add(
        this, {[this] { return DocumentDrafts::titlesOf(TemplatesView::unsavedEdits(*this)); },
               [this] { return TemplatesView::storeUnsavedEdits(this); }});
    connect(&model, &ChatViewModel::userIdChanged, this, [this] {
        drafts.clear();
        failedDelete.reset();
        unsaved_.reset();
        templateDraft_.reset();
    });
}

void TemplatesViewMemory::keepUnsaved(const UnsavedTemplate& unsaved)
{
    unsaved_ = unsaved;
    templateDraft_ = unsaved.document;
    Q_EMIT unsavedKept();
}

std::optional<TemplatesViewMemory::UnsavedTemplate> TemplatesViewMemory::takeUnsaved()
{
    return std::exchange(unsaved_, std::nullopt);
}

std::optional<VaultDocument> TemplatesViewMemory::takeTemplateDraft()
{
    std::optional<VaultDocument> taken = std::exchange(templateDraft_, std::nullopt);
    if (!taken)
        return taken;
    // Offered again: nothing left to tell of it.
    if (unsaved_ && unsaved_->document.id == taken->id)
        unsaved_.reset();
    Q_EMIT templateDraftTaken(taken->id);
    return taken;
}

void TemplatesViewMemory::forgetUnsaved(const QUuid& id)
{
    if (unsaved_ && unsaved_->document.id == id)
        unsaved_.reset();
    if (templateDraft_ && templateDraft_->id == id)
        templateDraft_.reset();
}

} // namespace zered
