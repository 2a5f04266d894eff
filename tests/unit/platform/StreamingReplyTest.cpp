// The request helper's streaming form: answers read line by line: lines come as their parts arrive,
// with LF or CR LF; an error status ends at the head; cut bodies, silence, trickling, oversized
// bodies, unusable addresses and a vanished manager end the read as failures.

#include "../../support/EndlessServer.h"
#include "../../support/RecordingBackend.h"

#include "platform/net/StreamingReply.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using Part = RecordingBackend::Part;

Q_DECLARE_METATYPE(QList<zered::testsupport::RecordingBackend::Part>)
Q_DECLARE_METATYPE(zered::testsupport::RecordingBackend::Reply)
Q_DECLARE_METATYPE(zered::HttpFailure)

namespace {

const QString path = QStringLiteral("/webhook/chat");

RecordingBackend::Reply parts(QList<Part> pieces, int status = 200, bool cut = false)
{
    RecordingBackend::Reply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.parts = std::move(pieces);
    reply.cutAfterParts = cut;
    return reply;
}

struct Outcome
{
    int status = 0;
    QList<QByteArray> lines;
    bool failed = false;
    QString error;
};

QCoro::Task<Outcome> readAll(StreamingReply& reply)
{
    Outcome out;
    out.status = co_await reply.head();
    if (out.status > 0) {
        while (const auto line = co_await reply.nextLine())
            out.lines.append(*line);
    }
    out.failed = reply.failed();
    out.error = reply.error().description();
    co_return out;
}

} // namespace

class StreamingReplyTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<HttpClient> client;

    HttpRequest request(const QUrl& url = {}) const
    {
        HttpRequest r;
        r.method = "POST";
        r.url = url.isEmpty() ? backend->url().resolved(QUrl(path)) : url;
        r.headers = {{"Content-Type", "application/json"}};
        r.body = R"({"message":"hi"})";
        return r;
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        network = std::make_unique<QNetworkAccessManager>();
        client = std::make_unique<HttpClient>(*network);
    }
    void cleanup()
    {
        client.reset();
        network.reset();
        backend.reset();
    }

    void lineEndings_data()
    {
        QTest::addColumn<QList<Part>>("pieces");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("LF") << QList<Part>{{0, "a\nb\n"}} << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR LF") << QList<Part>{{0, "a\r\nb\r\n"}} << QList<QByteArray>{"a", "b"};
        QTest::newRow("last line unended")
            << QList<Part>{{0, "a\n"}, {20, "b"}} << QList<QByteArray>{"a", "b"};
        QTest::newRow("break split across parts")
            << QList<Part>{{0, "a\r"}, {20, "\nb"}, {20, "c\n"}} << QList<QByteArray>{"a", "bc"};
        QTest::newRow("empty lines kept, a lone CR inside a line kept")
            << QList<Part>{{0, "\n\r\nx\ry\n"}} << QList<QByteArray>{"", "", "x\ry"};
        QTest::newRow("no body") << QList<Part>{{0, ""}} << QList<QByteArray>{};
        QTest::newRow("UTF-8 split inside a character")
            << QList<Part>{{0, "caf\xC3"}, {20, "\xA9\n"}} << QList<QByteArray>{"caf\xC3\xA9"};
    }
    void lineEndings()
    {
        QFETCH(QList<Part>, pieces);
        QFETCH(QList<QByteArray>, lines);
        backend->script("POST", path, parts(pieces));
        const auto reply = client->stream(request());
        const Outcome out = awaitTask(readAll(*reply));
        QCOMPARE(out.status, 200);
        QVERIFY2(!out.failed, qPrintable(out.error));
        QCOMPARE(out.lines, lines);
        const auto sent = backend->requestsTo("POST", path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].body, QByteArray(R"({"message":"hi"})"));
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
    }

    void linesComeAsTheirPartsArrive()
    {
        // The second part comes long after any wait of the test: the first line must not wait
        // for it (awaitTask would give up first).
        backend->script("POST", path, parts({{0, "first\n"}, {60000, "second\n"}}));
        const auto reply = client->stream(request());
        QCOMPARE(awaitTask(reply->head()), 200);
        QCOMPARE(awaitTask(reply->nextLine()), std::optional<QByteArray>("first"));
        reply->abort();
        QCOMPARE(awaitTask(reply->nextLine()), std::nullopt);
        QVERIFY(!reply->failed());
    }

    void errorStatusEndsAtTheHead()
    {
        // The rest of the body comes long after any wait of the test: the head must not wait.
        backend->script("POST", path, parts({{0, "oops\n"}, {60000, "more\n"}}, 500));
        const auto reply = client->stream(request());
        QCOMPARE(awaitTask(reply->head()), 500);
        reply->abort();
    }

    void failures_data()
    {
        QTest::addColumn<RecordingBackend::Reply>("reply");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("error"); // empty: the transport's own words
        QTest::addColumn<HttpFailure>("failure");
        QTest::newRow("cut after a part")
            << parts({{0, "a\n"}, {50, "b\n"}}, 200, true) << 60000 << 120000 << qint64(1 << 20)
            << QString() << HttpFailure::ConnectionLost;
        QTest::newRow("silent after the first line")
            << parts({{0, "a\n"}, {5000, "b\n"}}) << 400 << 120000 << qint64(1 << 20)
            << QStringLiteral("The request timed out.") << HttpFailure::TimedOut;
        QList<Part> trickle;
        for (int i = 0; i < 40; ++i)
            trickle.append({100, "tick\n"});
        QTest::newRow("trickling past the deadline")
            << parts(trickle) << 1000 << 1200 << qint64(1 << 20)
            << QStringLiteral("The request timed out.") << HttpFailure::DeadlineExceeded;
        QTest::newRow("larger than the cap")
            << parts({{0, QByteArray(600, 'x') + '\n'}, {20, QByteArray(600, 'y') + '\n'}}) << 60000
            << 120000 << qint64(1000) << QStringLiteral("The answer is larger than 1000 bytes.")
            << HttpFailure::TooLarge;
        QTest::newRow("larger than 16 MiB reads in MiB")
            << parts({{0, QByteArray(16 * 1024 * 1024, 'x')}, {20, "y"}}) << 60000 << 120000
            << qint64(16 * 1024 * 1024) << QStringLiteral("The answer is larger than 16 MiB.")
            << HttpFailure::TooLarge;
    }
    void failures()
    {
        QFETCH(RecordingBackend::Reply, reply);
        QFETCH(int, timeoutMs);
        QFETCH(int, deadlineMs);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, error);
        QFETCH(HttpFailure, failure);
        backend->script("POST", path, reply);
        HttpRequest r = request();
        r.timeout = std::chrono::milliseconds(timeoutMs);
        r.deadline = std::chrono::milliseconds(deadlineMs);
        r.maxBodyBytes = maxBytes;
        const auto streaming = client->stream(r);
        const Outcome out = awaitTask(readAll(*streaming), 20000);
        QCOMPARE(out.status, 200);
        QVERIFY(out.failed);
        QCOMPARE(streaming->failure(), failure);
        if (error.isEmpty())
            QVERIFY(!out.error.isEmpty());
        else
            QCOMPARE(out.error, error);
    }

    void endlessAnswerIsCut()
    {
        // Flooded as fast as it is taken, a line that never ends is cut at the cap, and the
        // connection let go at once.
        testsupport::EndlessServer server;
        HttpRequest r;
        r.url = server.url(QStringLiteral("/endless"));
        r.timeout = std::chrono::seconds(5);
        r.maxBodyBytes = 8 * 1024 * 1024;
        const auto streaming = client->stream(r);
        const Outcome out = awaitTask(readAll(*streaming), 20000);
        QCOMPARE(out.status, 200);
        QCOMPARE(streaming->failure(), HttpFailure::TooLarge);
        QTRY_COMPARE_WITH_TIMEOUT(server.endlessOpen(), 0, 1000);
        QVERIFY2(server.endlessBytesSent() < r.maxBodyBytes + 48 * 1024 * 1024,
                 qPrintable(QString::number(server.endlessBytesSent())));
    }

    void unusableAddresses_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("empty") << QUrl();
        QTest::newRow("relative") << QUrl(QStringLiteral("/webhook/chat"));
        QTest::newRow("no host") << QUrl(QStringLiteral("http:///webhook"));
        QTest::newRow("other scheme") << QUrl(QStringLiteral("ftp://127.0.0.1/webhook"));
    }
    void unusableAddresses()
    {
        QFETCH(QUrl, url);
        HttpRequest r = request();
        r.url = url;
        const auto reply = client->stream(r);
        QVERIFY(!reply->failed()); // the outcome comes on a later turn, like every other
        QCOMPARE(awaitTask(reply->head()), 0);
        QVERIFY(reply->failed());
        QCOMPARE(reply->failure(), HttpFailure::InvalidUrl);
        QCOMPARE(reply->error().kind(), Error::Kind::Config);
        QVERIFY(backend->requests().isEmpty());
    }

    void refusedConnectionNamesNoPath()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QUrl closed(
            QStringLiteral("http://127.0.0.1:%1/webhook/s3cr3t-token").arg(probe.serverPort()));
        probe.close();
        const auto reply = client->stream(request(closed));
        QCOMPARE(awaitTask(reply->head()), 0);
        QVERIFY(reply->failed());
        QCOMPARE(reply->failure(), HttpFailure::Network);
        QVERIFY(!reply->reason().isEmpty());
        QVERIFY(!reply->reason().contains(QStringLiteral("s3cr3t")));
    }

    void managerGoneEndsTheRead()
    {
        backend->script("POST", path, parts({{0, "a\n"}, {10000, "b\n"}}));
        const auto reply = client->stream(request());
        QCOMPARE(awaitTask(reply->head()), 200);
        QCOMPARE(awaitTask(reply->nextLine()), std::optional<QByteArray>("a"));
        network.reset();
        QCOMPARE(awaitTask(reply->nextLine()), std::nullopt);
        QVERIFY(reply->failed());
    }

    void connectionServesTheNextRequest()
    {
        // A streamed answer leaves its connection usable for the next request.
        backend->script("POST", path, parts({{0, "a\n"}, {20, "b\n"}}));
        for (int i = 0; i < 2; ++i) {
            const auto reply = client->stream(request());
            const Outcome out = awaitTask(readAll(*reply));
            QVERIFY2(!out.failed, qPrintable(out.error));
            QCOMPARE(out.lines, (QList<QByteArray>{"a", "b"}));
        }
    }
};

QTEST_GUILESS_MAIN(StreamingReplyTest)
#include "StreamingReplyTest.moc"
