#include "platform/AppConfig.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace zered;

namespace {
using Field = QString AppConfig::*;
const QList<QPair<QString, Field>>& fields()
{
    static const QList<QPair<QString, Field>> all = {
        {QStringLiteral("ZERED_SUPABASE_URL"), &AppConfig::supabaseUrl},
        {QStringLiteral("ZERED_SUPABASE_ANON_KEY"), &AppConfig::supabaseAnonKey},
        {QStringLiteral("ZERED_PROMPT_WEBHOOK_URL"), &AppConfig::promptWebhookUrl},
        {QStringLiteral("ZERED_TREE_INDEX_WEBHOOK_URL"), &AppConfig::treeIndexWebhookUrl},
        {QStringLiteral("ZERED_SITE_URL"), &AppConfig::siteUrl},
        {QStringLiteral("ZERED_UPDATE_FEED_URL"), &AppConfig::updateFeedUrl},
        {QStringLiteral("ZERED_APPLE_CLIENT_ID"), &AppConfig::appleClientId},
        {QStringLiteral("ZERED_APPLE_REDIRECT_URL"), &AppConfig::appleRedirectUrl},
        {QStringLiteral("ZERED_APPLE_AUTHORIZE_URL"), &AppConfig::appleAuthorizeUrl},
    };
    return all;
}
} // namespace

class AppConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void environmentFirstThenFile_data()
    {
        QTest::addColumn<QString>("fromEnv"); // empty: variable unset or blank
        QTest::addColumn<QString>("fromFile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both: environment wins") << "http://127.0.0.1:1/env"
                                                << "http://127.0.0.1:1/file"
                                                << "http://127.0.0.1:1/env";
        QTest::newRow("file only") << ""
                                   << "http://127.0.0.1:1/file"
                                   << "http://127.0.0.1:1/file";
        QTest::newRow("environment only") << "http://127.0.0.1:1/env"
                                          << ""
                                          << "http://127.0.0.1:1/env";
        QTest::newRow("neither: empty, nothing built in") << ""
                                                          << ""
                                                          << "";
    }

    void environmentFirstThenFile()
    {
        QFETCH(QString, fromEnv);
        QFETCH(QString, fromFile);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("RudivUD/config.ini"));
        QProcessEnvironment env;
        {
            QSettings ini(file, QSettings::IniFormat);
            for (const auto& [name, field] : fields()) {
                if (!fromFile.isEmpty())
                    ini.setValue(name, fromFile + name);
                // A blank variable counts as unset.
                env.insert(name, fromEnv.isEmpty() ? QString() : fromEnv + name);
            }
        }
        const AppConfig config = AppConfig::load(env, file);
        for (const auto& [name, field] : fields())
            QCOMPARE(config.*field, expected.isEmpty() ? QString() : expected + name);
        QCOMPARE(config.hasBackend(), !expected.isEmpty());
    }

    void fileValuesAreReadAsWritten_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("comma") << QByteArray("ZERED_SITE_URL=https://x.test/a,b")
                               << "https://x.test/a,b";
        QTest::newRow("comma and space") << QByteArray("ZERED_SITE_URL = a, b ,c") << "a, b ,c";
        QTest::newRow("quoted, as QSettings writes a comma")
            << QByteArray("ZERED_SITE_URL=\"a,b\"") << "a,b";
        QTest::newRow("backslash stays") << QByteArray("ZERED_SITE_URL=C:\\x\\y") << "C:\\x\\y";
        QTest::newRow("equals sign in the value")
            << QByteArray("ZERED_SITE_URL=https://x.test/?a=1&b=2") << "https://x.test/?a=1&b=2";
        QTest::newRow("in [General]") << QByteArray("[General]\nZERED_SITE_URL=g") << "g";
        QTest::newRow("other section ignored") << QByteArray("[Other]\nZERED_SITE_URL=o") << "";
        QTest::newRow("comment") << QByteArray("; ZERED_SITE_URL=c\n# ZERED_SITE_URL=d") << "";
    }

    void fileValuesAreReadAsWritten()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(line + "\n");
        file.close();
        QCOMPARE(AppConfig::load({}, file.fileName()).siteUrl, expected);
    }

    void missingFileGivesEmptyValues()
    {
        const AppConfig config =
            AppConfig::load({}, QStringLiteral("/nonexistent/RudivUD/config.ini"));
        for (const auto& [name, field] : fields())
            QVERIFY2((config.*field).isEmpty(), qPrintable(name));
        QVERIFY(!config.hasBackend());
    }

    void configFileFollowsXdgConfigHome()
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/tmp/zered-xdg");
        QCOMPARE(AppConfig::defaultConfigFile(),
                 QStringLiteral("/tmp/zered-xdg/RudivUD/config.ini"));
        qunsetenv("XDG_CONFIG_HOME");
        QVERIFY(
            AppConfig::defaultConfigFile().endsWith(QLatin1String("/.config/RudivUD/config.ini")));
        if (!saved.isNull())
            qputenv("XDG_CONFIG_HOME", saved);
    }
};

QTEST_GUILESS_MAIN(AppConfigTest)
#include "AppConfigTest.moc"
