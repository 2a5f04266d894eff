#include "../../support/RecordingBackend.h"

#include "backend/SecureValueCallback.h"
#include "platform/Log.h"
#include "support/RecordPrinters.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
const QString secret = QStringLiteral("sk-live-0123456789");
const QString token = QStringLiteral("wh-token-5f2c");
const QString failureLine =
    QStringLiteral("[PermissionAlert] Failed to send secure value to n8n: ");

PermissionRequest request()
{
    PermissionRequest r;
    r.id = QUuid::fromString(QStringLiteral("0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d"));
    r.userId = QUuid::fromString(QStringLiteral("A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF"));
    r.keyName = QStringLiteral("OpenAI Key");
    r.createdAt = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    return r;
}

// A loopback port that nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}
} // namespace

class SecureValueCallbackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bodyHasTheFiveMembers()
    {
        QCOMPARE(SecureValueCallback::body(secret, request()),
                 (QJsonObject{{"permissionRequestId", "0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d"},
                              {"keyName", "OpenAI Key"},
                              {"secureValue", secret},
                              {"userId", "a1b2c3d4-e5f6-4711-8899-aabbccddeeff"},
                              {"type", "coffre_fort_callback"}}));
    }

    // Only a 2xx answer counts as delivered; whatever else happened comes back as a reason fit
    // to show, and is logged, never with the secret or the address.
    void outcome_data()
    {
        QTest::addColumn<QString>("address"); // "backend" stands for the recording backend
        QTest::addColumn<int>("status");      // -1: the connection is dropped without an answer
        QTest::addColumn<QString>("reason");  // empty: delivered
        QTest::addColumn<int>("posted");
        QTest::addColumn<bool>("mayHaveArrived");
        QTest::newRow("200") << "backend" << 200 << "" << 1 << false;
        QTest::newRow("204") << "backend" << 204 << "" << 1 << false;
        QTest::newRow("500") << "backend" << 500 << "HTTP 500" << 1 << false;
        QTest::newRow("404") << "backend" << 404 << "HTTP 404" << 1 << false;
        // The workflow may have it: it is not sent a second time.
        QTest::newRow("dropped connection") << "backend" << -1 << "*" << 1 << true;
        QTest::newRow("refused connection")
            << QStringLiteral("http://127.0.0.1:%1/webhook/%2").arg(closedPort()).arg(token) << 0
            << "*" << 0 << false;
        QTest::newRow("plain http elsewhere") << "http://example.com/webhook/" + token << 0
                                              << "the prompt webhook is plain http to "
                                                 "another computer; a secret goes only over https"
                                              << 0 << false;
        QTest::newRow("not configured")
            << "" << 0 << "no usable prompt webhook URL is configured (ZERED_PROMPT_WEBHOOK_URL)"
            << 0 << false;
        QTest::newRow("other scheme")
            << "ftp://127.0.0.1/" + token << 0 << "the prompt webhook is not an http(s) address"
            << 0 << false;
    }

    void outcome()
    {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(int, posted);
        QFETCH(bool, mayHaveArrived);
        RecordingBackend backend;
        QVERIFY(backend.start());
        const QString path = "/webhook/" + token;
        if (status > 0) {
            backend.script("POST", path, status, QJsonObject{{"ok", status < 400}});
        } else if (status < 0) {
            RecordingBackend::Reply dropped;
            dropped.drop = true;
            backend.script("POST", path, dropped);
        }
        const QUrl url = address == "backend" ? backend.url().resolved(QUrl(path)) : QUrl(address);

        LogCapture log;
        SecureValueCallback callback(url);
        const std::optional<SecureValueCallback::Undelivered> undelivered =
            awaitTask(callback.deliver(secret, request()));
        const std::optional<QString> failure =
            undelivered ? std::optional<QString>(undelivered->reason) : std::nullopt;
        QCOMPARE(undelivered && undelivered->mayHaveArrived, mayHaveArrived);

        QCOMPARE(failure.has_value(), !reason.isEmpty());
        QCOMPARE(log.lines().size(), 1);
        if (!failure) {
            QCOMPARE(log.lines().first(),
                     QString("[PermissionAlert] Secure value successfully sent to n8n for request "
                             "0C7E6A4E-1B2F-4A8E-9C3D-5E6F7A8B9C0D"));
        } else {
            QVERIFY(!failure->isEmpty());
            if (reason != "*") // a transport error: its own text
                QCOMPARE(*failure, reason);
            QCOMPARE(log.lines().first(), failureLine + *failure);
            // Neither the secret nor the address (its token) is ever written or told.
            QVERIFY(!failure->contains(secret));
            QVERIFY(!failure->contains(token));
        }
        QVERIFY(!log.lines().first().contains(secret));
        QVERIFY(!log.lines().first().contains(token));

        QTest::qWait(status < 0 ? 100 : 0);
        const auto requests = backend.requestsTo("POST", path);
        QCOMPARE(requests.size(), posted);
        if (posted) {
            QCOMPARE(requests.first().header("content-type"), QByteArray("application/json"));
            QCOMPARE(requests.first().json(),
                     QJsonValue(SecureValueCallback::body(secret, request())));
        }
    }

    void addressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://n8n.example.com/webhook/x" << true;
        QTest::newRow("HTTPS upper case") << "HTTPS://n8n.example.com/webhook/x" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:5678/webhook/x" << true;
        QTest::newRow("http loopback range") << "http://127.8.9.10/webhook/x" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:5678/webhook/x" << true;
        QTest::newRow("http localhost") << "http://LocalHost:5678/webhook/x" << true;
        QTest::newRow("http LAN address") << "http://192.168.1.20/webhook/x" << false;
        QTest::newRow("http name under localhost")
            << "http://localhost.example.com/webhook/x" << false;
        QTest::newRow("relative") << "/webhook/x" << false;
    }

    void addressRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(!SecureValueCallback::refusalReason(QUrl(address)).has_value(), allowed);
    }
};

QTEST_GUILESS_MAIN(SecureValueCallbackTest)
#include "SecureValueCallbackTest.moc"
