#pragma once

// For tests linked with the backend library: a permission-request service on a recording
// backend, with a fake keyring and the workflow webhook on the same backend.

#include "FakeSecretItemSource.h"
#include "RecordingBackend.h"

#include "backend/PermissionRequestService.h"
#include "platform/secrets/CoffreFortStore.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <chrono>
#include <functional>

namespace zered::testsupport {

struct PermissionRequestFixture
{
    static inline const QUuid userA =
        QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    static inline const QUuid userB =
        QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    static inline const QString topic = QStringLiteral("realtime:public:permission_requests");
    static inline const QString table = QStringLiteral("/rest/v1/permission_requests");
    static inline const QString webhook = QStringLiteral("/webhook/prompt");

    RecordingBackend backend;
    std::unique_ptr<SupabaseClient> client;
    FakeSecretItemSource keyring;
    std::unique_ptr<CoffreFortStore> store;
    std::unique_ptr<PermissionRequestService> service;

    // False when the backend could not listen.
    bool start(std::function<QDateTime()> now = {})
    {
        if (!backend.start())
            return false;
        client = std::make_unique<SupabaseClient>(
            backend.url(), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl"),
            std::make_unique<MemorySessionStore>());
        client->realtime().setJoinTimeout(std::chrono::seconds(2));
        store = std::make_unique<CoffreFortStore>(CoffreFortStore::defaultService, keyring);
        service = std::make_unique<PermissionRequestService>(
            *client, *store, backend.url().resolved(QUrl(webhook)), std::move(now));
        return true;
    }

    // A `permission_requests` row as the realtime feed carries it.
    static QJsonObject row(const QString& keyName,
                           const QString& status = QStringLiteral("pending"),
                           const QUuid& user = userA, const QJsonValue& reason = QJsonValue::Null,
                           const QUuid& id = QUuid::createUuid())
    {
        return QJsonObject{{"id", id.toString(QUuid::WithoutBraces)},
                           {"user_id", user.toString(QUuid::WithoutBraces)},
                           {"key_name", keyName},
                           {"reason", reason},
                           {"status", status},
                           {"created_at", "2026-05-01T09:59:00.123456+00:00"},
                           {"resolved_at", QJsonValue::Null}};
    }

    // The row, inserted, to the service's latest join.
    void push(const QJsonObject& record)
    {
        backend.pushChange(topic, QJsonObject{{"type", "INSERT"},
                                              {"schema", "public"},
                                              {"table", "permission_requests"},
                                              {"commit_timestamp", "2026-05-01T10:00:00Z"},
                                              {"record", record},
                                              {"old_record", QJsonObject{}}});
    }

    void acceptUpdates(bool hold = false)
    {
        backend.script("PATCH", table, RecordingBackend::Reply{204, {}, {}, hold});
    }
};

} // namespace zered::testsupport
