// A large answer reaches a slow reader byte for byte, and the gateway goes on answering everyone
// else, and the next request of the same connection, meanwhile.

#include "GatewayClient.h"

using namespace zered::testsupport;

class LargeAnswerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void othersAreAnsweredWhileALargeAnswerWaitsForItsReader();
};

namespace {

constexpr int kDocuments = 16;
constexpr int kTextBytes = 2 * 1024 * 1024;
// What the database stores and how its JSON writes it back: quotes, a line break and a
// character beyond ASCII, escaped the database's way.
const QString kTail = QStringLiteral("\nline \"quoted\" \\ caf\u00e9");
const QByteArray kTailJson = "\\nline \\\"quoted\\\" \\\\ caf\xc3\xa9";

// Reads until `bytes` are there or the server stops sending.
bool readUntil(QTcpSocket& socket, QByteArray& data, qsizetype bytes)
{
    while (data.size() < bytes) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(60000))
            return false;
        data += socket.readAll();
    }
    return true;
}

qint64 contentLength(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            return line.mid(15).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

void LargeAnswerTest::othersAreAnsweredWhileALargeAnswerWaitsForItsReader()
{
    REQUIRE_LOCAL_BACKEND(client);
    const TestUser user = client.signUp("large");
    // 32 MB, four documents to a request (a JSON body may carry 10 MB): more than loopback's
    // socket buffers hold, so the answer is still being sent while the reader holds back.
    QByteArray expected = "[";
    for (int batch = 0; batch < kDocuments / 4; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 4; ++i) {
            const int n = batch * 4 + i;
            const QString id = GatewayClient::newId();
            const QString title = QStringLiteral("Document %1").arg(n, 2, 10, QLatin1Char('0'));
            const QString text = QString(kTextBytes, QLatin1Char(char('a' + n))) + kTail;
            rows.append(QJsonObject{
                {"id", id}, {"user_id", user.id}, {"title", title}, {"content_text", text}});
            if (n > 0)
                expected += ", \n ";
            expected += "{\"id\":\"" + id.toUtf8() + "\",\"title\":\"" + title.toUtf8() +
                        "\",\"content_text\":\"" + QByteArray(kTextBytes, char('a' + n)) +
                        kTailJson + "\"}";
        }
        QCOMPARE(client
                     .rest("POST", "vault_documents", &user,
                           QJsonDocument(rows).toJson(QJsonDocument::Compact))
                     .status,
                 201);
    }
    expected += ']';

    // The large read and, behind it on the same connection, a small one; then nothing is read
    // beyond what a small buffer holds.
    const QUrl base(client.env().supabaseUrl());
    QTcpSocket reader;
    reader.setReadBufferSize(64 * 1024);
    reader.connectToHost(base.host(), quint16(base.port()));
    QVERIFY(reader.waitForConnected(10000));
    reader.write(
        "GET /rest/v1/vault_documents?select=id,title,content_text&order=title HTTP/1.1\r\n"
        "Host: localhost\r\napikey: " +
        client.env().anonKey().toUtf8() + "\r\nAuthorization: Bearer " + user.accessToken.toUtf8() +
        "\r\n\r\n" + "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(reader.bytesAvailable() > 0, 60000);

    // Meanwhile other clients are answered, from the event loop and from the workers.
    const RawReply health = rawExchange(base, "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QCOMPARE(health.status, 200);
    const HttpResult small =
        client.rest("GET", "vault_documents?select=title&title=eq.Document%2003", &user);
    QCOMPARE(small.status, 200);
    QCOMPARE(small.body, QByteArray("[{\"title\":\"Document 03\"}]"));
    QVERIFY(reader.state() == QAbstractSocket::ConnectedState);

    // The large answer, whole and exact, then the answer that was asked behind it.
    QByteArray data;
    QVERIFY(readUntil(reader, data, 1));
    qsizetype headEnd = -1;
    while ((headEnd = data.indexOf("\r\n\r\n")) < 0)
        QVERIFY(readUntil(reader, data, data.size() + 1));
    const QByteArray head = data.left(headEnd);
    QVERIFY2(head.startsWith("HTTP/1.1 200"), head.constData());
    QVERIFY(head.contains("Content-Range: 0-15/*"));
    QCOMPARE(contentLength(head), qint64(expected.size()));
    QVERIFY(readUntil(reader, data, headEnd + 4 + expected.size()));
    const QByteArray body = data.mid(headEnd + 4, expected.size());
    QCOMPARE(body.size(), expected.size());
    if (body != expected) {
        qsizetype i = 0;
        while (body[i] == expected[i])
            ++i;
        QFAIL(qPrintable(
            QStringLiteral("the answer differs at byte %1: %2 instead of %3")
                .arg(i)
                .arg(QString::fromUtf8(body.mid(i, 40)), QString::fromUtf8(expected.mid(i, 40)))));
    }
    data.remove(0, headEnd + 4 + expected.size());
    const QByteArray healthAnswer = "{\"status\":\"ok\"}";
    while (!data.endsWith(healthAnswer))
        QVERIFY(readUntil(reader, data, data.size() + 1));
    QVERIFY2(data.startsWith("HTTP/1.1 200"), data.constData());
}

QTEST_GUILESS_MAIN(LargeAnswerTest)
#include "LargeAnswerTest.moc"
