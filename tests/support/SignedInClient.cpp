#include "SignedInClient.h"

#include "RecordingBackend.h"

#include "platform/secrets/MemorySessionStore.h"

#include <QJsonDocument>

namespace zered::testsupport {

std::unique_ptr<SupabaseClient> signedInClient(const QUrl& url, const QString& anonKey,
                                               const QUuid& userId, const QString& accessToken,
                                               const QString& refreshToken, const QString& email)
{
    // The session must be in the store before the client exists: it reads the store once.
    auto store = std::make_unique<MemorySessionStore>();
    const QString ref = url.host().section(QLatin1Char('.'), 0, 0);
    const QJsonObject session = sessionJson(userId, accessToken, refreshToken, 3600, email);
    awaitTask(
        store->save(QStringLiteral("sb-%1-auth-token").arg(ref), QJsonDocument(session).toJson()));
    return std::make_unique<SupabaseClient>(url, anonKey, std::move(store));
}

} // namespace zered::testsupport
