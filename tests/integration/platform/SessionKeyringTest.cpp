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
    const QString key =
        QStringLiteral("sb-keyring-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

private Q_SLOTS:
    void initTestCase()
    {
        // scripts/with-desktop always starts a keyring: there, a missing one is a failure.
        if (qEnvironmentVariableIsSet("ZERED_IN_DESKTOP"))
            QVERIFY2(SecretServiceSessionStore::isAvailable(),
                     "the desktop session's keyring does not answer");
        else if (!SecretServiceSessionStore::isAvailable())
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

    // A sign-out's removal started while a refresh's save is still on its way must land after
    // it: the signed-out session may not stay in the keyring.
    void operationsLandInTheOrderAsked()
    {
        SecretServiceSessionStore store;
        for (int round = 0; round < 20; ++round) {
            const QByteArray value = "session-" + QByteArray::number(round);
            // Both started before either is awaited: coroutines run up to their first wait.
            QCoro::Task<void> saved = store.save(key, value);
            QCoro::Task<void> removed = store.remove(key);
            awaitTask(std::move(removed));
            awaitTask(std::move(saved));
            QCOMPARE(awaitTask(store.load(key)), std::nullopt);

            QCoro::Task<void> cleared = store.remove(key);
            QCoro::Task<void> savedAgain = store.save(key, value);
            QCoro::Task<std::optional<QByteArray>> read = store.load(key);
            QCOMPARE(awaitTask(std::move(read)), std::optional<QByteArray>(value));
            awaitTask(std::move(cleared));
            awaitTask(std::move(savedAgain));
        }
        awaitTask(store.remove(key));
    }

    void sessionSurvivesANewClient()
    {
        RecordingBackend backend;
        QVERIFY(backend.start());
        const QUuid userId = QUuid::createUuid();
        backend.script("POST", "/auth/v1/token", 200, sessionJson(userId, "access-1", "refresh-1"));
        backend.script("POST", "/auth/v1/logout", RecordingBackend::Reply{204, {}, {}, false});
        {
            SupabaseClient first(backend.url(), "anon",
                                 std::make_unique<SecretServiceSessionStore>());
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
