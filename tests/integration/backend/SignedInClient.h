#pragma once

#include "../../support/RecordingBackend.h"
#include "../localbackend/GatewayClient.h"

#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonDocument>
#include <memory>

namespace zered::testsupport {

// A backend client of the local backend signed in as the user the way a restart finds the
// session: from the session store.
inline std::unique_ptr<SupabaseClient> signedInClient(const LocalBackendEnv& env,
                                                      const TestUser& user)
{
    auto store = std::make_unique<MemorySessionStore>();
    const QJsonObject session = sessionJson(QUuid::fromString(user.id), user.accessToken,
                                            user.refreshToken, 3600, user.email);
    awaitTask(store->save(QStringLiteral("sb-127-auth-token"), QJsonDocument(session).toJson()));
    return std::make_unique<SupabaseClient>(QUrl(env.supabaseUrl()), env.anonKey(),
                                            std::move(store));
}

} // namespace zered::testsupport
