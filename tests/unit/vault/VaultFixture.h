#pragma once

// What the Vault's view tests share: a recording backend with a client, a Vault service and
// the upload state over it, and the saver that uses both.
#include "../../support/RecordingBackend.h"

#include "backend/VaultService.h"
#include "backend/VaultUploadProgressService.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "vault/VaultItemSaver.h"

#include <memory>

namespace zered::testsupport {

struct VaultFixture
{
    std::unique_ptr<RecordingBackend> backend = std::make_unique<RecordingBackend>();
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<VaultUploadProgressService> progress;
    std::unique_ptr<VaultItemSaver> saver;

    // False when the backend could not listen.
    bool start()
    {
        if (!backend->start())
            return false;
        client = std::make_unique<SupabaseClient>(
            backend->url(),
            QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl"),
            std::make_unique<MemorySessionStore>());
        vault = std::make_unique<VaultService>(*client, QUrl());
        progress = std::make_unique<VaultUploadProgressService>();
        saver = std::make_unique<VaultItemSaver>(*vault, *progress);
        return true;
    }

    // The insert of a document fails: refused, or (`unconfirmed`) its answer lost and its row
    // not readable either.
    void scriptFailedInsert(bool unconfirmed)
    {
        const QString docs = QStringLiteral("/rest/v1/vault_documents");
        const QJsonObject down{{QStringLiteral("message"), QStringLiteral("down")}};
        if (!unconfirmed) {
            backend->script("POST", docs, 503, down);
            return;
        }
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("POST", docs, dropped);
        backend->script("GET", docs, 503, down);
    }
};

} // namespace zered::testsupport
