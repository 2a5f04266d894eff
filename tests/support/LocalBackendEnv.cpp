#include "LocalBackendEnv.h"

#include "platform/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace zered::testsupport {

QString LocalBackendEnv::filePath()
{
    const QString fromEnv = qEnvironmentVariable("ZERED_LOCALBACKEND_ENV");
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef ZERED_LOCALBACKEND_ENV_FILE
    return QStringLiteral(ZERED_LOCALBACKEND_ENV_FILE);
#else
    // Test binaries live below the build directory, which holds the file.
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("localbackend.env")))
            return dir.filePath(QStringLiteral("localbackend.env"));
    } while (dir.cdUp());
    return {};
#endif
}

std::optional<LocalBackendEnv> LocalBackendEnv::load()
{
    return loadFrom(filePath());
}

std::optional<LocalBackendEnv> LocalBackendEnv::loadFrom(const QString& path)
{
    QFile file(path);
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    LocalBackendEnv env;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            env.values_.insert(QString::fromUtf8(line.left(eq)),
                               QString::fromUtf8(line.mid(eq + 1)));
    }
    if (env.supabaseUrl().isEmpty())
        return std::nullopt;
    return env;
}

bool LocalBackendEnv::apply()
{
    const auto env = load();
    if (!env)
        return false;
    AppConfig config = AppConfig::current();
    config.supabaseUrl = env->supabaseUrl();
    config.supabaseAnonKey = env->anonKey();
    config.promptWebhookUrl = env->promptWebhookUrl();
    config.treeIndexWebhookUrl = env->treeIndexWebhookUrl();
    AppConfig::setCurrent(config);
    return true;
}

} // namespace zered::testsupport
