#pragma once

// The main window's model on services aimed at a recording backend, with its conversation files
// and settings in a scratch folder. Test classes inherit it to reach the pieces by name.

#include "../../support/RecordingBackend.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace zered::testsupport {

struct ChatModelFixture
{
    static inline const QString anonKey =
        QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<PromptHistoryStore> promptHistory;
    std::unique_ptr<ConversationStore> store;
    std::unique_ptr<SupabaseConversationService> remote;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ChatViewModel> model;

    // False when the backend could not listen.
    bool startServices()
    {
        dir = std::make_unique<QTemporaryDir>();
        backend = std::make_unique<RecordingBackend>();
        if (!backend->start())
            return false;
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey,
                                                  std::make_unique<MemorySessionStore>());
        QUrl webhook = backend->url();
        webhook.setPath("/webhook/tree-index");
        vault = std::make_unique<VaultService>(*client, webhook);
        promptHistory = std::make_unique<PromptHistoryStore>(*client);
        store = std::make_unique<ConversationStore>(dir->filePath("conversations"));
        remote = std::make_unique<SupabaseConversationService>(*client);
        settings = std::make_unique<Settings>(
            std::make_unique<QSettings>(dir->filePath("settings.ini"), QSettings::IniFormat));
        model = std::make_unique<ChatViewModel>(*vault, *promptHistory, *store, *remote, *settings);
        return true;
    }

    // Each piece before what it uses.
    void stopServices()
    {
        model.reset();
        settings.reset();
        remote.reset();
        store.reset();
        promptHistory.reset();
        vault.reset();
        client.reset();
        backend.reset();
    }
};

} // namespace zered::testsupport
