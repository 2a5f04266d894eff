#pragma once

#include "model/VaultCategory.h"
#include "model/VaultDocument.h"

#include <QUuid>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace zered {

class ChatViewModel;
class PromptHistoryStore;
class VaultService;
class ZeredStrings;

// Makers of what the main window shows but does not own the code of: the three tabs and the two
// add-item views. Each maker builds its widget without a parent (the window parents and sizes it)
// and wires it to the handlers it is given. An empty maker leaves its place to the shared empty
// state, so the window runs before all of them exist.
struct ChatViewPages
{
    using RequestVaultTab = std::function<void()>;
    using Dismiss = std::function<void()>;
    using SaveDocument = std::function<void(const VaultDocument&)>;

    // The dashboard tab, with or without a user. `toggleCommand` is what reaches the bar in place
    // of Alt+Space (empty while Alt+Space does), as the settings page tells it.
    std::function<QWidget*(ChatViewModel& chatViewModel, RequestVaultTab onRequestVaultTab,
                           PromptHistoryStore& historyStore, ZeredStrings& L,
                           const QString& toggleCommand)>
        dashboard;
    // The Vault and templates tabs, only for a signed-in user.
    std::function<QWidget*(QUuid userId, ChatViewModel& chatViewModel)> vault;
    // Whether the window keeps the Vault tab it made (hidden) between visits and shows it again
    // for the same user, instead of making one per visit: with thousands of documents the tab's
    // search keys and card layout cost more than a frame to make again.
    bool keepVault = false;
    std::function<QWidget*(QUuid userId, ChatViewModel& chatViewModel)> templates;
    // The add-to-Vault sheet, a layer of `host` with its own backdrop and card. `onSave` runs once
    // the item is stored and only while `saveReceiver` exists; `onDismiss` hides the layer (the
    // window deletes it later, never inside the call).
    std::function<QWidget*(QUuid userId, std::optional<VaultCategory> initialCategory,
                           QObject* saveReceiver, SaveDocument onSave, Dismiss onDismiss,
                           QWidget* host)>
        addVaultItem;
    // The new-template sheet, a layer of `host`. It stores the template it makes and closes
    // itself through `chatViewModel` (ChatViewModel::isShowingAddVaultItem) once the row is in; a
    // failed insert keeps it, and it says why. `onDismiss` hides the layer.
    std::function<QWidget*(QUuid userId, ChatViewModel& chatViewModel, Dismiss onDismiss,
                           QWidget* host)>
        addTemplate;

    // The makers of the application's own views, reading and writing through `vault` and
    // speaking as `L` (the window's own).
    static ChatViewPages standard(VaultService& vault, ZeredStrings& L);
};

} // namespace zered
