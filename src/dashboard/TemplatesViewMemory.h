#pragma once

#include "dashboard/TemplatesView.h"
#include "model/VaultDocument.h"
#include "vault/DocumentDrafts.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace zered {

class ChatViewModel;
class VaultService;

// What the Templates tab keeps between visits, with the window's model: the main window makes
// the tab anew at each visit, and the new-template sheet anew at each opening. It goes when
// another user, or none, is signed in.
class TemplatesViewMemory : public QObject
{
    Q_OBJECT
public:
    static TemplatesViewMemory& of(ChatViewModel& model);

    using UnsavedTemplate = TemplatesView::UnsavedTemplate;

    // What was typed in a template's panel and not stored.
    DocumentDrafts drafts;
    // The tab shown now, if any, and the service its changes go through: the edits it and the
    // drafts hold are stored through them at a quit or a sign-out.
    QPointer<TemplatesView> view;
    VaultService* vault = nullptr;
    // A delete refused while no tab was there to tell it, told by the next.
    std::optional<TemplatesView::DeleteFailure> failedDelete;

    // The sheet that asked is gone: the tab tells it (now when it is shown, else at its next
    // visit), and the next new-template sheet opens with what was typed.
    void keepUnsaved(const UnsavedTemplate& unsaved);
    // The newest such template not yet told, once.
    std::optional<UnsavedTemplate> takeUnsaved();
    // What the next new-template sheet opens with, once.
    void setTemplateDraft(const VaultDocument& document) { templateDraft_ = document; }
    std::optional<VaultDocument> takeTemplateDraft();
    // The template is listed after all (a save whose outcome was not known had stored it):
    // nothing of it is told or offered again.
    void forgetUnsaved(const QUuid& id);

Q_SIGNALS:
    // A template was kept unsaved.
    void unsavedKept();
    // A new-template sheet took the template to offer it again.
    void templateDraftTaken(const QUuid& id);

private:
    explicit TemplatesViewMemory(ChatViewModel& model);

    std::optional<UnsavedTemplate> unsaved_;
    std::optional<VaultDocument> templateDraft_;
};

} // namespace zered
