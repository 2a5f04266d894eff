#pragma once

// The window's services over a recording backend that answers what a signed-in user's screens
// ask for: a session, an empty conversation list, a long prompt history, forty notes and no
// folder (or as many entries, notes and templates as a test asks). For the window's tests and
// benchmarks.
#include "../../support/FakeSecretItemSource.h"
#include "../vault/VaultTabFixture.h"

#include "app/AuthenticatedRootView.h"
#include "backend/PermissionRequestService.h"
#include "backend/PromptHistoryItem.h"
#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "platform/OnboardingFlag.h"
#include "platform/Settings.h"
#include "platform/secrets/CoffreFortStore.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QSettings>
#include <QTemporaryDir>

namespace zered::testsupport {

// The newest entry is `newestAgeSecs` old, each next one 90 minutes older.
inline QJsonArray historyRows(int count, const QUuid& user, qint64 newestAgeSecs = 0)
{
    QJsonArray rows;
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-newestAgeSecs);
    for (int i = 0; i < count; ++i) {
        PromptHistoryItem item;
        item.id = QUuid::createUuid();
        item.originalIntent =
            QStringLiteral("Write a follow-up to the client about invoice %1").arg(i);
        item.generatedPrompt =
            QStringLiteral("You are an assistant. Draft a short, friendly e-mail …");
        item.timestamp = now.addSecs(-qint64(i) * 5400);
        rows.append(PromptHistoryStore::insertRow(item, user));
    }
    return rows;
}

struct SignedInWorld
{
    // The signed-in user (the Vault fixtures' user, so their rows fit).
    inline static const QUuid user = vaultUser;

    QTemporaryDir dir;
    RecordingBackend backend;
    // How many history entries, notes and templates the backend holds, when set before start().
    int historySize = 120;
    // How old the newest history entry is: a few seconds' entry reads anew each second.
    qint64 historyAgeSecs = 0;
    int noteCount = 40;
    int templateCount = 0;
    // Replies in place of the usual history and Vault documents, when set before start().
    std::optional<RecordingBackend::Reply> historyReply;
    std::optional<RecordingBackend::Reply> documentsReply;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<PromptHistoryStore> history;
    std::unique_ptr<ConversationStore> conversations;
    std::unique_ptr<SupabaseConversationService> remote;
    FakeSecretItemSource keyring;
    std::unique_ptr<CoffreFortStore> secrets;
    std::unique_ptr<PermissionRequestService> permissions;

    // With a stored session the window signs in by itself; without one it shows the sign-in
    // screen, whose password sign-in the backend accepts. False when the backend cannot listen.
    bool start(bool storedSession)
    {
        if (!backend.start())
            return false;
        settings = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        markOnboardingCompleted(*settings, user);
        backend.script("POST", "/auth/v1/token", 200, sessionJson(user, "a", "r"));
        backend.script("GET", "/auth/v1/user", 200,
                       QJsonObject{{"id", lowerId(user)}, {"email", "ada@example.com"}});
        backend.script("GET", "/rest/v1/conversations", 200, QJsonArray{});
        backend.script("POST", "/rest/v1/conversations", 201, QJsonArray{});
        if (historyReply)
            backend.script("GET", "/rest/v1/prompt_history", *historyReply);
        else
            backend.script("GET", "/rest/v1/prompt_history", 200,
                           historyRows(historySize, user, historyAgeSecs));
        QList<VaultDocument> documents;
        for (int i = 0; i < noteCount; ++i)
            documents.append(vaultDocument(QStringLiteral("Meeting notes %1").arg(i),
                                           VaultCategory::Note,
                                           QStringLiteral("What we agreed on, item %1.").arg(i)));
        for (int i = 0; i < templateCount; ++i)
            documents.append(
                vaultDocument(QStringLiteral("Weekly report %1").arg(i), VaultCategory::Template,
                              QStringLiteral("Summarise the week for [team %1].").arg(i)));
        if (documentsReply)
            backend.script("GET", documentsPath, *documentsReply);
        else
            backend.script("GET", documentsPath, 200, documentRows(documents));
        backend.script("GET", foldersPath, 200, QJsonArray{});
        auto store = std::make_unique<MemorySessionStore>();
        if (storedSession) {
            awaitTask(store->save(QStringLiteral("sb-127-auth-token"),
                                  QJsonDocument(sessionJson(user, "a0", "r0")).toJson()));
        }
        client = std::make_unique<SupabaseClient>(
            backend.url(), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl"),
            std::move(store));
        vault = std::make_unique<VaultService>(*client, backend.url());
        history = std::make_unique<PromptHistoryStore>(*client);
        conversations =
            std::make_unique<ConversationStore>(dir.filePath(QStringLiteral("conversations")));
        remote = std::make_unique<SupabaseConversationService>(*client);
        client->realtime().setJoinTimeout(std::chrono::seconds(2));
        secrets = std::make_unique<CoffreFortStore>(CoffreFortStore::defaultService, keyring);
        permissions = std::make_unique<PermissionRequestService>(*client, *secrets, backend.url());
        return true;
    }

    SignedInServices services()
    {
        SignedInServices s;
        s.makeChatViewModel = [this](QObject* parent) {
            return new ChatViewModel(*vault, *history, *conversations, *remote, *settings, parent);
        };
        s.permissions = permissions.get();
        s.mainWindow.history = history.get();
        s.mainWindow.vault = vault.get();
        s.mainWindow.settings = settings.get();
        // Alt+Space holds: the settings page never asks this process's shortcut manager.
        s.mainWindow.toggleCommand = QString();
        return s;
    }

    ~SignedInWorld()
    {
        permissions.reset();
        secrets.reset();
        remote.reset();
        conversations.reset();
        history.reset();
        vault.reset();
        client.reset();
    }
};

} // namespace zered::testsupport
