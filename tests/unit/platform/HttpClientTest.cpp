#include "platform/net/HttpClient.h"

#include "support/EndlessServer.h"
#include "support/RecordingBackend.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;

namespace {

// A loopback HTTP server that misbehaves on request. Each connection gets the behaviour of the
// path it asks for; everything received is kept.
class RawServer : public QObject
{
public:
    QByteArray received;
    QList<QByteArray> paths;
    // Path -> what to do. Unknown paths get 404.
    QHash<QByteArray, std::function<void(QTcpSocket*)>> routes;

    RawServer()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    const QByteArray chunk = socket->readAll();
                    received += chunk;
                    *buffer += chunk;
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // Wait for the whole body when one was announced.
                    const QByteArray head = buffer->left(end);
                    qsizetype length = 0;
                    for (const QByteArray& line : head.split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    if (buffer->size() < end + 4 + length)
                        return;
                    const QByteArray path = head.split(' ').value(1);
                    buffer->clear();
                    paths.append(path);
                    if (auto route = routes.value(path))
                        route(socket);
                    else
                        answer(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                });
            }
        });
    }

    static void answer(QTcpSocket* socket, const QByteArray& response)
    {
        socket->write(response);
        socket->flush();
    }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    QTcpServer server_;
};

QByteArray ok(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Sends one byte of a never-ending chunked body every `everyMs`: the connection is never idle.
void trickle(QTcpSocket* socket, int everyMs)
{
    RawServer::answer(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket,
                     [socket] { RawServer::answer(socket, "1\r\nx\r\n"); });
    timer->start(everyMs);
}

// A chunked answer without a length, written in `pieces` separate chunks of `size` bytes each,
// one per turn of the server's event loop, so that the client reads it in several parts.
QByteArray piecesBody(int pieces, int size)
{
    QByteArray body;
    for (int i = 0; i < pieces; ++i)
        body += QByteArray(size, char('a' + i % 26));
    return body;
}

void inPieces(QTcpSocket* socket, int pieces, int size)
{
    RawServer::answer(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [=] {
        if (*sent == pieces) {
            RawServer::answer(socket, "0\r\n\r\n");
            timer->stop();
            return;
        }
        const QByteArray piece(size, char('a' + *sent % 26));
        RawServer::answer(socket, QByteArray::number(size, 16) + "\r\n" + piece + "\r\n");
        ++*sent;
    });
    timer->start(5);
}

} // namespace

class HttpClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void redirects_data();
    void redirects();
    void headersAndBodyGoOut();
    void droppedConnection_data();
    void droppedConnection();
    void largeAnswerArrivesWhole_data();
    void largeAnswerArrivesWhole();
    void endlessAnswerIsCut_data();
    void endlessAnswerIsCut();
};

void HttpClientTest::outcomes_data()
{
    QTest::addColumn<QString>("path"); // empty: the URL column is used as is
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("answer") << "/ok" << QUrl() << int(HttpFailure::None) << 200
                            << QByteArray("hello");
    QTest::newRow("error status is an answer") << "/500" << QUrl() << int(HttpFailure::None) << 500
                                               << QByteArray("{\"message\":\"boom\"}");
    QTest::newRow("silent server")
        << "/silent" << QUrl() << int(HttpFailure::TimedOut) << 0 << QByteArray();
    QTest::newRow("trickling server past the deadline")
        << "/trickle" << QUrl() << int(HttpFailure::DeadlineExceeded) << 0 << QByteArray();
    QTest::newRow("dropped connection")
        << "/drop" << QUrl() << int(HttpFailure::ConnectionLost) << 0 << QByteArray();
    QTest::newRow("body cut short")
        << "/short" << QUrl() << int(HttpFailure::ConnectionLost) << 0 << QByteArray();
    QTest::newRow("oversized body")
        << "/big" << QUrl() << int(HttpFailure::TooLarge) << 0 << QByteArray();
    QTest::newRow("unannounced length, in pieces")
        << "/pieces" << QUrl() << int(HttpFailure::None) << 200 << piecesBody(6, 600);
    QTest::newRow("unannounced length, in pieces past the cap")
        << "/many-pieces" << QUrl() << int(HttpFailure::TooLarge) << 0 << QByteArray();
    QTest::newRow("empty URL") << "" << QUrl() << int(HttpFailure::InvalidUrl) << 0 << QByteArray();
    QTest::newRow("relative URL") << "" << QUrl("/rest/v1/x") << int(HttpFailure::InvalidUrl) << 0
                                  << QByteArray();
    QTest::newRow("not http") << "" << QUrl("file:///etc/passwd") << int(HttpFailure::InvalidUrl)
                              << 0 << QByteArray();
    QTest::newRow("refused connection")
        << "" << QUrl("http://127.0.0.1:1/x") << int(HttpFailure::Network) << 0 << QByteArray();
}

