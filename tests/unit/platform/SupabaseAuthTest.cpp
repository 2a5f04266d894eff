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
using Standing = zered::AuthClient::Standing;

Q_DECLARE_METATYPE(zered::AuthClient::Standing)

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

    // Whether the session held here still stands, as the server says. Only a refused refresh
    // ends it; no answer, or an unclear one, keeps it.
    void verifySession_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<int>("userStatus");    // 0: not asked
        QTest::addColumn<int>("refreshStatus"); // 0: not asked; -1: the connection drops
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<Standing>("expected");
        QTest::newRow("stands") << true << qint64(3600) << 200 << 0 << true << Standing::Live;
        QTest::newRow("ended: token and refresh token refused")
            << true << qint64(3600) << 401 << 400 << true << Standing::Ended;
        QTest::newRow("ended: session not found")
            << true << qint64(3600) << 403 << 400 << true << Standing::Ended;
        QTest::newRow("ended: its due refresh refused")
            << true << qint64(10) << 0 << 400 << true << Standing::Ended;
        QTest::newRow("due refresh honoured")
            << true << qint64(10) << 0 << 200 << true << Standing::Live;
        QTest::newRow("token spoilt, refresh honoured")
            << true << qint64(3600) << 401 << 200 << true << Standing::Live;
        QTest::newRow("token refused, refresh lost in transit")
            << true << qint64(3600) << 401 << -1 << true << Standing::Unknown;
        QTest::newRow("server error")
            << true << qint64(3600) << 500 << 0 << true << Standing::Unknown;
        QTest::newRow("server unreachable")
            << true << qint64(3600) << 0 << 0 << false << Standing::Unknown;
        QTest::newRow("nobody signed in")
            << false << qint64(3600) << 0 << 0 << true << Standing::None;
    }
    void verifySession()
    {
        QFETCH(bool, stored);
        QFETCH(qint64, expiresIn);
        QFETCH(int, userStatus);
        QFETCH(int, refreshStatus);
        QFETCH(bool, reachable);
        QFETCH(Standing, expected);
        if (stored)
            makeClient(sessionJson(userId, "a0", "r0", expiresIn));
        awaitTask(client->auth().restoreSession());
        if (userStatus)
            backend->script("GET", "/auth/v1/user", userStatus,
                            userStatus == 200
                                ? QJsonObject{{"id", userId.toString(QUuid::WithoutBraces)}}
                                : QJsonObject{{"error_code", "session_not_found"},
                                              {"msg", "Session from session_id claim in JWT does "
                                                      "not exist"}});
        if (refreshStatus == -1)
            backend->script("POST", "/auth/v1/token", RecordingBackend::Reply{.drop = true});
        else if (refreshStatus)
            backend->script("POST", "/auth/v1/token", refreshStatus,
                            refreshStatus == 200
                                ? sessionJson(userId, "a1", "r1")
                                : QJsonObject{{"error_code", "refresh_token_not_found"},
                                              {"msg", "Invalid Refresh Token: Refresh Token Not "
                                                      "Found"}});
        if (!reachable)
            backend->stop();
        QSignalSpy ended(&client->auth(), &AuthClient::sessionEnded);
        QSignalSpy changed(&client->auth(), &AuthClient::sessionChanged);
        LogCapture log;

        QCOMPARE(awaitTask(client->auth().verifySession()), expected);
        QCOMPARE(ended.count(), expected == Standing::Ended ? 1 : 0);
        QCOMPARE(bool(client->auth().currentSession()),
                 expected == Standing::Live || expected == Standing::Unknown);
        QCOMPARE(store->values.isEmpty(), !stored || expected == Standing::Ended);
        if (expected == Standing::Live && refreshStatus == 200)
            QCOMPARE(store->storedRefreshToken(), QString("r1"));
        else if (expected != Standing::Ended && stored)
            QCOMPARE(store->storedRefreshToken(), QString("r0"));
        if (expected == Standing::Ended)
            QCOMPARE(changed.count(), 1);
        if (reachable) {
            const auto users = backend->requestsTo("GET", "/auth/v1/user");
            QCOMPARE(users.size(), userStatus ? 1 : 0);
            if (userStatus)
                QCOMPARE(users.constFirst().header("authorization"), QByteArray("Bearer a0"));
            QCOMPARE(backend->requestsTo("POST", "/auth/v1/token").size(), refreshStatus ? 1 : 0);
        }
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("a0") && !line.contains("r0"), qPrintable(line));
    }

    // A request refused (401) with the session's token has the session checked: a session the
    // server ended is removed and told; one whose token only needed a refresh goes on. A refusal
    // of what another token (or the anonymous key) asked checks nothing.
    void refusedRequestChecksTheSession_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<bool>("ends");
        QTest::newRow("session ended") << true << 400 << true;
        QTest::newRow("token refreshed") << true << 200 << false;
        QTest::newRow("signed out: the anonymous key") << false << 0 << false;
    }
    void refusedRequestChecksTheSession()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, refreshStatus);
        QFETCH(bool, ends);
        if (signedIn)
            makeClient(sessionJson(userId, "a0", "r0"));
        awaitTask(client->auth().restoreSession());
        backend->script("GET", "/rest/v1/t", 401,
                        QJsonObject{{"code", "PGRST301"}, {"message", "JWT expired"}});
        backend->script("GET", "/auth/v1/user", 401,
                        QJsonObject{{"error_code", "bad_jwt"}, {"msg", "invalid JWT"}});
        if (refreshStatus)
            backend->script("POST", "/auth/v1/token", refreshStatus,
                            refreshStatus == 200 ? sessionJson(userId, "a1", "r1")
                                                 : QJsonObject{{"msg", "Invalid Refresh Token"}});
        QSignalSpy ended(&client->auth(), &AuthClient::sessionEnded);

        auto read = client->from("t").select("*").execute();
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(std::move(read)));
        if (ends)
            QTRY_COMPARE(ended.count(), 1);
        else
            QTest::qWait(200);
        QCOMPARE(ended.count(), ends ? 1 : 0);
        QCOMPARE(backend->requestsTo("GET", "/auth/v1/user").size(), signedIn ? 1 : 0);
        QCOMPARE(bool(client->auth().currentSession()), signedIn && !ends);
        if (signedIn && !ends)
            QCOMPARE(client->auth().currentSession()->accessToken, QString("a1"));
    }

    // A global sign-out that the server received and never answered may be carried out after
    // the next sign-in, and end that session too: the new session is checked a few times, and
    // only then; a sign-out the server answered, or refused, is not followed up.
    void lateSignOutIsCheckedFor_data()
    {
        QTest::addColumn<QString>("signOut"); // "answered", "refused", "unanswered"
        QTest::addColumn<bool>("carriedOut"); // the server ends the new session after the sign-in
        QTest::addColumn<int>("checks");
        QTest::newRow("unanswered, carried out late") << "unanswered" << true << 2;
        QTest::newRow("unanswered, never carried out") << "unanswered" << false << 2;
        QTest::newRow("answered") << "answered" << false << 0;
        QTest::newRow("refused") << "refused" << false << 0;
    }
    void lateSignOutIsCheckedFor()
    {
        QFETCH(QString, signOut);
        QFETCH(bool, carriedOut);
        QFETCH(int, checks);
        makeClient(sessionJson(userId, "a0", "r0"));
        awaitTask(client->auth().restoreSession());
        client->auth().setServerSignOutDeadline(std::chrono::milliseconds(300));
        client->auth().setLateSignOutChecks(
            {std::chrono::milliseconds(300), std::chrono::milliseconds(700)});
        RecordingBackend::Reply logout{204, {}};
        if (signOut == "refused")
            logout = RecordingBackend::Reply{401, R"({"msg":"invalid JWT"})"};
        logout.hold = signOut == "unanswered";
        backend->script("POST", "/auth/v1/logout", logout);
        backend->script("POST", "/auth/v1/token", 200, sessionJson(userId, "a1", "r1"));
        awaitTask(client->auth().signOut());
        awaitTask(client->auth().signIn("ada@example.com", "pw"));
        QCOMPARE(client->auth().currentSession()->accessToken, QString("a1"));

        // The server carries out the old sign-out now: every session of the user ends.
        if (carriedOut) {
            backend->script("GET", "/auth/v1/user", 403,
                            QJsonObject{{"error_code", "session_not_found"}});
            backend->script("POST", "/auth/v1/token", 400,
                            QJsonObject{{"msg", "Invalid Refresh Token: Refresh Token Not Found"}});
        } else {
            backend->script("GET", "/auth/v1/user", 200,
                            QJsonObject{{"id", userId.toString(QUuid::WithoutBraces)}});
        }
        QSignalSpy ended(&client->auth(), &AuthClient::sessionEnded);
        QTest::qWait(1200);
        // Two checks at most, and none once the session is gone.
        QCOMPARE(backend->requestsTo("GET", "/auth/v1/user").size(), carriedOut ? 1 : checks);
        QCOMPARE(ended.count(), carriedOut ? 1 : 0);
        QCOMPARE(bool(client->auth().currentSession()), !carriedOut);
        backend->releaseHeld();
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
