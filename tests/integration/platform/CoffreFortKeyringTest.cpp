#include "../../support/RecordingBackend.h"

#include "platform/secrets/CoffreFortStore.h"
#include "platform/secrets/SecretServiceItemSource.h"
#include "platform/secrets/SecretServiceSessionStore.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;

// Reads items that another tool (secret-tool, with its own schema) put in the desktop's real
// keyring (gnome-keyring in the test's private D-Bus session).
class CoffreFortKeyringTest : public QObject
{
    Q_OBJECT

private:
    // A service of this run only: the keyring is shared with the other tests of the session.
    const QString service = QStringLiteral("com.zivuvivu.RudivUD.VodudeRure.test-") +
                            QUuid::createUuid().toString(QUuid::Id128);

    static bool secretTool(const QStringList& args, const QByteArray& input = {})
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"), args);
        if (!tool.waitForStarted())
            return false;
        tool.write(input);
        tool.closeWriteChannel();
        return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    bool store(const QString& account, const QByteArray& secret, const QString& forService)
    {
        return secretTool(
            {"store", "--label=Vodude Rure " + account, "service", forService, "account", account},
            secret);
    }

    static QByteArray item(const QString& keyName, const QString& value)
    {
        return QJsonDocument(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                         {"keyName", keyName},
                                         {"category", "api"},
                                         {"secureValue", value},
                                         {"createdAt", 800000000.0},
                                         {"isSyncedToIndex", true}})
            .toJson(QJsonDocument::Compact);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!SecretServiceSessionStore::isAvailable())
            QSKIP("No Secret Service on this session bus (run under scripts/with-desktop).");
        if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty())
            QSKIP("secret-tool is not installed (scripts/setup installs libsecret-tools).");
    }

    void cleanupTestCase() { secretTool({"clear", "service", service}); }

    void readsItemsOfTheServiceOnly()
    {
        SecretServiceItemSource source;
        CoffreFortStore store(service, source);
        QCOMPARE(awaitTask(store.loadAll()).size(), 0);

        QVERIFY(this->store("openai", item("OPENAI_KEY", "sk-test-1"), service));
        QVERIFY(this->store("broken", "not json", service));
        QVERIFY(this->store("other", item("OTHER", "x"), service + ".elsewhere"));

        const QList<SensitiveMemoryItem> items = awaitTask(store.loadAll());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().keyName, QString("OPENAI_KEY"));
        QCOMPARE(items.first().secureValue, QString("sk-test-1"));
        QVERIFY(items.first().isSyncedToIndex);
        secretTool({"clear", "service", service + ".elsewhere"});
    }
};

QTEST_GUILESS_MAIN(CoffreFortKeyringTest)
#include "CoffreFortKeyringTest.moc"
