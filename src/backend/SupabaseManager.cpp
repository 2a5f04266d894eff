#include "backend/SupabaseManager.h"

#include "platform/AppConfig.h"
#include "platform/Log.h"
#include "platform/secrets/SessionStore.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace zered {

SupabaseManager::SupabaseManager(std::unique_ptr<SupabaseClient> client)
    : client_(std::move(client))
{}

namespace {

// Exit status of a configuration fault (EX_CONFIG), so scripts can tell it from a crash.
constexpr int configurationExitStatus = 78;

[[noreturn]] void exitForConfiguration()
{
    std::fflush(stdout);
    // No static destructors: other services may be half-built, and the event loop may be running.
    std::_Exit(configurationExitStatus);
}

// Without a usable backend URL nothing the program does can work. Stop with words the person
// installing it can act on: one log line, a message box when someone is looking at a screen,
// and a plain non-zero exit rather than an abort and its backtrace.
[[noreturn]] void stopForMissingBackendUrl(const QString& configuredUrl)
{
    // While the box is up the event loop runs, and more callers may reach the client: they wait
    // here too, and the box's answer ends the process whichever of them is on top of the stack.
    static bool stopping = false;
    if (!stopping) {
        stopping = true;
        const QString problem =
            configuredUrl.trimmed().isEmpty()
                ? QStringLiteral("ZERED_SUPABASE_URL is not set")
                : QStringLiteral("ZERED_SUPABASE_URL is not an absolute http(s) URL");
        const QString where =
            QStringLiteral("set it in the environment or in %1 (README, Configuration)")
                .arg(AppConfig::defaultConfigFile());
        zlog(QStringLiteral("[SupabaseManager] ") + problem + QStringLiteral(": ") + where +
             QLatin1Char('.'));

        const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        const QString platform = QGuiApplication::platformName();
        if (!app || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            exitForConfiguration();
        auto* box =
            new QMessageBox(QMessageBox::Critical, QStringLiteral("Zered"),
                            QStringLiteral("Zered cannot reach its backend: %1.").arg(problem));
        box->setInformativeText(QStringLiteral("Set ZERED_SUPABASE_URL to the backend project's "
                                               "https address (scheme and host) "
                                               "in the environment or in\n%1\n\nThe README's "
                                               "Configuration section lists every setting.")
                                    .arg(AppConfig::defaultConfigFile()));
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->setWindowModality(Qt::ApplicationModal);
        QObject::connect(box, &QMessageBox::finished, [] { exitForConfiguration(); });
        box->show();
    }
    QEventLoop wait;
    wait.exec();
    exitForConfiguration();
}

} // namespace

SupabaseManager& SupabaseManager::shared()
{
    // The stop happens outside the one-time initialisation, so that a caller reaching here while
    // the message box is up finds it finished rather than re-entering it.
    static SupabaseManager* instance = []() -> SupabaseManager* {
        const AppConfig& config = AppConfig::current();
        const QUrl url(config.supabaseUrl, QUrl::StrictMode);
        try {
            return new SupabaseManager(std::make_unique<SupabaseClient>(
                url, config.supabaseAnonKey, SessionStore::createDefault()));
        } catch (const Error&) {
            return nullptr;
        }
    }();
    if (!instance) {
        // A misconfigured backend is an installation fault: stop before any request.
        stopForMissingBackendUrl(AppConfig::current().supabaseUrl);
    }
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
