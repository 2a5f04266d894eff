#include "backend/SupabaseManager.h"

#include "platform/AppConfig.h"
#include "platform/Log.h"
#include "platform/secrets/SessionStore.h"

namespace zered {

SupabaseManager::SupabaseManager(std::unique_ptr<SupabaseClient> client) : client_(std::move(client)) {}

SupabaseManager& SupabaseManager::shared()
{
    static SupabaseManager* instance = []() {
        const AppConfig& config = AppConfig::current();
        const QUrl url(config.supabaseUrl, QUrl::StrictMode);
        try {
            return new SupabaseManager(std::make_unique<SupabaseClient>(
                url, config.supabaseAnonKey, SessionStore::createDefault()));
        } catch (const Error& error) {
            // A misconfigured backend is a build or installation fault: stop before any request.
            qFatal("[SupabaseManager] ZERED_SUPABASE_URL is missing or invalid: %s",
                   qPrintable(error.description()));
        }
        return static_cast<SupabaseManager*>(nullptr);
    }();
    return *instance;
}

QCoro::Task<std::optional<QUuid>> SupabaseManager::currentUserId()
{
    try {
        const Session session = co_await client_->auth().session();
        co_return session.user.id;
    } catch (const Error& error) {
        zlog(QStringLiteral("[SupabaseManager] Aucune session active : ") + error.description());
        co_return std::nullopt;
    }
}

} // namespace zered
