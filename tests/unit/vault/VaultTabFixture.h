#pragma once

// What the Vault tab's tests share: a recording backend, the services over it, a main-window
// model and a language setting of their own, and rows and documents to script with.
#include "../../support/RecordingBackend.h"

#include "../../support/ChatServices.h"

#include "platform/secrets/MemorySessionStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

namespace zered::testsupport {

inline const QString documentsPath = QStringLiteral("/rest/v1/vault_documents");
inline const QString foldersPath = QStringLiteral("/rest/v1/vault_folders");
inline const QUuid vaultUser =
    QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));

inline QString lowerId(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

inline RecordingBackend::Reply jsonReply(int status, const QJsonValue& json = {}, bool hold = false)
{
    const QByteArray body = json.isArray()    ? QJsonDocument(json.toArray()).toJson()
                            : json.isObject() ? QJsonDocument(json.toObject()).toJson()
                                              : QByteArray();
    return RecordingBackend::Reply{status, body, "application/json", hold};
}

inline VaultDocument vaultDocument(const QString& title,
                                   VaultCategory category = VaultCategory::Note,
                                   std::optional<QString> content = std::nullopt,
                                   QStringList tags = {},
                                   std::optional<QUuid> folder = std::nullopt)
{
    VaultDocument d;
    d.id = QUuid::createUuid();
    d.userId = vaultUser;
    d.title = title;
    d.category = category;
    d.contentText = std::move(content);
    d.tags = std::move(tags);
    d.folderId = folder;
    d.createdAt = d.updatedAt = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    return d;
}

inline QJsonObject documentRow(const VaultDocument& d)
{
    QJsonObject row = d.toJson();
    row.insert(QStringLiteral("id"), lowerId(d.id));
    row.insert(QStringLiteral("user_id"), lowerId(d.userId));
    return row;
}

inline QJsonArray documentRows(const QList<VaultDocument>& documents)
{
    QJsonArray rows;
    for (const VaultDocument& d : documents)
        rows.append(documentRow(d));
    return rows;
}

// The answers a PATCH of the documents wrote, when it wrote any.
inline std::optional<InteractiveResponse> writtenAnswers(const RecordingBackend::Request& request)
{
    const QJsonValue answers =
        request.json().toObject().value(QStringLiteral("interactive_responses"));
    if (!answers.isObject())
        return std::nullopt;
    return InteractiveResponse::fromJson(answers.toObject());
}

inline QJsonObject folderRow(const QUuid& id, const QString& name)
{
    return QJsonObject{{"id", lowerId(id)},
                       {"user_id", lowerId(vaultUser)},
                       {"name", name},
                       {"parent_id", QJsonValue::Null},
                       {"created_at", "2026-04-02T10:00:00Z"}};
}

// The recording backend with a main-window model and its services on it.
struct VaultTabFixture
{
    std::unique_ptr<RecordingBackend> backend = std::make_unique<RecordingBackend>();
    std::unique_ptr<ChatServices> services;
    VaultService* vault = nullptr;
    ZeredStrings* strings = nullptr;
    ChatViewModel* chat = nullptr;
    DocumentPreviewLoader* previewLoader = nullptr;

    // False when the backend could not listen.
    bool start()
    {
        if (!backend->start())
            return false;
        services = std::make_unique<ChatServices>(std::make_unique<SupabaseClient>(
            backend->url(),
            QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl"),
            std::make_unique<MemorySessionStore>()));
        vault = services->vault.get();
        strings = services->strings.get();
        chat = services->chat.get();
        previewLoader = services->previewLoader.get();
        return true;
    }

    ~VaultTabFixture()
    {
        services.reset();
        backend.reset();
    }
};

} // namespace zered::testsupport
