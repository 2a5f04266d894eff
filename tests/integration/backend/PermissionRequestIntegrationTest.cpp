// Secure-data requests against the local backend: a request filed as the workflow would (the
// local backend's request-secret command and its admin endpoint), pushed over realtime, answered
// through row security, and the allowed value received by the workflow stand-in.

#include "../../support/FakeSecretItemSource.h"
#include "SignedInClient.h"

#include "backend/PermissionRequestService.h"
#include "backend/SecureValueCallback.h"
#include "platform/Log.h"
#include "platform/secrets/CoffreFortStore.h"
#include "support/RecordPrinters.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::FakeSecretItemSource;
using zered::testsupport::GatewayClient;
using zered::testsupport::LocalBackendEnv;
using zered::testsupport::TestUser;

class PermissionRequestIntegrationTest : public QObject
{
    Q_OBJECT

private:
    std::optional<GatewayClient> gateway;
    std::unique_ptr<SupabaseClient> client;
    FakeSecretItemSource keyring;
    std::unique_ptr<CoffreFortStore> store;
    std::unique_ptr<PermissionRequestService> service;
    TestUser user;

    PermissionRequest waitForShown(const QString& keyName)
    {
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                service->activeRequest() && service->activeRequest()->keyName == keyName, 10000);
        }();
        return service->activeRequest().value_or(PermissionRequest{});
    }

    QJsonObject fileWithAdmin(const QString& userId, const QString& keyName)
    {
        return gateway
            ->admin("POST", "permission-requests",
                    GatewayClient::json({{"user_id", userId}, {"key_name", keyName}}))
            .object();
    }

    QJsonObject storedRow(const QUuid& id)
    {
        return gateway
            ->rest("GET", "permission_requests?id=eq." + id.toString(QUuid::WithoutBraces), &user)
            .array()
            .first()
            .toObject();
    }

    // What the workflow stand-in received for this request (other tests share it).
    QJsonArray callbacksFor(const QUuid& id)
    {
        QJsonArray out;
        for (const QJsonValue& call :
             gateway->admin("GET", "webhook-calls?kind=secure_value").array()) {
            if (call.toObject().value("body").toObject().value("permissionRequestId").toString() ==
                id.toString(QUuid::WithoutBraces))
                out.append(call);
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const auto env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        gateway.emplace(*env);
        user = gateway->signUp("secure");
        QVERIFY(!user.accessToken.isEmpty());
        client = zered::testsupport::signedInClient(*env, user);
        store = std::make_unique<CoffreFortStore>(CoffreFortStore::defaultService, keyring);
        service = std::make_unique<PermissionRequestService>(*client, *store,
                                                             QUrl(env->promptWebhookUrl()));
        awaitTask(service->startListening(QUuid::fromString(user.id)));
    }

    void allowSendsTheValueToTheWorkflow()
    {
        keyring.add("OPENAI_KEY", "sk-int-0001");
        // Filed by the command a developer runs; quotes and shell characters arrive as typed.
        const QString reason = QStringLiteral("Deploy \"api\" for $USER; it's needed");
        QProcess script;
        script.start(QStringLiteral(ZERED_LOCALBACKEND_SCRIPT),
                     {"request-secret", "--data-dir", QStringLiteral(ZERED_LOCALBACKEND_DATA_DIR),
                      user.email.toUpper(), "OPENAI_KEY", reason});
        QVERIFY(script.waitForFinished(30000));
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());

        const PermissionRequest request = waitForShown("OPENAI_KEY");
        QCOMPARE(request.reason, std::optional<QString>(reason));
        QCOMPARE(request.userId, QUuid::fromString(user.id));

        LogCapture log;
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
        const std::optional<QString> value = awaitTask(service->respond(request, true));
        QCOMPARE(value, std::optional<QString>("sk-int-0001"));
        QCOMPARE(
            log.lines(),
            QStringList{"[PermissionAlert] Secure value successfully sent to n8n for request " +
                        request.id.toString(QUuid::WithoutBraces).toUpper()});

        const QJsonObject row = storedRow(request.id);
        QCOMPARE(row.value("status").toString(), QString("granted"));
        const auto resolved = Dates::parseBackend(row.value("resolved_at").toString());
        QVERIFY(resolved && *resolved >= before &&
                *resolved <= QDateTime::currentDateTimeUtc().addSecs(5));

        const QJsonArray calls = callbacksFor(request.id);
        QCOMPARE(calls.size(), 1);
        const QJsonObject body = calls.first().toObject().value("body").toObject();
        QCOMPARE(body.value("secureValueSha256").toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash("sk-int-0001", QCryptographicHash::Sha256).toHex()));
        QCOMPARE(body.value("userId").toString(), user.id);
        QCOMPARE(body.value("keyName").toString(), QString("OPENAI_KEY"));
    }

    // The workflow stand-in refuses the value: the row stays pending, and once it takes the
    // value on the next Allow, the row says "granted".
    void refusedValueLeavesTheRequestPending()
    {
        keyring.add("STRIPE_KEY", "sk-int-0002");
        QCOMPARE(gateway
                     ->admin("POST", "callback-replies",
                             GatewayClient::json(
                                 {{"user_id", user.id},
                                  {"replies", QJsonArray{QJsonObject{
                                                  {"status", 500},
                                                  {"body", QJsonObject{{"message", "boom"}}}}}}}))
                     .status,
                 200);
        fileWithAdmin(user.id, "STRIPE_KEY");
        const PermissionRequest request = waitForShown("STRIPE_KEY");

        QVERIFY_THROWS_EXCEPTION(PermissionRequestService::NotDelivered,
                                 awaitTask(service->respond(request, true)));
        QCOMPARE(storedRow(request.id).value("status").toString(), QString("pending"));
        QCOMPARE(service->activeRequest(), std::optional<PermissionRequest>(request));
        QCOMPARE(callbacksFor(request.id).size(), 1);

        QCOMPARE(awaitTask(service->respond(request, true)), std::optional<QString>("sk-int-0002"));
        QCOMPARE(storedRow(request.id).value("status").toString(), QString("granted"));
        QCOMPARE(callbacksFor(request.id).size(), 2);
    }

    void denyAndMissingItemSendNothing_data()
    {
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("status");
        QTest::newRow("deny") << "GITHUB_TOKEN" << false << "denied";
        // Nothing to send: the row is not marked and the request stays for another answer.
        QTest::newRow("allow, no such item") << "NOT_IN_KEYRING" << true << "pending";
    }

    void denyAndMissingItemSendNothing()
    {
        QFETCH(QString, keyName);
        QFETCH(bool, granted);
        QFETCH(QString, status);
        keyring.add("GITHUB_TOKEN", "ghp-int");
        fileWithAdmin(user.id, keyName);
        const PermissionRequest request = waitForShown(keyName);
        if (granted) {
            QVERIFY_THROWS_EXCEPTION(PermissionRequestService::MissingSecret,
                                     awaitTask(service->respond(request, granted)));
            QCOMPARE(service->activeRequest(), std::optional<PermissionRequest>(request));
        } else {
            QCOMPARE(awaitTask(service->respond(request, granted)), std::nullopt);
            QCOMPARE(service->activeRequest(), std::nullopt);
        }
        QCOMPARE(storedRow(request.id).value("status").toString(), status);
        QCOMPARE(callbacksFor(request.id).size(), 0);
    }

    void anotherUsersRequestNeverShows()
    {
        QStringList seen;
        connect(service.get(), &PermissionRequestService::activeRequestChanged, this, [&] {
            if (service->activeRequest())
                seen.append(service->activeRequest()->keyName);
        });
        const TestUser other = gateway->signUp("other");
        fileWithAdmin(other.id, "OTHER_USERS_KEY");
        fileWithAdmin(user.id, "MARKER");
        waitForShown("MARKER");
        QCOMPARE(seen, QStringList{"MARKER"});
    }
};

QTEST_GUILESS_MAIN(PermissionRequestIntegrationTest)
#include "PermissionRequestIntegrationTest.moc"