void HttpClientTest::outcomes()
{
    QFETCH(QString, path);
    QFETCH(QUrl, url);
    QFETCH(int, failure);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    RawServer server;
    server.routes["/ok"] = [](QTcpSocket* s) { RawServer::answer(s, ok("hello")); };
    server.routes["/500"] = [](QTcpSocket* s) {
        RawServer::answer(
            s, "HTTP/1.1 500 Internal\r\nContent-Length: 18\r\n\r\n{\"message\":\"boom\"}");
    };
    server.routes["/silent"] = [](QTcpSocket*) {};
    server.routes["/trickle"] = [](QTcpSocket* s) { trickle(s, 50); };
    server.routes["/drop"] = [](QTcpSocket* s) { s->abort(); };
    server.routes["/short"] = [](QTcpSocket* s) {
        RawServer::answer(s, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part");
        s->disconnectFromHost();
    };
    server.routes["/big"] = [](QTcpSocket* s) { RawServer::answer(s, ok(QByteArray(5000, 'z'))); };
    server.routes["/pieces"] = [](QTcpSocket* s) { inPieces(s, 6, 600); };
    server.routes["/many-pieces"] = [](QTcpSocket* s) { inPieces(s, 12, 600); };

    HttpClient client;
    HttpRequest request;
    request.url = path.isEmpty() ? url : server.url(path);
    request.timeout = std::chrono::milliseconds(300);
    request.deadline = std::chrono::milliseconds(700);
    request.maxBodyBytes = 4096;
    QElapsedTimer clock;
    clock.start();
    const HttpOutcome result = awaitTask(client.send(request));
    QCOMPARE(int(result.failure), failure);
    QCOMPARE(result.response.status, status);
    if (result.ok())
        QCOMPARE(result.response.body, body);
    else
        QVERIFY(!result.reason.isEmpty());
    if (result.failure == HttpFailure::DeadlineExceeded) {
        // The idle time-out alone would have let it run for ever.
        QVERIFY(clock.elapsed() >= 650);
        QCOMPARE(result.error().kind(), Error::Kind::Timeout);
    }
}

void HttpClientTest::redirects_data()
{
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<int>("code");
    QTest::newRow("307 within the origin is followed") << true << 307;
    QTest::newRow("308 within the origin is followed") << true << 308;
    QTest::newRow("302 within the origin is followed") << true << 302;
    QTest::newRow("307 to another origin is refused") << false << 307;
    QTest::newRow("301 to another origin is refused") << false << 301;
}

void HttpClientTest::redirects()
{
    QFETCH(bool, sameOrigin);
    QFETCH(int, code);
    RawServer home;
    RawServer elsewhere;
    elsewhere.routes["/landing"] = [](QTcpSocket* s) { RawServer::answer(s, ok("elsewhere")); };
    home.routes["/landing"] = [](QTcpSocket* s) { RawServer::answer(s, ok("home")); };
    const QUrl target = sameOrigin ? home.url(QStringLiteral("/landing"))
                                   : elsewhere.url(QStringLiteral("/landing"));
    home.routes["/start"] = [target, code](QTcpSocket* s) {
        RawServer::answer(s, "HTTP/1.1 " + QByteArray::number(code) + " Moved\r\nLocation: " +
                                 target.toEncoded() + "\r\nContent-Length: 0\r\n\r\n");
    };

    HttpClient client;
    HttpRequest request;
    request.method = "POST";
    request.url = home.url(QStringLiteral("/start"));
    request.setHeader("Authorization", "Bearer secret-token");
    request.body = "the whole prompt";
    const HttpOutcome result = awaitTask(client.send(request));
    if (sameOrigin) {
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(result.response.body, QByteArray("home"));
        // A 307 or 308 keeps the method and the body; the others ask for the page.
        const bool keepsBody = code == 307 || code == 308;
        QCOMPARE(home.paths, (QList<QByteArray>{"/start", "/landing"}));
        QCOMPARE(home.received.count("the whole prompt"), keepsBody ? 2 : 1);
        QCOMPARE(home.received.count("POST /landing"), keepsBody ? 1 : 0);
    } else {
        QCOMPARE(result.failure, HttpFailure::RedirectRefused);
        QVERIFY(!result.reason.contains(QLatin1String("landing")));
        // Nothing, least of all the body or the token, reached the other server.
        QTest::qWait(100);
        QVERIFY(elsewhere.received.isEmpty());
    }
}

void HttpClientTest::headersAndBodyGoOut()
{
    RawServer server;
    server.routes["/echo"] = [](QTcpSocket* s) { RawServer::answer(s, ok("done")); };
    HttpClient client;
    HttpRequest request;
    request.method = "PATCH";
    request.url = server.url(QStringLiteral("/echo"));
    request.setHeader("apikey", "k");
    request.setHeader("APIKEY", "replaced");
    request.body = "{\"a\":1}";
    const HttpOutcome result = awaitTask(client.send(request));
    QVERIFY(result.ok());
    QCOMPARE(result.response.header("content-type"), QByteArray("text/plain"));
    QVERIFY(server.received.startsWith("PATCH /echo HTTP/1.1\r\n"));
    QVERIFY(server.received.contains("apikey: replaced\r\n"));
    QCOMPARE(server.received.count("apikey"), 1);
    QVERIFY(server.received.endsWith("{\"a\":1}"));
}

// The server reads the whole request and closes the connection without a word: it may have
// acted on it. Qt sends a request again on its own then; only what is safe to repeat goes again.
void HttpClientTest::droppedConnection_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<std::optional<bool>>("repeatable");
    QTest::addColumn<bool>("keptAlive"); // over a connection an earlier answer left open
    // Whether it may go out more than once. How often Qt sends it again is its own and depends on
    // when it sees the connection close (two or three times were both seen): only "once" is ours.
    QTest::addColumn<bool>("sentAgain");
    QTest::newRow("POST") << QByteArray("POST") << std::optional<bool>() << false << false;
    QTest::newRow("POST over a kept-alive connection")
        << QByteArray("POST") << std::optional<bool>() << true << false;
    QTest::newRow("POST of a large body")
        << QByteArray("POST") << std::optional<bool>() << false << false;
    QTest::newRow("PATCH") << QByteArray("PATCH") << std::optional<bool>() << false << false;
    QTest::newRow("POST marked repeatable")
        << QByteArray("POST") << std::optional<bool>(true) << false << true;
    QTest::newRow("PUT") << QByteArray("PUT") << std::optional<bool>() << false << true;
}

