#pragma once

#include <QHash>
#include <QProcessEnvironment>
#include <QString>

namespace zered {

// Endpoints and keys of the hosted services. Nothing is compiled in: each value comes from the
// environment variable of the same name, else from $XDG_CONFIG_HOME/RudivUD/config.ini
// (keys named like the variables), else it is empty.
struct AppConfig
{
    QString supabaseUrl;         // ZERED_SUPABASE_URL
    QString supabaseAnonKey;     // ZERED_SUPABASE_ANON_KEY
    QString promptWebhookUrl;    // ZERED_PROMPT_WEBHOOK_URL
    QString treeIndexWebhookUrl; // ZERED_TREE_INDEX_WEBHOOK_URL
    QString siteUrl;             // ZERED_SITE_URL
    QString updateFeedUrl;       // ZERED_UPDATE_FEED_URL
    QString appleClientId;       // ZERED_APPLE_CLIENT_ID
    QString appleRedirectUrl;    // ZERED_APPLE_REDIRECT_URL
    QString appleAuthorizeUrl;   // ZERED_APPLE_AUTHORIZE_URL

    static AppConfig load(const QProcessEnvironment& env, const QString& configFile);
    // The KEY=value lines of the file (top level or [General]), each value as written.
    static QHash<QString, QString> readIni(const QString& configFile);
    static QString defaultConfigFile();

    // Loaded once from the process environment and the default file.
    static const AppConfig& current();
    // Tests and the local backend launcher replace the process-wide values.
    static void setCurrent(const AppConfig& config);

    bool hasBackend() const { return !supabaseUrl.isEmpty() && !supabaseAnonKey.isEmpty(); }
};

} // namespace zered
