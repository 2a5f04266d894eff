#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace zered::testsupport {

// The endpoints of the local backend that the "localbackend" CTest fixture started: read from
// the localbackend.env file it wrote in the build directory.
class LocalBackendEnv
{
public:
    // Reads the file; nothing when the fixture did not run (the test should then QSKIP).
    static std::optional<LocalBackendEnv> load();
    // Reads the endpoints of another backend (one a test started for itself).
    static std::optional<LocalBackendEnv> loadFrom(const QString& path);
    // load() and AppConfig::setCurrent() with its values; false when there is no file.
    static bool apply();

    static QString filePath();

    QString value(const QString& name) const { return values_.value(name); }
    QString supabaseUrl() const { return value(QStringLiteral("ZERED_SUPABASE_URL")); }
    QString anonKey() const { return value(QStringLiteral("ZERED_SUPABASE_ANON_KEY")); }
    QString promptWebhookUrl() const { return value(QStringLiteral("ZERED_PROMPT_WEBHOOK_URL")); }
    QString treeIndexWebhookUrl() const
    {
        return value(QStringLiteral("ZERED_TREE_INDEX_WEBHOOK_URL"));
    }
    // Local-only: files permission requests as the workflow would, lists webhook calls.
    QString adminUrl() const { return value(QStringLiteral("ZERED_LOCALBACKEND_ADMIN_URL")); }
    QString serviceKey() const { return value(QStringLiteral("ZERED_LOCALBACKEND_SERVICE_KEY")); }
    QString identityUrl() const { return value(QStringLiteral("ZERED_LOCALBACKEND_IDENTITY_URL")); }

private:
    QHash<QString, QString> values_;
};

} // namespace zered::testsupport