void HttpClientTest::droppedConnection()
{
    QFETCH(QByteArray, method);
    QFETCH(std::optional<bool>, repeatable);
    QFETCH(bool, keptAlive);
    QFETCH(bool, sentAgain);
    RawServer server;
    server.routes["/ok"] = [](QTcpSocket* s) { RawServer::answer(s, ok("hello")); };
    server.routes["/drop"] = [](QTcpSocket* s) { s->abort(); };
    HttpClient client;
    if (keptAlive) {
        HttpRequest first;
        first.url = server.url(QStringLiteral("/ok"));
        QVERIFY(awaitTask(client.send(first)).ok());
    }

    HttpRequest request;
    request.method = method;
    request.url = server.url(QStringLiteral("/drop"));
    request.body = QTest::currentDataTag() == QByteArray("POST of a large body")
                       ? QByteArray(3 * 1024 * 1024, 'd')
                       : QByteArray("{\"document_id\":\"d1\"}");
    request.repeatable = repeatable;
    const HttpOutcome result = awaitTask(client.send(request));
    QCOMPARE(result.failure, HttpFailure::ConnectionLost);
    QVERIFY(!result.reason.isEmpty());
    QTest::qWait(100);
    const int received = server.paths.count("/drop");
    if (sentAgain)
        QVERIFY2(received >= 2 && received <= 4, qPrintable(QString::number(received)));
    else
        QCOMPARE(received, 1);
}

