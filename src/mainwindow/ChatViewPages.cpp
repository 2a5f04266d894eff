#include "mainwindow/ChatViewPages.h"

#include "vault/AddVaultItemView.h"
#include "vault/NewFolderView.h" // VaultView.h hands one out inline
#include "vault/VaultView.h"

namespace zered {

ChatViewPages ChatViewPages::standard()
{
    ChatViewPages pages;
    pages.vault = [](QUuid userId, ChatViewModel& model) -> QWidget* {
        return new VaultView(userId, model);
    };
    pages.addVaultItem = [](QUuid userId, std::optional<VaultCategory> initialCategory,
                            QObject* saveReceiver, SaveDocument onSave, Dismiss onDismiss,
                            QWidget* host) -> QWidget* {
        return new AddVaultItemView(userId, initialCategory, saveReceiver, std::move(onSave),
                                    std::move(onDismiss), host);
    };
    return pages;
}

} // namespace zered
