#include "../../support/RecordingBackend.h"

#include "backend/PromptHistoryStore.h"
#include "conversation/ConversationStore.h"
#include "mainwindow/AppleNonce.h"
#include "mainwindow/AuthViewModel.h"
#include "model/Error.h"
#include "platform/Log.h"
#include "platform/OnboardingFlag.h"
#include "platform/Settings.h"
#include "platform/apple/AppleIdentityProvider.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QCoro/QCoroFuture>
#include <QJsonDocument>
#include <QPromise>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid ada = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QString adaId = ada.toString(QUuid::WithoutBraces);
const QString storageKey = QStringLiteral("sb-127-auth-token");

// Apple as the model sees it: answers what the test scripted, remembers what it was asked.
// While `waits`, the browser answers only when the test says (answerLate()), whatever was
// cancelled meanwhile: the model must not take that answer.
class FakeApple final : public AppleIdentityProvider
{
public:
    QCoro::Task<QString> authorize(QString hashedNonce, QStringList scopes) override
    {
        hashedNonces.append(hashedNonce);
        lastScopes = scopes;
        if (failure)
            throw *failure;
        if (!waits)
            co_return QString(token);
        browser = std::make_shared<QPromise<QString>>();
        browser->start();
        const QFuture<QString> answered = browser->future();
        co_return co_await answered;
    }
    void cancel() override { ++cancels; }
    void answerLate()
    {
        browser->addResult(token);
        browser->finish();
    }
    QString token = QStringLiteral("apple.id.token");
    std::optional<Error> failure;
    bool waits = false;
    std::shared_ptr<QPromise<QString>> browser;
    int cancels = 0;
    QStringList hashedNonces;
    QStringList lastScopes;
};

QString show(const std::optional<QUuid>& id)
{
    return id ? id->toString(QUuid::WithoutBraces) : QStringLiteral("none");
}

// What the account page's two ways out do: sign out, or delete the account first.
QCoro::Task<void> endSession(AuthViewModel& model, bool deleteAccount)
{
    if (deleteAccount)
        co_await model.deleteAccount();
    else
        co_await model.signOut();
}
} // namespace

class AuthViewModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<PromptHistoryStore> history;
    FakeApple apple;
    std::unique_ptr<AuthViewModel> model;
    QStringList events;

    // Every published write of the model and the history store, in order.
    void record()
    {
        events.clear();
        connect(model.get(), &AuthViewModel::isAuthenticatedChanged, this,
                [this](bool v) { events << QStringLiteral("authenticated=%1").arg(v); });
        connect(model.get(), &AuthViewModel::authenticatedUserIdChanged, this,
                [this](const std::optional<QUuid>& id) { events << "user=" + show(id); });
        connect(model.get(), &AuthViewModel::isLoadingChanged, this,
                [this](bool v) { events << QStringLiteral("loading=%1").arg(v); });
        connect(model.get(), &AuthViewModel::isCheckingSessionChanged, this,
                [this](bool v) { events << QStringLiteral("checking=%1").arg(v); });
        connect(model.get(), &AuthViewModel::errorMessageChanged, this,
                [this] { events << "error=" + model->errorMessage().value_or("none"); });
        connect(history.get(), &PromptHistoryStore::isLoadingChanged, this,
                [this](bool v) { events << QStringLiteral("history=%1").arg(v); });
    }

    // A model over the recording backend, with or without a stored session; unless told not
    // to, its session check has ended (and its events are forgotten) when this returns.
    void makeModel(bool storedSession, RandomSource random = secureRandomBytes,
                   bool waitForCheck = true)
    {
        auto store = std::make_unique<MemorySessionStore>();
        if (storedSession)
            awaitTask(
                store->save(storageKey, QJsonDocument(sessionJson(ada, "a0", "r0")).toJson()));
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey, std::move(store));
        history = std::make_unique<PromptHistoryStore>(*client);
        model = std::make_unique<AuthViewModel>(&client->auth(), history.get(), &apple,
                                                std::move(random));
        record();
        if (!waitForCheck)
            return;
        // The history loads behind the check's end: its outcome is in too before a test begins.
        QVERIFY(
            QTest::qWaitFor([&] { return !model->isCheckingSession() && !history->isLoading(); }));
        events.clear();
    }

    int historyReads() const
    {
        return backend->requestsTo("GET", "/rest/v1/prompt_history").size();
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        backend->script("GET", "/rest/v1/prompt_history", 200, QJsonArray{});
        apple = FakeApple();
    }
    void cleanup()
    {
        model.reset();
        history.reset();
        client.reset();
        backend.reset();
    }

    // The start asks the server whether the stored session stands. One the server has ended
    // (its token and its refresh token refused) brings the sign-in screen with a word why; a
    // server that cannot be reached leaves the session as it is.
    void sessionCheck_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("userStatus"); // 0: the server cannot be reached
        QTest::addColumn<QStringList>("expected");
        // Signed in before the check ends; the check ends as the history starts loading, and
        // does not wait for it.
        const QStringList signedIn{"authenticated=1", "user=" + adaId, "history=1", "checking=0",
                                   "history=0"};
        QTest::newRow("session found") << true << 200 << signedIn;
        QTest::newRow("no session: silently signed out")
            << false << 200 << QStringList{"checking=0"};
        QTest::newRow("session ended by the server")
            << true << 401
            << QStringList{"error=" + AuthViewModel::sessionEndedMessage, "checking=0"};
        QTest::newRow("server unreachable: offline start stays signed in") << true << 0 << signedIn;
    }
    void sessionCheck()
    {
        QFETCH(bool, stored);
        QFETCH(int, userStatus);
        QFETCH(QStringList, expected);
        const bool signedIn = expected.contains("authenticated=1");
        backend->script("GET", "/auth/v1/user", userStatus,
                        userStatus == 200
                            ? QJsonObject{{"id", adaId}}
                            : QJsonObject{{"error_code", "bad_jwt"}, {"msg", "invalid JWT"}});
        backend->script("POST", "/auth/v1/token", 400,
                        QJsonObject{{"error_code", "refresh_token_not_found"},
                                    {"msg", "Invalid Refresh Token: Refresh Token Not Found"}});
        if (!userStatus)
            backend->stop();
        makeModel(stored, secureRandomBytes, false);
        QVERIFY(model->isCheckingSession());
        QVERIFY(
            QTest::qWaitFor([&] { return !model->isCheckingSession() && !history->isLoading(); }));
        QCOMPARE(events, expected);
        QCOMPARE(model->isAuthenticated(), signedIn);
        QCOMPARE(history->currentUserId(), signedIn ? std::optional<QUuid>(ada) : std::nullopt);
        QCOMPARE(model->errorMessage().value_or(QString()),
                 userStatus == 401 ? AuthViewModel::sessionEndedMessage : QString());
        QCOMPARE(bool(client->auth().currentSession()), signedIn);
        // Asking for the user writes nothing and logs nothing, whatever the answer.
        events.clear();
        LogCapture log;
        QCOMPARE(awaitTask(model->currentUserId()),
                 signedIn ? std::optional<QUuid>(ada) : std::nullopt);
        QVERIFY(events.isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    // A server slow to say whether the stored session stands does not hold the start; when it
    // says at last that the session has ended, the window follows.
    void aSlowStartCheckIsFollowedLate()
    {
        RecordingBackend::Reply refused{401, R"({"error_code":"bad_jwt","msg":"invalid JWT"})"};
        refused.hold = true;
        backend->script("GET", "/auth/v1/user", refused);
        backend->script("POST", "/auth/v1/token", 400,
                        QJsonObject{{"msg", "Invalid Refresh Token: Refresh Token Not Found"}});
        makeModel(true, secureRandomBytes, false);
        model->setStartCheckWait(std::chrono::milliseconds(300));
        QVERIFY(
            QTest::qWaitFor([&] { return !model->isCheckingSession() && !history->isLoading(); }));
        QCOMPARE(events, (QStringList{"authenticated=1", "user=" + adaId, "history=1", "checking=0",
                                      "history=0"}));
        events.clear();
        backend->releaseHeld();
        QTRY_VERIFY(!model->isAuthenticated());
        QCOMPARE(events, (QStringList{"error=" + AuthViewModel::sessionEndedMessage,
                                      "authenticated=0", "user=none"}));
        QVERIFY(!history->currentUserId());
    }

    // While signed in, the server ends the session: the window goes to the sign-in screen and
    // says why, the user's history is let go. Found by whichever road: a read refused with the
    // session's token, a refresh of it refused, or the check after a sign-out left unanswered.
    void sessionEndedWhileSignedIn_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("a read refused") << "read";
        QTest::newRow("its refresh refused") << "refresh";
        QTest::newRow("late sign-out carried out") << "late sign-out";
        QTest::newRow("late sign-out never carried out") << "late sign-out, none";
    }
    void sessionEndedWhileSignedIn()
    {
        QFETCH(QString, road);
        const bool ends = road != "late sign-out, none";
        backend->script("GET", "/auth/v1/user", 200, QJsonObject{{"id", adaId}});
        makeModel(true);
        client->auth().setLateSignOutChecks(
            {std::chrono::milliseconds(300), std::chrono::milliseconds(700)});
        if (road.startsWith("late sign-out")) {
            // Sign out, the server takes the request and does not answer; the same user signs
            // straight back in once the sign-out's deadline has passed.
            client->auth().setServerSignOutDeadline(std::chrono::milliseconds(300));
            backend->script("POST", "/auth/v1/logout", RecordingBackend::Reply{.hold = true});
            backend->script("POST", "/auth/v1/token", 200, sessionJson(ada, "a1", "r1"));
            awaitTask(model->signOut());
            awaitTask(model->signIn("ada@example.com", "pw"));
            QVERIFY(model->isAuthenticated());
            QVERIFY(!model->errorMessage());
        }
        history->add("intent", "prompt", std::nullopt, {});
        events.clear();
        // From here on the server has ended every session of the user.
        if (ends) {
            backend->script("GET", "/auth/v1/user", 403,
                            QJsonObject{{"error_code", "session_not_found"}});
            backend->script("POST", "/auth/v1/token", 400,
                            QJsonObject{{"msg", "Invalid Refresh Token: Refresh Token Not Found"}});
        }
        backend->script("GET", "/rest/v1/t", 401, QJsonObject{{"message", "JWT expired"}});
        if (road == "read")
            QVERIFY_THROWS_EXCEPTION(Error, awaitTask(client->from("t").select("*").execute()));
        else if (road == "refresh")
            QVERIFY_THROWS_EXCEPTION(Error, awaitTask(client->auth().refreshSession()));

        if (ends) {
            QTRY_VERIFY(!model->isAuthenticated());
            QCOMPARE(events, (QStringList{"error=" + AuthViewModel::sessionEndedMessage,
                                          "authenticated=0", "user=none"}));
            QVERIFY(!history->currentUserId());
            QVERIFY(history->history().isEmpty());
            QVERIFY(!model->isLoading());
        } else {
            QTest::qWait(1000);
            QVERIFY(events.isEmpty());
            QVERIFY(model->isAuthenticated());
            QCOMPARE(backend->requestsTo("GET", "/auth/v1/user").size(), 1 + 2);
        }
        backend->releaseHeld();
    }

    void operations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("signedIn");
        const QStringList signedInEvents{"loading=1", "user=" + adaId, "authenticated=1",
                                         "history=1", "history=0",     "loading=0"};
        const QJsonObject wrongPassword{{"code", 400},
                                        {"error_code", "invalid_credentials"},
                                        {"msg", "Invalid login credentials"}};
        QTest::newRow("sign-in") << "signIn"
                                 << "/auth/v1/token" << 200 << sessionJson(ada, "a1", "r1")
                                 << signedInEvents << true;
        QTest::newRow("sign-in, wrong password")
            << "signIn"
            << "/auth/v1/token" << 400 << wrongPassword
            << QStringList{"loading=1", "error=Invalid login credentials", "loading=0"} << false;
        QTest::newRow("sign-up answered with a session")
            << "signUp"
            << "/auth/v1/signup" << 200 << sessionJson(ada, "a1", "r1") << signedInEvents << true;
        // Confirmation pending: nobody is signed in, and no history is loaded.
        QTest::newRow("sign-up answered with the user alone")
            << "signUp"
            << "/auth/v1/signup" << 200
            << QJsonObject{{"id", adaId},
                           {"email", "ada@example.com"},
                           {"confirmation_sent_at", "2026-05-01T10:00:00Z"}}
            << QStringList{"loading=1", "error=" + AuthViewModel::confirmEmailMessage, "loading=0"}
            << false;
        QTest::newRow("sign-up refused")
            << "signUp"
            << "/auth/v1/signup" << 422
            << QJsonObject{{"message", "Password should be at least 6 characters"}}
            << QStringList{"loading=1", "error=Password should be at least 6 characters",
                           "loading=0"}
            << false;
        QTest::newRow("reset sent") << "reset"
                                    << "/auth/v1/recover" << 200 << QJsonObject{}
                                    << QStringList{"loading=1", "loading=0"} << false;
        QTest::newRow("reset refused")
            << "reset"
            << "/auth/v1/recover" << 429 << QJsonObject{{"msg", "Email rate limit exceeded"}}
            << QStringList{"loading=1", "error=Email rate limit exceeded", "loading=0"} << false;
    }
    void operations()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, expected);
        QFETCH(bool, signedIn);
        makeModel(false);
        backend->script("POST", path, status, reply);
        // Sent exactly as typed: spaces and case stay.
        const QString email = QStringLiteral(" Ada@Example.com ");
        const QString password = QStringLiteral(" pw ");
        if (operation == QLatin1String("signIn"))
            awaitTask(model->signIn(email, password));
        else if (operation == QLatin1String("signUp"))
            awaitTask(model->signUp(email, password));
        else
            QCOMPARE(awaitTask(model->resetPassword(email)), status < 400);
        QCOMPARE(events, expected);
        QCOMPARE(model->isAuthenticated(), signedIn);
        QCOMPARE(model->authenticatedUserId(), signedIn ? std::optional<QUuid>(ada) : std::nullopt);
        QCOMPARE(historyReads(), signedIn ? 1 : 0);
        const QJsonObject sent = backend->requestsTo("POST", path).constLast().json().toObject();
        QCOMPARE(sent.value("email").toString(), email);
        if (operation != QLatin1String("reset"))
            QCOMPARE(sent.value("password").toString(), password);
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("server told") << false;
        // The local session ends all the same: the window must not stay signed in without one.
        QTest::newRow("server unreachable") << true;
    }
    void signOut()
    {
        QFETCH(bool, offline);
        makeModel(true);
        backend->script("POST", "/auth/v1/logout", 204, QJsonObject{});
        history->add("intent", "prompt", std::nullopt, {});
        QVERIFY(!history->history().isEmpty());
        events.clear();
        if (offline)
            backend->stop();
        awaitTask(model->signOut());
        QCOMPARE(events, (QStringList{"authenticated=0", "user=none"}));
        QVERIFY(!history->currentUserId());
        QVERIFY(history->history().isEmpty());
        QVERIFY(!client->auth().currentSession());
        if (!offline) {
            QTRY_COMPARE(backend->requestsTo("POST", "/auth/v1/logout").size(), 1);
            QCOMPARE(
                backend->requestsTo("POST", "/auth/v1/logout").constFirst().queryValue("scope"),
                QString("global"));
        }
    }

    // What the leaving user ran into on the account page is theirs: the sign-in screen that
    // follows shows it to nobody.
    void aSignOutLeavesNoFailureOfTheLeavingUser_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("account deletion refused")
            << "/rest/v1/rpc/delete_own_account" << 500
            << QJsonObject{{"message", "permission denied for function"}};
        QTest::newRow("reset e-mail refused")
            << "/auth/v1/recover" << 429 << QJsonObject{{"msg", "Email rate limit exceeded"}};
    }
    void aSignOutLeavesNoFailureOfTheLeavingUser()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QJsonObject, reply);
        makeModel(true);
        model->setAccountRemoval({client.get(), nullptr, nullptr});
        backend->script("POST", path, status, reply);
        backend->script("POST", "/auth/v1/logout", 204, QJsonObject{});
        if (path.contains("delete_own_account"))
            QVERIFY(!awaitTask(model->deleteAccount()));
        else
            QVERIFY(!awaitTask(model->resetPassword("ada@example.com")));
        QVERIFY(model->errorMessage());
        awaitTask(model->signOut());
        QVERIFY(!model->isAuthenticated());
        QCOMPARE(model->errorMessage(), std::nullopt);
    }

    // The server's sign-out answers late. The window follows at once all the same; a new
    // session, by whichever road, is asked for only once the server has answered the sign-out
    // (here with a refusal, the kind that would land on the screen) or its deadline has passed:
    // a global sign-out the server acts on after a sign-in would end the new session too.
    void aSignInWaitsForTheSignOutOnItsWay_data()
    {
        QTest::addColumn<bool>("deleteAccount");
        QTest::addColumn<QString>("road");  // how the next user comes in
        QTest::addColumn<bool>("answered"); // else the sign-out's deadline passes
        QTest::newRow("sign-out, then sign-in") << false << "signIn" << true;
        QTest::newRow("sign-out, then sign-up") << false << "signUp" << true;
        QTest::newRow("sign-out, then Apple") << false << "apple" << true;
        QTest::newRow("account deletion, then sign-up") << true << "signUp" << true;
        QTest::newRow("sign-out never answered, then sign-in") << false << "signIn" << false;
    }
    void aSignInWaitsForTheSignOutOnItsWay()
    {
        QFETCH(bool, deleteAccount);
        QFETCH(QString, road);
        QFETCH(bool, answered);
        makeModel(true);
        client->auth().setServerSignOutDeadline(answered ? std::chrono::seconds(10)
                                                         : std::chrono::milliseconds(600));
        RecordingBackend::Reply late{401,
                                     R"({"code":401,"error_code":"bad_jwt","msg":"invalid JWT"})"};
        late.hold = true;
        backend->script("POST", "/auth/v1/logout", late);
        backend->script("POST", "/rest/v1/rpc/delete_own_account",
                        RecordingBackend::Reply{204, {}});
        model->setAccountRemoval({client.get(), nullptr, nullptr});
        // After a deletion, someone else comes; after a sign-out, the same user again.
        const QUuid next = deleteAccount ? QUuid::createUuid() : ada;
        const QString path = road == "signUp" ? "/auth/v1/signup" : "/auth/v1/token";
        backend->script("POST", path, 200, sessionJson(next, "a1", "r1"));
        LogCapture log;

        QCoro::Task<void> ending = endSession(*model, deleteAccount);
        QTRY_VERIFY(!model->isAuthenticated());
        QVERIFY(!model->authenticatedUserId());
        QVERIFY(!client->auth().currentSession());
        awaitTask(std::move(ending));
        QVERIFY(!model->isLoading());
        QVERIFY(!model->errorMessage());
        // The server has the request and has not answered.
        QTRY_COMPARE(backend->requestsTo("POST", "/auth/v1/logout").size(), 1);
        QCOMPARE(log.countStartingWith("[SupabaseAuth] Sign-out"), 0);

        QCoro::Task<void> signing = road == "signIn"   ? model->signIn("ada@example.com", "pw")
                                    : road == "signUp" ? model->signUp("ada@example.com", "pw")
                                                       : model->signInWithApple();
        // Busy, and nothing asked of the server yet.
        QVERIFY(model->isLoading());
        QTest::qWait(300);
        QCOMPARE(backend->requestsTo("POST", path).size(), 0);
        QVERIFY(model->isLoading());
        QVERIFY(!model->isAuthenticated());
        QCOMPARE(log.countStartingWith("[SupabaseAuth] Waiting for the last sign-out"), 1);
        if (answered)
            backend->releaseHeld();
        awaitTask(std::move(signing));
        QCOMPARE(backend->requestsTo("POST", path).size(), 1);
        QCOMPARE(log.countStartingWith("[SupabaseAuth] Sign-out not confirmed by the server: "), 1);
        QCOMPARE(model->authenticatedUserId(), std::optional<QUuid>(next));
        events.clear();
        // A sign-out abandoned at its deadline is answered at last: nothing changes.
        backend->releaseHeld();
        QTest::qWait(100);
        QVERIFY(events.isEmpty());
        QVERIFY(model->isAuthenticated());
        QVERIFY(!model->isLoading());
        QVERIFY(!model->errorMessage());
        QCOMPARE(client->auth().currentSession()->accessToken, QString("a1"));
        QCOMPARE(awaitTask(model->currentUserId()), std::optional<QUuid>(next));
        const std::optional<QByteArray> stored = awaitTask(client->sessionStore().load(storageKey));
        QVERIFY(stored && stored->contains("\"a1\""));
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("a0") && !line.contains("r0"), qPrintable(line));
    }

    // Sign in on a slow history read, sign out at once, another user logs in: the sign-in screen
    // takes the second Login at once, and the first read's late end leaves the second one busy.
    void signOutDuringTheSignInHistoryRead()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        RecordingBackend::Reply slow;
        slow.parts = {{300, "[]"}};
        RecordingBackend::Reply held;
        held.parts = {{RecordingBackend::held, "[]"}};
        backend->script("GET", "/rest/v1/prompt_history", slow);
        backend->script("GET", "/rest/v1/prompt_history", held);
        const QUuid grace = QUuid::createUuid();
        const QString graceId = grace.toString(QUuid::WithoutBraces);
        backend->script("POST", "/auth/v1/token", 200, sessionJson(ada, "a1", "r1"));
        backend->script("POST", "/auth/v1/token", 200, sessionJson(grace, "g1", "r1"));
        backend->script("POST", "/auth/v1/logout", 204, QJsonObject{});
        makeModel(false);

        QCoro::Task<void> first = model->signIn("ada@example.com", "pw");
        QTRY_VERIFY(model->isAuthenticated());
        QVERIFY(model->isLoading());
        awaitTask(model->signOut());
        QVERIFY(!model->isAuthenticated());
        QVERIFY(!model->isLoading());

        QCoro::Task<void> second = model->signIn("grace@example.com", "pw");
        QTRY_COMPARE(backend->requestsTo("POST", "/auth/v1/token").size(), 2);
        QTRY_VERIFY(model->isAuthenticated());
        awaitTask(std::move(first));
        QVERIFY(model->isLoading());
        backend->releaseHeld();
        awaitTask(std::move(second));
        QVERIFY(!model->isLoading());
        QVERIFY(model->isAuthenticated());
        QCOMPARE(historyReads(), 2);
        QCOMPARE(model->authenticatedUserId(), std::optional<QUuid>(grace));
        QCOMPARE(events,
                 (QStringList{"loading=1", "user=" + adaId, "authenticated=1", "history=1",
                              "loading=0", "authenticated=0", "user=none", "loading=1",
                              "user=" + graceId, "authenticated=1", "history=0", "loading=0"}));
    }

    // Deleting removes the account on the backend first; only then does the user lose the
    // session and this machine's traces of them.
    void deleteAccount_data()
    {
        QTest::addColumn<int>("deletionStatus");
        QTest::addColumn<int>("logoutStatus");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("expected");
        const QStringList gone{"loading=1", "authenticated=0", "user=none", "loading=0"};
        QTest::newRow("deleted") << 204 << 204 << true << gone;
        // The server no longer knows the user whose session ends.
        QTest::newRow("deleted, sign-out refused") << 200 << 403 << true << gone;
        QTest::newRow("refused") << 500 << 204 << false
                                 << QStringList{"loading=1", "error=permission denied for function",
                                                "loading=0"};
    }
    void deleteAccount()
    {
        QFETCH(int, deletionStatus);
        QFETCH(int, logoutStatus);
        QFETCH(bool, deleted);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        Settings settings(std::make_unique<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
        ConversationStore conversations(dir.filePath("conversations"));
        const QUuid grace = QUuid::createUuid();
        markOnboardingCompleted(settings, ada);
        markOnboardingCompleted(settings, grace);
        const ConversationRecord record{
            QUuid::createUuid(), "Plans", QDateTime::currentDateTimeUtc(), {}, std::nullopt};
        conversations.save(record, ada);
        conversations.save(record, grace);
        conversations.save(record);
        makeModel(true);
        PromptHistoryItem prompt;
        prompt.id = QUuid::createUuid();
        prompt.generatedPrompt = QStringLiteral("Plan my week");
        prompt.timestamp = QDateTime::currentDateTime();
        history->setHistory({prompt});
        model->setAccountRemoval({client.get(), &settings, &conversations});
        backend->script(
            "POST", "/rest/v1/rpc/delete_own_account",
            RecordingBackend::Reply{
                deletionStatus, deletionStatus >= 400
                                    ? QByteArray(R"({"message":"permission denied for function"})")
                                    : QByteArray()});
        backend->script("POST", "/auth/v1/logout", logoutStatus, QJsonObject{});

        QCOMPARE(awaitTask(model->deleteAccount()), deleted);
        QCOMPARE(events, expected);
        const QList<RecordingBackend::Request> calls =
            backend->requestsTo("POST", "/rest/v1/rpc/delete_own_account");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.constFirst().header("authorization"), QByteArray("Bearer a0"));
        QTRY_COMPARE(backend->requestsTo("POST", "/auth/v1/logout").size(), deleted ? 1 : 0);
        QCOMPARE(model->isAuthenticated(), !deleted);
        QCOMPARE(bool(client->auth().currentSession()), !deleted);
        QCOMPARE(history->currentUserId(), deleted ? std::nullopt : std::optional<QUuid>(ada));
        QCOMPARE(history->history().size(), deleted ? 0 : 1);
        QCOMPARE(hasCompletedOnboarding(settings, ada), !deleted);
        QCOMPARE(conversations.loadAll(ada).size(), deleted ? 0 : 1);
        QCOMPARE(QFileInfo::exists(conversations.folderFor(ada)), !deleted);
        // Another user's flag and files, and those made while signed out, stay.
        QVERIFY(hasCompletedOnboarding(settings, grace));
        QCOMPARE(conversations.loadAll(grace).size(), 1);
        QCOMPARE(conversations.loadAll().size(), 1);
    }

    void deleteAccountNeedsTheBackend()
    {
        makeModel(true);
        QVERIFY(!awaitTask(model->deleteAccount()));
        QVERIFY(model->errorMessage());
        QVERIFY(model->isAuthenticated());
        QVERIFY(backend->requestsTo("POST", "/auth/v1/logout").isEmpty());
    }

    // A deletes their account; the answer comes late, after A signed out and somebody signed
    // in (another user, or A again: another sign-in). The answer touches neither that session
    // (no global sign-out with its token) nor the screen; a deletion carried out still takes
    // A's traces off this machine.
    void aLateDeletionAnswerActsOnNobodyElse_data()
    {
        QTest::addColumn<int>("deletionStatus");
        QTest::addColumn<bool>("sameUserBack");
        QTest::newRow("deleted, another user in") << 204 << false;
        QTest::newRow("refused, another user in") << 500 << false;
        QTest::newRow("deleted, the same user back in") << 204 << true;
        QTest::newRow("refused, the same user back in") << 500 << true;
    }
    void aLateDeletionAnswerActsOnNobodyElse()
    {
        QFETCH(int, deletionStatus);
        QFETCH(bool, sameUserBack);
        QTemporaryDir dir;
        Settings settings(std::make_unique<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat));
        ConversationStore conversations(dir.filePath("conversations"));
        const QUuid next = sameUserBack ? ada : QUuid::createUuid();
        markOnboardingCompleted(settings, ada);
        markOnboardingCompleted(settings, next);
        makeModel(true);
        model->setAccountRemoval({client.get(), &settings, &conversations});
        RecordingBackend::Reply deletion;
        deletion.status = deletionStatus;
        if (deletionStatus >= 400)
            deletion.body = R"({"message":"deletion failed"})";
        deletion.hold = true;
        backend->script("POST", "/rest/v1/rpc/delete_own_account", deletion);
        backend->script("POST", "/auth/v1/logout", 204, QJsonObject{});
        backend->script("POST", "/auth/v1/token", 200, sessionJson(next, "n1", "nr1"));

        QCoro::Task<bool> deleting = model->deleteAccount();
        QTRY_COMPARE(backend->requestsTo("POST", "/rest/v1/rpc/delete_own_account").size(), 1);
        awaitTask(model->signOut());
        awaitTask(model->signIn("next@example.com", "pw"));
        QCOMPARE(model->authenticatedUserId(), std::optional<QUuid>(next));
        events.clear();
        LogCapture log;
        backend->releaseHeld();
        QCOMPARE(awaitTask(std::move(deleting)), deletionStatus < 400);

        QVERIFY(events.isEmpty());
        QVERIFY(!model->errorMessage());
        QVERIFY(!model->isLoading());
        QVERIFY(model->isAuthenticated());
        QCOMPARE(model->authenticatedUserId(), std::optional<QUuid>(next));
        QCOMPARE(client->auth().currentSession()->accessToken, QString("n1"));
        QCOMPARE(history->currentUserId(), std::optional<QUuid>(next));
        QTest::qWait(50);
        const QList<RecordingBackend::Request> logouts =
            backend->requestsTo("POST", "/auth/v1/logout");
        QCOMPARE(logouts.size(), 1);
        QCOMPARE(logouts.constFirst().header("authorization"), QByteArray("Bearer a0"));
        QCOMPARE(log.countStartingWith("[AuthViewModel] An account deletion"), 1);
        // The deleted user's traces go (theirs alone, whoever is signed in now).
        QCOMPARE(hasCompletedOnboarding(settings, ada), deletionStatus >= 400);
        if (!sameUserBack)
            QVERIFY(hasCompletedOnboarding(settings, next));
    }

    void nonceAndHash()
    {
        const QString raw = randomNonceString(32);
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(raw).hasMatch());
        QVERIFY(randomNonceString(32) != raw);
        QCOMPARE(sha256Hex("abc"),
                 QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(randomNonceString(2, [](qsizetype) { return QByteArray("\x00\xff", 2); }),
                 QString("00ff"));
        QVERIFY_THROWS_EXCEPTION(Error,
                                 randomNonceString(32, [](qsizetype) { return std::nullopt; }));
    }

    void signInWithApple_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("backendStatus");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("logLine"); // empty: none
        const QString failed = AuthViewModel::appleFailureMessage;
        QTest::newRow("token accepted") << "token" << 200 << true << ""
                                        << "";
        QTest::newRow("user cancelled: nothing shown") << "cancel" << 200 << false << ""
                                                       << "";
        QTest::newRow("authorization failed")
            << "error" << 200 << false << failed
            << "[AuthViewModel] Apple Sign-In error: Apple answered \"invalid_request\".";
        // The backend's own words stay out of sight: the fixed text shows.
        QTest::newRow("backend refuses the token")
            << "token" << 400 << false << failed
            << "[AuthViewModel] Apple Sign-In error: Invalid ID token";
        // No random bytes, no flow: nothing reaches Apple or the backend.
        QTest::newRow("random source fails") << "no random" << 200 << false << failed
                                             << "[AuthViewModel] Apple Sign-In error: The system's "
                                                "random source failed; no sign-in nonce was made.";
    }
    void signInWithApple()
    {
        QFETCH(QString, outcome);
        QFETCH(int, backendStatus);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        QFETCH(QString, logLine);
        RandomSource random = secureRandomBytes;
        if (outcome == QLatin1String("no random"))
            random = [](qsizetype) { return std::nullopt; };
        makeModel(false, random);
        if (outcome == QLatin1String("cancel"))
            apple.failure =
                Error(Error::Kind::Cancelled, "The user cancelled Sign in with Apple.", 0, "1001");
        else if (outcome == QLatin1String("error"))
            apple.failure = Error(Error::Kind::Auth, "Apple answered \"invalid_request\".");
        backend->script("POST", "/auth/v1/token", backendStatus,
                        backendStatus == 200
                            ? sessionJson(ada, "a1", "r1")
                            : QJsonObject{{"error_code", "bad_jwt"}, {"msg", "Invalid ID token"}});
        LogCapture log;
        awaitTask(model->signInWithApple());

        QCOMPARE(model->isAuthenticated(), signedIn);
        QVERIFY(!model->isLoading());
        QCOMPARE(model->errorMessage().value_or(QString()), message);
        QCOMPARE(log.lines(), logLine.isEmpty() ? QStringList() : QStringList{logLine});
        QCOMPARE(historyReads(), signedIn ? 1 : 0);
        QCOMPARE(model->appleSignInEmail(),
                 signedIn ? std::optional<QString>("ada@example.com") : std::optional<QString>());
        const auto grants = backend->requestsTo("POST", "/auth/v1/token");
        if (outcome == QLatin1String("no random")) {
            QVERIFY(apple.hashedNonces.isEmpty());
            QVERIFY(grants.isEmpty());
            return;
        }
        QCOMPARE(apple.lastScopes, (QStringList{"name", "email"}));
        QCOMPARE(grants.size(), outcome == QLatin1String("token") ? 1 : 0);
        if (grants.isEmpty())
            return;
        // Apple gets the hash, the backend the nonce it was made from.
        const QJsonObject body = grants.constFirst().json().toObject();
        QCOMPARE(body.value("provider").toString(), QString("apple"));
        QCOMPARE(body.value("id_token").toString(), QString("apple.id.token"));
        const QString raw = body.value("nonce").toString();
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(raw).hasMatch());
        QCOMPARE(apple.hashedNonces, QStringList{sha256Hex(raw)});
    }

    // "Continue with Apple", then the browser is closed: the screen waits for it, without
    // blocking the e-mail sign-in, until Cancel (or an e-mail sign-in) ends the wait at once.
    // The browser's answer afterwards is not taken.
    void appleWaitEndsAtOnce_data()
    {
        QTest::addColumn<QString>("endedBy");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("an e-mail sign-in") << "email";
    }
    void appleWaitEndsAtOnce()
    {
        QFETCH(QString, endedBy);
        const bool byEmail = endedBy == QLatin1String("email");
        makeModel(false);
        apple.waits = true;
        const QUuid grace = QUuid::createUuid();
        backend->script("POST", "/auth/v1/token", 200, sessionJson(grace, "g1", "gr1"));
        QCoro::Task<void> flow = model->signInWithApple();
        QTRY_VERIFY(apple.browser);
        QVERIFY(model->isWaitingForBrowser());
        QVERIFY(!model->isLoading());
        if (byEmail)
            awaitTask(model->signIn("grace@example.com", "pw"));
        else
            model->cancelAppleSignIn();
        QCOMPARE(apple.cancels, 1);
        QVERIFY(!model->isWaitingForBrowser());
        QVERIFY(!model->isLoading());
        QVERIFY(!model->errorMessage());
        QCOMPARE(model->isAuthenticated(), byEmail);

        LogCapture log;
        apple.answerLate();
        awaitTask(std::move(flow));
        QCOMPARE(log.lines(),
                 QStringList{"[AuthViewModel] A cancelled Sign in with Apple answered: ignored"});
        // Only the e-mail sign-in reached the backend; the late Apple token never did.
        const QList<RecordingBackend::Request> grants =
            backend->requestsTo("POST", "/auth/v1/token");
        QCOMPARE(grants.size(), byEmail ? 1 : 0);
        for (const RecordingBackend::Request& grant : grants)
            QVERIFY(!grant.json().toObject().contains("id_token"));
        QCOMPARE(model->isAuthenticated(), byEmail);
        QVERIFY(!model->isLoading());
        QVERIFY(!model->errorMessage());
        QVERIFY(!model->appleSignInEmail());
    }

    void withoutBackend()
    {
        AuthViewModel offline(nullptr, nullptr, &apple);
        QVERIFY(QTest::qWaitFor([&] { return !offline.isCheckingSession(); }));
        QVERIFY(!offline.isAuthenticated());
        QVERIFY(!offline.errorMessage());
        awaitTask(offline.signIn("ada@example.com", "pw"));
        QVERIFY(offline.errorMessage()->contains("ZERED_SUPABASE_URL"));
        QVERIFY(!offline.isLoading());
        QCOMPARE(awaitTask(offline.currentUserId()), std::nullopt);
    }
};

QTEST_MAIN(AuthViewModelTest)
#include "AuthViewModelTest.moc"
