#include "../../support/RecordingBackend.h"

#include "backend/SecureValueCallback.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
const QString secret = QStringLiteral("sk-live-0123456789");
const QString token = QStringLiteral("wh-token-5f2c");
const QString failure = QStringLiteral("[PermissionAlert] Failed to send secure value to n8n: ");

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

    void outcome_data()
    {
        QTest::addColumn<QString>("address"); // "backend" stands for the recording backend
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("posted");
        const QString success =
            QStringLiteral("[PermissionAlert] Secure value successfully sent to n8n for request "
                           "0C7E6A4E-1B2F-4A8E-9C3D-5E6F7A8B9C0D");
        QTest::newRow("200") << "backend" << 200 << success << true;
        QTest::newRow("500") << "backend" << 500 << failure + "HTTP 500" << true;
        QTest::newRow("404") << "backend" << 404 << failure + "HTTP 404" << true;
        QTest::newRow("refused connection")
            << QStringLiteral("http://127.0.0.1:%1/webhook/%2").arg(closedPort()).arg(token) << 0
            << failure << false;
        QTest::newRow("plain http elsewhere")
            << "http://example.com/webhook/" + token << 0
            << failure + "the prompt webhook is plain http to "
                         "another computer; a secret goes only over https"
            << false;
        QTest::newRow("not configured") << "" << 0
                                        << failure + "no usable prompt webhook URL is configured "
                                                     "(ZERED_PROMPT_WEBHOOK_URL)"
                                        << false;
        QTest::newRow("other scheme")
            << "ftp://127.0.0.1/" + token << 0
            << failure + "the prompt webhook is not an http(s) address" << false;
    }

    void outcome()
    {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(QString, line);
        QFETCH(bool, posted);
        RecordingBackend backend;
        QVERIFY(backend.start());
        const QString path = "/webhook/" + token;
        if (status)
            backend.script("POST", path, status, QJsonObject{{"ok", status < 400}});
        const QUrl url = address == "backend" ? backend.url().resolved(QUrl(path)) : QUrl(address);

        LogCapture log;
        SecureValueCallback callback(url);
        awaitTask(callback.deliver(secret, request()));

        QCOMPARE(log.lines().size(), 1);
        if (line.endsWith(": ")) // a transport error: its own text follows
            QVERIFY2(log.lines().first().startsWith(line), qPrintable(log.lines().first()));
        else
            QCOMPARE(log.lines().first(), line);
        // Neither the secret nor the address (its token) is ever written.
        QVERIFY(!log.lines().first().contains(secret));
        QVERIFY(!log.lines().first().contains(token));

        const auto requests = backend.requestsTo("POST", path);
        QCOMPARE(requests.size(), posted ? 1 : 0);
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

    void sendDoesNotWait()
    {
        RecordingBackend backend;
        QVERIFY(backend.start());
        backend.script("POST", "/webhook/p", 200, QJsonObject{});
        LogCapture log;
        SecureValueCallback callback(backend.url().resolved(QUrl("/webhook/p")));
        callback.sendSecureValue(secret, request());
        QTRY_COMPARE(log.countStartingWith("[PermissionAlert] Secure value successfully sent"), 1);
    }
};

QTEST_GUILESS_MAIN(SecureValueCallbackTest)
#include "SecureValueCallbackTest.moc"
