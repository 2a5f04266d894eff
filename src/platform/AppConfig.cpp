#include "platform/AppConfig.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

namespace zered {

namespace {
std::optional<AppConfig>& override()
{
    static std::optional<AppConfig> value;
    return value;
}
} // namespace

AppConfig AppConfig::load(const QProcessEnvironment& env, const QString& configFile)
{
    QSettings file(configFile, QSettings::IniFormat);
    auto read = [&](const char* name) {
        const QString key = QLatin1String(name);
        const QString fromEnv = env.value(key);
        if (!fromEnv.isEmpty())
            return fromEnv;
        return file.value(key).toString();
    };
    AppConfig c;
    c.supabaseUrl = read("ZERED_SUPABASE_URL");
    c.supabaseAnonKey = read("ZERED_SUPABASE_ANON_KEY");
    c.promptWebhookUrl = read("ZERED_PROMPT_WEBHOOK_URL");
    c.treeIndexWebhookUrl = read("ZERED_TREE_INDEX_WEBHOOK_URL");
    c.siteUrl = read("ZERED_SITE_URL");
    c.updateFeedUrl = read("ZERED_UPDATE_FEED_URL");
    c.appleClientId = read("ZERED_APPLE_CLIENT_ID");
    c.appleRedirectUrl = read("ZERED_APPLE_REDIRECT_URL");
    c.appleAuthorizeUrl = read("ZERED_APPLE_AUTHORIZE_URL");
    return c;
}

QString AppConfig::defaultConfigFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/RudivUD/config.ini");
}

const AppConfig& AppConfig::current()
{
    if (override())
        return *override();
    static const AppConfig loaded =
        load(QProcessEnvironment::systemEnvironment(), defaultConfigFile());
    return loaded;
}

void AppConfig::setCurrent(const AppConfig& config)
{
    override() = config;
}

} // namespace zered
