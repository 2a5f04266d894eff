#include "mainwindow/ChatViewPages.h"

#include "dashboard/AddTemplateView.h"
#include "dashboard/DashboardView.h"
#include "dashboard/TemplatesView.h"
#include "dashboard/TemplatesViewMemory.h"
#include "design/Fonts.h"
#include "vault/AddVaultItemView.h"
#include "vault/VaultView.h"

#include <QPointer>

#include <memory>

namespace zered {

ChatViewPages ChatViewPages::standard(VaultService& vault, ZeredStrings& strings)
{
    ChatViewPages pages;
    pages.dashboard = [&vault](ChatViewModel& model, RequestVaultTab onRequestVaultTab,
                               PromptHistoryStore& history, ZeredStrings& L,
                               const QString& toggleCommand) -> QWidget* {
        // The Vault and templates tabs are a click away from the dashboard: their fonts are
        // loaded meanwhile.
        VaultView::readyFirstFrame();
        Fonts::prepareAtRest(TemplatesView::firstFrameFonts());
        DashboardServices services;
        services.vault = &vault;
        services.toggleCommand = toggleCommand;
        return new DashboardView(model, std::move(onRequestVaultTab), history, L, services);
    };
    pages.vault = [&vault, &strings](QUuid userId, ChatViewModel& model) -> QWidget* {
        return new VaultView(userId, model, {&vault, &strings, nullptr});
    };
    // A hidden VaultView ends its visit and starts the next one as a new tab.
    pages.keepVault = true;
    pages.templates = [&vault, &strings](QUuid userId, ChatViewModel& model) -> QWidget* {
        TemplatesViewServices services;
        services.vault = &vault;
        services.strings = &strings;
        return new TemplatesView(userId, model, services);
    };
    pages.addVaultItem = [&vault](QUuid userId, std::optional<VaultCategory> initialCategory,
                                  QObject* saveReceiver, SaveDocument onSave, Dismiss onDismiss,
                                  QWidget* host) -> QWidget* {
        AddVaultItemServices services;
        services.vault = &vault;
        return new AddVaultItemView(userId, initialCategory, saveReceiver, std::move(onSave),
                                    std::move(onDismiss), host, services);
    };
    pages.addTemplate = [&vault](QUuid userId, ChatViewModel& model, Dismiss onDismiss,
                                 QWidget* host) -> QWidget* {
        // The sheet is named once it exists; each of its saves reports back to it alone.
        auto asking = std::make_shared<QPointer<AddTemplateView>>();
        auto* sheet = new AddTemplateView(
            userId,
            [&vault, &model, asking](const VaultDocument& document) {
                storeNewTemplate(document, vault, model, *asking);
            },
            std::move(onDismiss), host);
        *asking = sheet;
        // A template not stored after its sheet closed comes back in the next one.
        if (const std::optional<VaultDocument> typed =
                TemplatesViewMemory::of(model).takeTemplateDraft())
            sheet->fill(*typed);
        return sheet;
    };
    return pages;
}

} // namespace zered