void HttpClientTest::largeAnswerArrivesWhole_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("with its length") << true;
    QTest::newRow("chunked") << false;
}

void HttpClientTest::largeAnswerArrivesWhole()
{
    // Several megabytes come in many chunks and are taken out over several turns, some of them
    // after the reply has finished.
    QFETCH(bool, announced);
    QByteArray body(5 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char('a' + (i * 7 + i / 4096) % 26);
    RawServer server;
    server.routes["/large"] = [&](QTcpSocket* s) {
        if (announced) {
            RawServer::answer(s, ok(body));
            return;
        }
        QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < body.size(); at += 100000) {
            const QByteArray piece = body.mid(at, 100000);
            chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        RawServer::answer(s, chunked + "0\r\n\r\n");
    };
    HttpClient client;
    HttpRequest request;
    request.url = server.url(QStringLiteral("/large"));
    const HttpOutcome result = awaitTask(client.send(request));
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(result.response.status, 200);
    QVERIFY(result.response.body == body);
}

// A server that floods one answer as fast as the client takes it: the cap cuts it however fast it
// comes, the connection is let go at once (also when the answer stops short of the cap and the
// request times out), and the other reads to the same host go on meanwhile.
void HttpClientTest::endlessAnswerIsCut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<qint64>("sentAtMost"); // then the server goes silent
    QTest::addColumn<HttpFailure>("failure");
    const qint64 endless = qint64(512) * 1024 * 1024;
    QTest::newRow("chunked, never ending")
        << "/endless" << QByteArray("GET") << endless << HttpFailure::TooLarge;
    QTest::newRow("announced length past the cap")
        << "/endless-announced" << QByteArray("GET") << endless << HttpFailure::TooLarge;
    QTest::newRow("answer to a POST")
        << "/endless" << QByteArray("POST") << endless << HttpFailure::TooLarge;
    QTest::newRow("silent short of the cap")
        << "/endless" << QByteArray("GET") << qint64(3 * 1024 * 1024) << HttpFailure::TimedOut;
}

void HttpClientTest::endlessAnswerIsCut()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(qint64, sentAtMost);
    QFETCH(HttpFailure, failure);
    constexpr qint64 cap = 8 * 1024 * 1024;
    testsupport::EndlessServer server(sentAtMost);
    HttpClient client;
    HttpRequest request;
    request.method = method;
    if (method == "POST")
        request.body = R"({"p_user_id":"u1"})";
    request.url = server.url(path);
    request.maxBodyBytes = cap;
    request.timeout = std::chrono::seconds(2);
    request.deadline = std::chrono::seconds(10);
    QCoro::Task<HttpOutcome> flood = client.send(request);
    QTRY_VERIFY(server.endlessStarted() == 1);

    std::vector<QCoro::Task<HttpOutcome>> others;
    for (int i = 0; i < 8; ++i) {
        HttpRequest other;
        other.url = server.url(QStringLiteral("/rows-%1").arg(i));
        other.timeout = std::chrono::seconds(5);
        others.push_back(client.send(other));
    }
    for (auto& other : others) {
        const HttpOutcome result = awaitTask(std::move(other));
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(result.response.body, QByteArray("ok"));
    }

    const HttpOutcome result = awaitTask(std::move(flood));
    QCOMPARE(result.failure, failure);
    QVERIFY(result.response.body.isEmpty());
    if (failure == HttpFailure::TooLarge)
        QCOMPARE(result.error().code(), HttpOutcome::tooLargeCode);
    // Let go at once, not at some later time-out; and what was sent stayed near the cap: what
    // the connection holds in flight, never what a fast sender could push.
    QTRY_COMPARE_WITH_TIMEOUT(server.endlessOpen(), 0, 1000);
    QVERIFY2(server.endlessBytesSent() < cap + 48 * 1024 * 1024,
             qPrintable(QString::number(server.endlessBytesSent())));
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "HttpClientTest.moc"
