#pragma once

#include "../../support/RecordingBackend.h"
#include "StringsFixture.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/x11/ClipboardWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

// The services the dashboard and the templates tab talk to, aimed at a recording backend, with
// a clipboard that only remembers.
struct FakeClipboard final : zered::ClipboardWriter
{
    QStringList texts;
    void setText(const QString& text) override { texts.append(text); }
};

struct DashboardFixture
{
    static inline const QString anonKey =
        QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
    static inline const QUuid user =
        QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    static inline const QString documents = QStringLiteral("/rest/v1/vault_documents");
    static inline const QString history = QStringLiteral("/rest/v1/prompt_history");

    QTemporaryDir dir;
    zered::testsupport::RecordingBackend backend;
    bool started = backend.start();
    zered::SupabaseClient client{backend.url(), anonKey,
                                 std::make_unique<zered::MemorySessionStore>()};
    zered::VaultService vault{
        client, QUrl(backend.url().toString() + QStringLiteral("/webhook/tree-index"))};
    zered::PromptHistoryStore promptHistory{client};
    zered::ConversationStore store{dir.filePath(QStringLiteral("conversations"))};
    zered::SupabaseConversationService remote{client};
    StringsFixture language;
    zered::ChatViewModel model{vault, promptHistory, store, remote, *language.settings};
    FakeClipboard clipboard;

    static zered::testsupport::RecordingBackend::Reply
    reply(int status, const QJsonValue& json = {}, bool hold = false)
    {
        const QByteArray body = json.isArray()    ? QJsonDocument(json.toArray()).toJson()
                                : json.isObject() ? QJsonDocument(json.toObject()).toJson()
                                                  : QByteArray();
        return {status, body, "application/json", hold};
    }

    static QJsonObject documentRow(const QUuid& id, const QString& title, const QString& category)
    {
        return QJsonObject{{"id", id.toString(QUuid::WithoutBraces)},
                           {"user_id", user.toString(QUuid::WithoutBraces)},
                           {"title", title},
                           {"category", category},
                           {"tags", QJsonArray{}},
                           {"created_at", "2026-04-01T10:00:00Z"},
                           {"updated_at", "2026-04-01T10:00:00Z"}};
    }
};
