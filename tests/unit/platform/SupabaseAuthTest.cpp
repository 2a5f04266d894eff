#include "../../support/RecordingBackend.h"

#include "platform/Log.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid userId = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));

// Records what was stored and in which order relative to sessionChanged.
class SpyStore final : public SessionStore
{
public:
    QCoro::Task<std::optional<QByteArray>> load(QString key) override
    {
        co_return values.contains(key) ? std::optional<QByteArray>(values.value(key))
                                       : std::nullopt;
    }
    QCoro::Task<void> save(QString key, QByteArray value) override
    {
        values.insert(key, value);
        events.append("save");
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        values.remove(key);
        events.append("remove");
        co_return;
    }
    QString storedRefreshToken() const
    {
        if (values.isEmpty())
            return {};
        return QJsonDocument::fromJson(values.begin().value())
            .object()
            .value("refresh_token")
            .toString();
    }
    QHash<QString, QByteArray> values;
    QStringList events;
};
} // namespace

class SupabaseAuthTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    SpyStore* store = nullptr;

    void makeClient(std::optional<QJsonObject> stored = std::nullopt)
    {
        auto s = std::make_unique<SpyStore>();
        store = s.get();
        if (stored)
            s->values.insert(QStringLiteral("sb-127-auth-token"), QJsonDocument(*stored).toJson());
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey, std::move(s));
        QCOMPARE(client->auth().storageKey(), QString("sb-127-auth-token"));
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        makeClient();
    }
    void cleanup()
    {
        client.reset();
        backend.reset();
    }

    void signedOutSessionIsMissing()
    {
        try {
            awaitTask(client->auth().session());
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.kind(), Error::Kind::Auth);
            QCOMPARE(e.description(), QString("Auth session missing."));
        }
        QVERIFY(backend->requests().isEmpty());
    }

    void passwordSignInStoresTheSession()
    {
        backend->script("POST", "/auth/v1/token", 200, sessionJson(userId, "a1", "r1"));
        QSignalSpy changed(&client->auth(), &AuthClient::sessionChanged);
        LogCapture log;
        const Session s = awaitTask(client->auth().signIn("ada@example.com", "secret pw"));
        QCOMPARE(s.user.id, userId);
        QCOMPARE(s.user.email, std::optional<QString>("ada@example.com"));
        QCOMPARE(changed.count(), 1);
        const auto r = backend->requests().last();
        QCOMPARE(r.queryValue("grant_type"), QString("password"));
        QCOMPARE(r.json().toObject(),
                 (QJsonObject{{"email", "ada@example.com"}, {"password", "secret pw"}}));
        QCOMPARE(r.header("apikey"), anonKey.toUtf8());
        QCOMPARE(store->storedRefreshToken(), QString("r1"));
        QCOMPARE(awaitTask(client->auth().session()).accessToken, QString("a1"));
        // Nothing secret reaches the log.
        for (const QString& line : log.lines())
            QVERIFY(!line.contains("a1") && !line.contains("secret pw") && !line.contains(anonKey));
    }

    void idTokenSignIn()
    {
        backend->script("POST", "/auth/v1/token", 200, sessionJson(userId, "a1", "r1"));
        awaitTask(
            client->auth().signInWithIdToken("apple", "id.jwt.token", QStringLiteral("raw-nonce")));
        const auto r = backend->requests().last();
        QCOMPARE(r.queryValue("grant_type"), QString("id_token"));
        QCOMPARE(r.json().toObject(),
                 (QJsonObject{
                     {"provider", "apple"}, {"id_token", "id.jwt.token"}, {"nonce", "raw-nonce"}}));
    }

    void signUpWithAndWithoutSession()
    {
        backend->script("POST", "/auth/v1/signup", 200, sessionJson(userId, "a1", "r1"));
        const AuthResponse withSession = awaitTask(client->auth().signUp("ada@example.com", "pw"));
        QVERIFY(withSession.session);
        QCOMPARE(withSession.user.id, userId);
        QVERIFY(client->auth().currentSession());

        // E-mail confirmation on: only the user comes back, and nobody is signed in by it.
        awaitTask(client->auth().signOut(SignOutScope::Local));
        const QUuid other = QUuid::createUuid();
        backend->script("POST", "/auth/v1/signup", 200,
                        QJsonObject{{"id", other.toString(QUuid::WithoutBraces)},
                                    {"email", "bob@example.com"},
                                    {"confirmation_sent_at", "2026-05-01T10:00:00Z"}});
        const AuthResponse userOnly = awaitTask(client->auth().signUp("bob@example.com", "pw"));
        QVERIFY(!userOnly.session);
        QCOMPARE(userOnly.user.id, other);
        QVERIFY(!client->auth().currentSession());
        QCOMPARE(backend->requests().last().json().toObject(),
                 (QJsonObject{{"email", "bob@example.com"}, {"password", "pw"}}));
    }

    void serverErrorTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("code");
        QTest::newRow("msg")
            << 400
            << QByteArray(
                   R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})")
            << "Invalid login credentials"
            << "invalid_credentials";
        QTest::newRow("error_description")
            << 400
            << QByteArray(R"({"error":"invalid_grant","error_description":"Email not confirmed"})")
            << "Email not confirmed"
            << "invalid_grant";
        QTest::newRow("message") << 422
                                 << QByteArray(
                                        R"({"message":"Password should be at least 6 characters"})")
                                 << "Password should be at least 6 characters"
                                 << "";
    }
    void serverErrorTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        QFETCH(QString, code);
        backend->script("POST", "/auth/v1/token",
                        RecordingBackend::Reply{status, body, "application/json", false});
        try {
            awaitTask(client->auth().signIn("ada@example.com", "wrong"));
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.kind(), Error::Kind::Auth);
            QCOMPARE(e.description(), description);
            QCOMPARE(e.code(), code);
            QCOMPARE(e.httpStatus(), status);
        }
        QVERIFY(!client->auth().currentSession());
    }

    void storedSessionIsRestoredAtStart()
    {
        makeClient(sessionJson(userId, "stored-access", "stored-refresh"));
        const Session s = awaitTask(client->auth().session());
        QCOMPARE(s.user.id, userId);
        QCOMPARE(s.accessToken, QString("stored-access"));
        QVERIFY(backend->requests().isEmpty());
    }

    void expiringSessionRefreshesOnceForConcurrentCallers()
    {
        // Expires in 60 s: inside the 90 s margin.
        makeClient(sessionJson(userId, "old-access", "old-refresh", 60));
        backend->script("POST", "/auth/v1/token", 200,
                        sessionJson(userId, "new-access", "new-refresh"));
        QSignalSpy changed(&client->auth(), &AuthClient::sessionChanged);
        QStringList eventsAtSignal;
        connect(&client->auth(), &AuthClient::sessionChanged, this,
                [&]() { eventsAtSignal = store->events; });

        auto first = client->auth().session();
        auto second = client->auth().session();
        backend->script("GET", "/rest/v1/t", 200, QJsonArray{});
        auto third = client->from("t").select().execute();
        QCOMPARE(awaitTask(std::move(first)).accessToken, QString("new-access"));
        QCOMPARE(awaitTask(std::move(second)).accessToken, QString("new-access"));
        awaitTask(std::move(third));

        const auto refreshes = backend->requestsTo("POST", "/auth/v1/token");
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(refreshes.first().queryValue("grant_type"), QString("refresh_token"));
        QCOMPARE(refreshes.first().json().toObject(),
                 (QJsonObject{{"refresh_token", "old-refresh"}}));
        // The rotated pair was stored before anyone was told about it.
        QCOMPARE(eventsAtSignal, QStringList{"save"});
        QCOMPARE(store->storedRefreshToken(), QString("new-refresh"));
        QCOMPARE(backend->requestsTo("GET", "/rest/v1/t").first().header("authorization"),
                 QByteArray("Bearer new-access"));
    }

    void refusedRefreshEndsTheSession()
    {
        makeClient(sessionJson(userId, "old-access", "spent", 10));
        backend->script("POST", "/auth/v1/token", 400,
                        QJsonObject{{"error_code", "refresh_token_already_used"},
                                    {"msg", "Invalid Refresh Token: Already Used"}});
        try {
            awaitTask(client->auth().session());
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.description(), QString("Invalid Refresh Token: Already Used"));
        }
        QVERIFY(!client->auth().currentSession());
        QVERIFY(store->values.isEmpty());
    }

    void refreshFailingInTransitKeepsTheSession()
    {
        const QUrl url = backend->url();
        makeClient(sessionJson(userId, "old-access", "r1", 10));
        awaitTask(client->auth().restoreSession());
        backend->stop();
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(client->auth().refreshSession()));
        QVERIFY(client->auth().currentSession());
        QCOMPARE(store->storedRefreshToken(), QString("r1"));
        Q_UNUSED(url);
    }

    void lateRefreshDoesNotReviveTheSession_data()
    {
        QTest::addColumn<bool>("otherSignIn");
        QTest::newRow("signed out meanwhile") << false;
        QTest::newRow("another user signed in meanwhile") << true;
    }

    void lateRefreshDoesNotReviveTheSession()
    {
        QFETCH(bool, otherSignIn);
        const QUuid otherId =
            QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
        makeClient(sessionJson(userId, "old-access", "old-refresh", 10));
        awaitTask(client->auth().restoreSession());
        backend->script(
            "POST", "/auth/v1/token",
            RecordingBackend::Reply{
                200, QJsonDocument(sessionJson(userId, "late-access", "late-refresh")).toJson(),
                "application/json", true});
        auto refresh = client->auth().refreshSession();
        QVERIFY(backend->waitForRequests(1));
        if (otherSignIn) {
            backend->script("POST", "/auth/v1/token", 200,
                            sessionJson(otherId, "other-access", "other-refresh"));
            awaitTask(client->auth().signIn("bea@example.com", "pw"));
        } else {
            backend->script("POST", "/auth/v1/logout", RecordingBackend::Reply{204, {}, {}, false});
            awaitTask(client->auth().signOut());
        }
        backend->releaseHeld();
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(std::move(refresh)));
        if (otherSignIn) {
            QCOMPARE(client->auth().currentSession()->accessToken, QString("other-access"));
            QCOMPARE(store->storedRefreshToken(), QString("other-refresh"));
        } else {
            QVERIFY(!client->auth().currentSession());
            QVERIFY(store->values.isEmpty());
        }
    }

    void signOutSendsScopeAndToken()
    {
        backend->script("POST", "/auth/v1/token", 200, sessionJson(userId, "a1", "r1"));
        backend->script("POST", "/auth/v1/logout", RecordingBackend::Reply{204, {}, {}, false});
        awaitTask(client->auth().signIn("ada@example.com", "pw"));
        awaitTask(client->auth().signOut(SignOutScope::Global));
        QVERIFY(backend->waitForRequests(2));
        const auto r = backend->requests().last();
        QCOMPARE(r.path, QString("/auth/v1/logout"));
        QCOMPARE(r.queryValue("scope"), QString("global"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer a1"));
        QVERIFY(!client->auth().currentSession());
        QVERIFY(store->values.isEmpty());
    }

    void signOutOfflineStillEndsTheLocalSession()
    {
        makeClient(sessionJson(userId, "a1", "r1"));
        awaitTask(client->auth().restoreSession());
        backend->stop();
        QSignalSpy changed(&client->auth(), &AuthClient::sessionChanged);
        awaitTask(client->auth().signOut());
        QVERIFY(!client->auth().currentSession());
        QVERIFY(store->values.isEmpty());
        QCOMPARE(changed.count(), 1);
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(client->auth().session()));
    }

    void passwordResetAndUser()
    {
        backend->script("POST", "/auth/v1/recover", 200, QJsonObject{});
        awaitTask(client->auth().resetPasswordForEmail("ada@example.com"));
        QCOMPARE(backend->requests().last().json().toObject(),
                 (QJsonObject{{"email", "ada@example.com"}}));
        QVERIFY(backend->requests().last().rawQuery.isEmpty());

        awaitTask(client->auth().resetPasswordForEmail("ada@example.com",
                                                       QUrl("https://site.example/reset?x=1")));
        QCOMPARE(backend->requests().last().queryValue("redirect_to"),
                 QString("https://site.example/reset?x=1"));

        makeClient(sessionJson(userId, "a1", "r1"));
        backend->script("GET", "/auth/v1/user", 200,
                        QJsonObject{{"id", userId.toString(QUuid::WithoutBraces)},
                                    {"email", "new@example.com"}});
        const User u = awaitTask(client->auth().user());
        QCOMPARE(u.email, std::optional<QString>("new@example.com"));
        QCOMPARE(backend->requests().last().header("authorization"), QByteArray("Bearer a1"));
    }
};

QTEST_MAIN(SupabaseAuthTest)
#include "SupabaseAuthTest.moc"
