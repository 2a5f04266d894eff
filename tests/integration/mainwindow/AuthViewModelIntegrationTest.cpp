// The sign-in model against the local backend: sign-up, sign-out, sign-in, a password reset
// that writes its mail, and Sign in with Apple through the browser provider, with an opener that
// fills the local identity page as a person would (or presses its Cancel).

#include "../../support/RecordingBackend.h"
#include "../localbackend/GatewayClient.h"

#include "backend/PromptHistoryStore.h"
#include "mainwindow/AuthViewModel.h"
#include "platform/apple/BrowserAppleIdentityProvider.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::GatewayClient;
using zered::testsupport::HttpResult;
using zered::testsupport::LocalBackendEnv;

namespace {
QByteArray form(const QUrlQuery& fields)
{
    return fields.query(QUrl::FullyEncoded).toUtf8();
}

// The hidden fields and the target of the page's (only) form.
std::pair<QString, QUrlQuery> formOf(const QByteArray& html)
{
    const QString page = QString::fromUtf8(html);
    const auto action =
        QRegularExpression(QStringLiteral("<form method=\"post\" action=\"([^\"]*)\"")).match(page);
    QUrlQuery fields;
    auto inputs = QRegularExpression(
                      QStringLiteral("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\""))
                      .globalMatch(page);
    while (inputs.hasNext()) {
        const auto m = inputs.next();
        fields.addQueryItem(m.captured(1), QString(m.captured(2)).replace("&amp;", "&"));
    }
    return {action.captured(1).replace("&amp;", "&"), fields};
}
} // namespace

class AuthViewModelIntegrationTest : public QObject
{
    Q_OBJECT

private:
    std::optional<GatewayClient> gateway;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<PromptHistoryStore> history;
    std::unique_ptr<BrowserAppleIdentityProvider> apple;
    std::unique_ptr<AuthViewModel> model;
    QString appleEmail;
    bool cancelInBrowser = false;
    QList<HttpResult> browserPages;

    // What the person does in the browser: follows the page Zered handed it to the identity
    // page, types an address into it and lets it post its answer back to Zered.
    bool fillIdentityPage(const QUrl& handed)
    {
        QFile forwarding(handed.toLocalFile());
        if (!forwarding.open(QIODevice::ReadOnly))
            return false;
        const QString target = QRegularExpression(QStringLiteral("content=\"0;url=([^\"]*)\""))
                                   .match(QString::fromUtf8(forwarding.readAll()))
                                   .captured(1);
        const QUrl authorize(QString(target).replace(QLatin1String("&amp;"), QLatin1String("&")));
        QTimer::singleShot(0, [this, authorize] {
            QUrlQuery fields(authorize);
            if (cancelInBrowser) {
                fields.addQueryItem(QStringLiteral("cancel"), QStringLiteral("1"));
            } else {
                fields.addQueryItem(QStringLiteral("email"), appleEmail);
                fields.addQueryItem(QStringLiteral("password"), QStringLiteral("correct horse"));
            }
            QUrl page = authorize;
            page.setQuery(QString());
            const HttpResult answer =
                gateway->send("POST", page.toString(), form(fields),
                              {{"Content-Type", "application/x-www-form-urlencoded"}}, false);
            const auto [action, hidden] = formOf(answer.body);
            browserPages << gateway->send("POST", action, form(hidden),
                                          {{"Content-Type", "application/x-www-form-urlencoded"}},
                                          false);
        });
        return true;
    }

    void signOutIfNeeded()
    {
        if (model && model->isAuthenticated())
            awaitTask(model->signOut());
    }

private Q_SLOTS:
    void initTestCase()
    {
        const auto env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        gateway.emplace(*env);
        client = std::make_unique<SupabaseClient>(QUrl(env->supabaseUrl()), env->anonKey(),
                                                  std::make_unique<MemorySessionStore>());
        history = std::make_unique<PromptHistoryStore>(*client);
        BrowserAppleIdentityProvider::Options options;
        // What `scripts/localbackend env` tells the app.
        options.clientId = env->value(QStringLiteral("ZERED_APPLE_CLIENT_ID"));
        options.authorizeUrl = QUrl(env->value(QStringLiteral("ZERED_APPLE_AUTHORIZE_URL")));
        options.openUrl = [this](const QUrl& url) { return fillIdentityPage(url); };
        options.bringToFront = [] {};
        apple = std::make_unique<BrowserAppleIdentityProvider>(options);
        model = std::make_unique<AuthViewModel>(&client->auth(), history.get(), apple.get());
        QVERIFY(QTest::qWaitFor([&] { return !model->isCheckingSession(); }));
        QVERIFY(!model->isAuthenticated());
    }
    void cleanup() { signOutIfNeeded(); }

