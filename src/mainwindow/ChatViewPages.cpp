#include "mainwindow/ChatViewPages.h"

#include "vault/AddVaultItemView.h"

namespace zered {

ChatViewPages ChatViewPages::standard()
{
    ChatViewPages pages;
    pages.addVaultItem = [](QUuid userId, std::optional<VaultCategory> initialCategory,
                            QObject* saveReceiver, SaveDocument onSave, Dismiss onDismiss,
                            QWidget* host) -> QWidget* {
        return new AddVaultItemView(userId, initialCategory, saveReceiver, std::move(onSave),
                                    std::move(onDismiss), host);
    };
    return pages;
}

} // namespace zered
