#include "../../support/RecordingBackend.h"

#include "platform/secrets/SecretServiceSessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonDocument>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;

// Stores and restores a session through the desktop's real Secret Service (gnome-keyring in the
// test's private D-Bus session).
class SessionKeyringTest : public QObject
{
    Q_OBJECT

private:
    const QString key = QStringLiteral("sb-keyring-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

private Q_SLOTS:
    void initTestCase()
    {
        if (!SecretServiceSessionStore::isAvailable())
            QSKIP("No Secret Service on this session bus (run under scripts/with-desktop).");
    }

    void storeLoadRemove()
    {
        SecretServiceSessionStore store;
        QCOMPARE(awaitTask(store.load(key)), std::nullopt);
        const QByteArray blob = R"({"access_token":"t","refresh_token":"r"})";
        awaitTask(store.save(key, blob));
        QCOMPARE(awaitTask(store.load(key)), std::optional<QByteArray>(blob));
        awaitTask(store.save(key, "replaced"));
        QCOMPARE(awaitTask(store.load(key)), std::optional<QByteArray>("replaced"));
        awaitTask(store.remove(key));
        QCOMPARE(awaitTask(store.load(key)), std::nullopt);
    }

    void sessionSurvivesANewClient()
    {
        RecordingBackend backend;
        QVERIFY(backend.start());
        const QUuid userId = QUuid::createUuid();
        backend.script("POST", "/auth/v1/token", 200, sessionJson(userId, "access-1", "refresh-1"));
        backend.script("POST", "/auth/v1/logout", RecordingBackend::Reply{204, {}, {}, false});
        {
            SupabaseClient first(backend.url(), "anon", std::make_unique<SecretServiceSessionStore>());
            awaitTask(first.auth().signIn("ada@example.com", "pw"));
        }
        // A new process would start the same way: nothing in memory, the keyring remembers.
        SupabaseClient second(backend.url(), "anon", std::make_unique<SecretServiceSessionStore>());
        const Session restored = awaitTask(second.auth().session());
        QCOMPARE(restored.user.id, userId);
        QCOMPARE(restored.refreshToken, QString("refresh-1"));

        awaitTask(second.auth().signOut());
        SupabaseClient third(backend.url(), "anon", std::make_unique<SecretServiceSessionStore>());
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(third.auth().session()));
    }
};

QTEST_MAIN(SessionKeyringTest)
#include "SessionKeyringTest.moc"