    void signUpSignOutSignIn()
    {
        const QString email = GatewayClient::uniqueEmail("auth");
        awaitTask(model->signUp(email, QStringLiteral("correct horse")));
        QVERIFY2(model->isAuthenticated(), qPrintable(model->errorMessage().value_or("")));
        const std::optional<QUuid> user = model->authenticatedUserId();
        QCOMPARE(history->currentUserId(), user);
        QCOMPARE(awaitTask(model->currentUserEmail()), std::optional<QString>(email));

        awaitTask(model->signOut());
        QVERIFY(!model->isAuthenticated());
        QVERIFY(!history->currentUserId());
        QCOMPARE(awaitTask(model->currentUserId()), std::nullopt);

        awaitTask(model->signIn(email, QStringLiteral("wrong horse")));
        QVERIFY(!model->isAuthenticated());
        QVERIFY(model->errorMessage() && !model->errorMessage()->isEmpty());

        awaitTask(model->signIn(email, QStringLiteral("correct horse")));
        QVERIFY(model->isAuthenticated());
        QVERIFY(!model->errorMessage());
        QCOMPARE(model->authenticatedUserId(), user);
    }

    // A sign-out the server carries out after the same user has signed back in ends the new
    // session too: the check that follows a sign-out left unanswered finds it, and the model
    // says so; a start with that session stored does too. Here the sign-out is given up at
    // once, and the server then receives it late (the old token, every session of the user).
    void aSignOutCarriedOutLateEndsTheNextSession()
    {
        const QString email = GatewayClient::uniqueEmail("late");
        const QString password = QStringLiteral("correct horse");
        awaitTask(model->signUp(email, password));
        QVERIFY2(model->isAuthenticated(), qPrintable(model->errorMessage().value_or("")));
        const QByteArray oldToken = client->auth().currentSession()->accessToken.toUtf8();
        client->auth().setServerSignOutDeadline(std::chrono::milliseconds(0));
        client->auth().setLateSignOutChecks(
            {std::chrono::milliseconds(500), std::chrono::milliseconds(1500)});
        const auto restore = qScopeGuard([this] {
            client->auth().setServerSignOutDeadline(AuthClient::defaultServerSignOutDeadline);
            client->auth().setLateSignOutChecks(AuthClient::defaultLateSignOutChecks);
        });
        awaitTask(model->signOut());
        awaitTask(model->signIn(email, password));
        QVERIFY(model->isAuthenticated());
        QVERIFY(!model->errorMessage());
        const Session newer = *client->auth().currentSession();

        const HttpResult late = gateway->send(
            "POST", gateway->env().supabaseUrl() + QStringLiteral("/auth/v1/logout?scope=global"),
            {}, {{"Authorization", "Bearer " + oldToken}});
        QCOMPARE(late.status, 204);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isAuthenticated(), 10000);
        QCOMPARE(model->errorMessage(), std::optional<QString>(AuthViewModel::sessionEndedMessage));
        QVERIFY(!client->auth().currentSession());
        QVERIFY(!history->currentUserId());

        // Started again with the ended session still stored.
        auto store = std::make_unique<MemorySessionStore>();
        awaitTask(store->save(client->auth().storageKey(),
                              QJsonDocument(newer.toJson()).toJson(QJsonDocument::Compact)));
        SupabaseClient restarted(QUrl(gateway->env().supabaseUrl()), gateway->env().anonKey(),
                                 std::move(store));
        AuthViewModel started(&restarted.auth(), nullptr, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return !started.isCheckingSession(); }));
        QVERIFY(!started.isAuthenticated());
        QCOMPARE(started.errorMessage(),
                 std::optional<QString>(AuthViewModel::sessionEndedMessage));
    }

    void resetWritesTheMail()
    {
        const auto user = gateway->signUp("reset");
        QVERIFY(awaitTask(model->resetPassword(user.email)));
        QVERIFY(!model->errorMessage());
        bool found = false;
        for (const QJsonValue& mail : gateway->admin("GET", "mail").array()) {
            const QJsonObject m = mail.toObject();
            found = found || (m.value("name").toString().endsWith("-recovery.eml") &&
                              m.value("content").toString().contains("To: " + user.email));
        }
        QVERIFY(found);
    }

    void signInWithApple_data()
    {
        QTest::addColumn<bool>("cancel");
        // Backing out shows nothing and leaves the screen as it was.
        QTest::newRow("cancelled in the browser") << true;
        QTest::newRow("signed in") << false;
    }
    void signInWithApple()
    {
        QFETCH(bool, cancel);
        cancelInBrowser = cancel;
        appleEmail = GatewayClient::uniqueEmail("apple");
        // The address's owner has bound it to the local identity issuer once, through its mail.
        if (!cancel)
            QVERIFY(gateway->confirmIdentity(appleEmail, QStringLiteral("correct horse")));
        browserPages.clear();
        awaitTask(model->signInWithApple());
        QVERIFY(!model->isLoading());
        QVERIFY(QTest::qWaitFor([&] { return !browserPages.isEmpty(); }));
        QCOMPARE(browserPages.constLast().status, 200);
        QVERIFY(browserPages.constLast().body.contains("You can return to Zered"));
        if (cancel) {
            QVERIFY(!model->isAuthenticated());
            QVERIFY(!model->errorMessage());
            return;
        }
        QVERIFY2(model->isAuthenticated(), qPrintable(model->errorMessage().value_or("")));
        QCOMPARE(awaitTask(model->currentUserEmail()), std::optional<QString>(appleEmail));
        QCOMPARE(model->appleSignInEmail(), std::optional<QString>(appleEmail));
    }
};

QTEST_MAIN(AuthViewModelIntegrationTest)
#include "AuthViewModelIntegrationTest.moc"
