#include "platform/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

namespace zered {

namespace {
std::optional<AppConfig>& override()
{
    static std::optional<AppConfig> value;
    return value;
}
} // namespace

QHash<QString, QString> AppConfig::readIni(const QString& configFile)
{
    // Values are read as written: QSettings would take "a,b" for a list (and hand back an empty
    // string), and would undo backslash escapes inside a key or a URL.
    QHash<QString, QString> values;
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QString section;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // Our keys live at the top or in [General], where QSettings writes them.
        if (!section.isEmpty() &&
            section.compare(QLatin1String("General"), Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // A value written in double quotes (as QSettings writes one with a comma) loses them.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(eq).trimmed(), value);
    }
    return values;
}

AppConfig AppConfig::load(const QProcessEnvironment& env, const QString& configFile)
{
    const QHash<QString, QString> file = readIni(configFile);
    auto read = [&](const char* name) {
        const QString key = QLatin1String(name);
        const QString fromEnv = env.value(key);
        if (!fromEnv.isEmpty())
            return fromEnv;
        return file.value(key);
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
