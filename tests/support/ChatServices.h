#pragma once

// The main window's shared model with every service it needs, on one backend client and a
// scratch folder (conversations, settings): what a signed-in window has, for tests and hosts of
// the tabs. Header only: it needs the conversation library, which the support library does not.
#include "backend/DocumentPreviewLoader.h"
#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "design/ZeredStrings.h"
#include "platform/Settings.h"
#include "platform/supabase/SupabaseClient.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace zered::testsupport {

struct ChatServices
{
    QTemporaryDir dir;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<DocumentPreviewLoader> previewLoader;
    std::unique_ptr<PromptHistoryStore> history;
    std::unique_ptr<ConversationStore> conversations;
    std::unique_ptr<SupabaseConversationService> remote;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ZeredStrings> strings;
    std::unique_ptr<ChatViewModel> chat;

    explicit ChatServices(std::unique_ptr<SupabaseClient> backendClient,
                          const QUrl& treeIndexWebhook = {})
        : client(std::move(backendClient))
    {
        vault = std::make_unique<VaultService>(*client, treeIndexWebhook);
        previewLoader = std::make_unique<DocumentPreviewLoader>(*client);
        history = std::make_unique<PromptHistoryStore>(*client);
        conversations =
            std::make_unique<ConversationStore>(dir.filePath(QStringLiteral("conversations")));
        remote = std::make_unique<SupabaseConversationService>(*client);
        settings = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        strings = std::make_unique<ZeredStrings>(*settings);
        chat =
            std::make_unique<ChatViewModel>(*vault, *history, *conversations, *remote, *settings);
    }

    ~ChatServices()
    {
        chat.reset();
        strings.reset();
        settings.reset();
        remote.reset();
        conversations.reset();
        history.reset();
        previewLoader.reset();
        vault.reset();
        client.reset();
    }
};

} // namespace zered::testsupport
