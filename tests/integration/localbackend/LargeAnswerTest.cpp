// A large answer reaches a slow reader byte for byte, whether its connection stays open or
// closes after it, and the gateway goes on answering everyone else, and the next request of
// the same connection, meanwhile.

#include "GatewayClient.h"

using namespace zered::testsupport;

class LargeAnswerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void othersAreAnsweredWhileALargeAnswerWaitsForItsReader();
    void anAnswerThatClosesReachesAReaderSlowerThanTheLinger();

private:
    // A connection that asks for every document and then reads no more than a small buffer.
    void startRead(QTcpSocket& reader, const QByteArray& extraHeaders,
                   const QByteArray& after = {});
    // Checks the head and the body of the large answer at the start of data; removes them.
    void takeAnswer(QTcpSocket& reader, QByteArray& data);

    std::optional<GatewayClient> client_;
    TestUser user_;
    QByteArray expected_;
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

void LargeAnswerTest::initTestCase()
{
    auto env = LocalBackendEnv::load();
    if (!env)
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
    client_.emplace(*env);
    user_ = client_->signUp("large");
    // 32 MB, four documents to a request (a JSON body may carry 10 MB): more than loopback's
    // socket buffers hold, so the answer is still being sent while the reader holds back.
    expected_ = "[";
    for (int batch = 0; batch < kDocuments / 4; ++batch) {
        QJsonArray rows;
        for (int i = 0; i < 4; ++i) {
            const int n = batch * 4 + i;
            const QString id = GatewayClient::newId();
            const QString title = QStringLiteral("Document %1").arg(n, 2, 10, QLatin1Char('0'));
            const QString text = QString(kTextBytes, QLatin1Char(char('a' + n))) + kTail;
            rows.append(QJsonObject{
                {"id", id}, {"user_id", user_.id}, {"title", title}, {"content_text", text}});
            if (n > 0)
                expected_ += ", \n ";
            expected_ += "{\"id\":\"" + id.toUtf8() + "\",\"title\":\"" + title.toUtf8() +
                         "\",\"content_text\":\"" + QByteArray(kTextBytes, char('a' + n)) +
                         kTailJson + "\"}";
        }
        QCOMPARE(client_
                     ->rest("POST", "vault_documents", &user_,
                            QJsonDocument(rows).toJson(QJsonDocument::Compact))
                     .status,
                 201);
    }
    expected_ += ']';
}

void LargeAnswerTest::startRead(QTcpSocket& reader, const QByteArray& extraHeaders,
                                const QByteArray& after)
{
    const QUrl base(client_->env().supabaseUrl());
    reader.setReadBufferSize(64 * 1024);
    reader.connectToHost(base.host(), quint16(base.port()));
    QVERIFY(reader.waitForConnected(10000));
    reader.write(
        "GET /rest/v1/vault_documents?select=id,title,content_text&order=title HTTP/1.1\r\n"
        "Host: localhost\r\napikey: " +
        client_->env().anonKey().toUtf8() + "\r\nAuthorization: Bearer " +
        user_.accessToken.toUtf8() + "\r\n" + extraHeaders + "\r\n" + after);
    QTRY_VERIFY_WITH_TIMEOUT(reader.bytesAvailable() > 0, 60000);
}

void LargeAnswerTest::takeAnswer(QTcpSocket& reader, QByteArray& data)
{
    qsizetype headEnd = -1;
    while ((headEnd = data.indexOf("\r\n\r\n")) < 0)
        QVERIFY(readUntil(reader, data, data.size() + 1));
    const QByteArray head = data.left(headEnd);
    QVERIFY2(head.startsWith("HTTP/1.1 200"), head.constData());
    QVERIFY(head.contains("Content-Range: 0-15/*"));
    QCOMPARE(contentLength(head), qint64(expected_.size()));
    QVERIFY2(readUntil(reader, data, headEnd + 4 + expected_.size()),
             qPrintable(QStringLiteral("the answer ended after %1 of %2 bytes")
                            .arg(data.size() - headEnd - 4)
                            .arg(expected_.size())));
    const QByteArray body = data.mid(headEnd + 4, expected_.size());
    if (body != expected_) {
        qsizetype i = 0;
        while (body[i] == expected_[i])
            ++i;
        QFAIL(qPrintable(
            QStringLiteral("the answer differs at byte %1: %2 instead of %3")
                .arg(i)
                .arg(QString::fromUtf8(body.mid(i, 40)), QString::fromUtf8(expected_.mid(i, 40)))));
    }
    data.remove(0, headEnd + 4 + expected_.size());
}

void LargeAnswerTest::othersAreAnsweredWhileALargeAnswerWaitsForItsReader()
{
    // Behind the large read, on the same connection, a small one.
    QTcpSocket reader;
    startRead(reader, {}, "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    if (QTest::currentTestFailed())
        return;

    // Meanwhile other clients are answered, from the event loop and from the workers.
    const RawReply health = rawExchange(QUrl(client_->env().supabaseUrl()),
                                        "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    QCOMPARE(health.status, 200);
    const HttpResult small =
        client_->rest("GET", "vault_documents?select=title&title=eq.Document%2003", &user_);
    QCOMPARE(small.status, 200);
    QCOMPARE(small.body, QByteArray("[{\"title\":\"Document 03\"}]"));
    QVERIFY(reader.state() == QAbstractSocket::ConnectedState);

    // The large answer, whole and exact, then the answer that was asked behind it.
    QByteArray data;
    takeAnswer(reader, data);
    if (QTest::currentTestFailed())
        return;
    const QByteArray healthAnswer = "{\"status\":\"ok\"}";
    while (!data.endsWith(healthAnswer))
        QVERIFY(readUntil(reader, data, data.size() + 1));
    QVERIFY2(data.startsWith("HTTP/1.1 200"), data.constData());
}

void LargeAnswerTest::anAnswerThatClosesReachesAReaderSlowerThanTheLinger()
{
    // After an answer that ends its connection the gateway lingers a moment for what the peer
    // still sends; a reader still taking in the answer itself must not be cut off by that.
    QTcpSocket reader;
    startRead(reader, "Connection: close\r\n");
    if (QTest::currentTestFailed())
        return;

    // The reader holds back for longer than the linger: until a reply the gateway delays by
    // four seconds has come.
    const QString someone = GatewayClient::newId();
    QCOMPARE(
        client_
            ->admin("POST", "prompt-replies",
                    GatewayClient::json({{"user_id", someone},
                                         {"replies", QJsonArray{QJsonObject{{"text", "late"},
                                                                            {"delay_ms", 4000}}}}}))
            .status,
        200);
    const HttpResult late =
        client_->send("POST", client_->env().promptWebhookUrl(),
                      GatewayClient::json({{"message", "email"},
                                           {"userId", someone},
                                           {"conversationId", GatewayClient::newId()}}),
                      {}, false);
    QCOMPARE(late.body, QByteArray("late"));

    QByteArray data;
    takeAnswer(reader, data);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(data.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QAbstractSocket::UnconnectedState, 30000);
}

QTEST_GUILESS_MAIN(LargeAnswerTest)
#include "LargeAnswerTest.moc"
