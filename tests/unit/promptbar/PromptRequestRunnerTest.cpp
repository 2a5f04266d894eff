#include "promptbar/PromptRequestRunner.h"
#include "platform/Log.h"
#include "promptbar/PromptTransport.h"

#include "platform/net/HttpClient.h"
#include <QCoro/QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace zered;
using Outcome = PromptTransportResult::Outcome;
using Kind = PromptRunOutcome::Kind;

Q_DECLARE_METATYPE(QList<zered::PromptTransportResult>)

namespace {

// Answers each attempt with the next scripted result and records what was sent.
class ScriptedTransport final : public PromptTransport
{
public:
    QList<PromptTransportResult> script;
    QList<PreparedPromptRequest> sent;

    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest request) override
    {
        sent.append(request);
        co_return script.isEmpty() ? PromptTransportResult{} : script.takeFirst();
    }
};

PromptTransportResult result(Outcome outcome, int status = 0, QByteArray body = {})
{
    return PromptTransportResult{outcome, status, std::move(body), {}};
}

template <typename T>
T wait(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

// A loopback server whose behaviour each test picks: never answer, drop the connection, or
// answer with a fixed raw response. It keeps what it received.
class RawServer : public QObject
{
public:
    enum class Mode { Silent, Drop, Answer, Trickle };
    Mode mode = Mode::Answer;
    QByteArray answer;
    QByteArray received;

    RawServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    received += socket->readAll();
                    if (!received.contains("\r\n\r\n"))
                        return;
                    if (mode == Mode::Drop)
                        socket->abort();
                    else if (mode == Mode::Trickle)
                        trickle(socket);
                    else if (mode == Mode::Answer) {
                        socket->write(answer);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/webhook/t").arg(server.serverPort()));
    }

    // A workflow that keeps the connection busy without ever finishing its answer.
    static void trickle(QTcpSocket* socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket,
                         [socket] { socket->write("1\r\n.\r\n"); });
        timer->start(40);
    }

private:
    QTcpServer server;
};

} // namespace

class PromptRequestRunnerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void retryMatrix_data();
    void retryMatrix();
    void retryIsAbandonedWhenNoLongerWanted();
    void networkTransportOutcomes_data();
    void networkTransportOutcomes();
    void tricklingWorkflowTakesTheTimeOutRoad();
    void networkTransportSendsHeadersAndBody();
};

void PromptRequestRunnerTest::retryMatrix_data()
{
    QTest::addColumn<QList<PromptTransportResult>>("script");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("expectedKind");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<int>("retryLogLines");

    QTest::newRow("success") << QList{result(Outcome::Response, 200, "ok")} << 1 << int(Kind::Reply)
                             << QByteArray("ok") << 0;
    QTest::newRow("time-out then success")
        << QList{result(Outcome::TimedOut), result(Outcome::Response, 200, "late")} << 2
        << int(Kind::Reply) << QByteArray("late") << 1;
    QTest::newRow("connection lost then success")
        << QList{result(Outcome::ConnectionLost), result(Outcome::Response, 201, "x")} << 2
        << int(Kind::Reply) << QByteArray("x") << 1;
    QTest::newRow("time-out twice") << QList{result(Outcome::TimedOut), result(Outcome::TimedOut)}
                                    << 2 << int(Kind::TransportFailure) << QByteArray() << 1;
    QTest::newRow("other transport error, no retry")
        << QList{result(Outcome::Failed)} << 1 << int(Kind::TransportFailure) << QByteArray() << 0;
    QTest::newRow("HTTP 500, no retry, with what it said")
        << QList{result(Outcome::Response, 500, "oops")} << 1 << int(Kind::HttpFailure)
        << QByteArray("oops") << 0;
    QTest::newRow("HTTP 400 after a time-out")
        << QList{result(Outcome::TimedOut), result(Outcome::Response, 400)} << 2
        << int(Kind::HttpFailure) << QByteArray() << 1;
    QTest::newRow("non-HTTP answer is a reply") << QList{result(Outcome::Response, 0, "raw")} << 1
                                                << int(Kind::Reply) << QByteArray("raw") << 0;
}

void PromptRequestRunnerTest::retryMatrix()
{
    QFETCH(QList<PromptTransportResult>, script);
    QFETCH(int, attempts);
    QFETCH(int, expectedKind);
    QFETCH(QByteArray, expectedBody);
    QFETCH(int, retryLogLines);

    LogCapture log;
    ScriptedTransport transport;
    transport.script = script;
    PreparedPromptRequest request;
    request.body = "same body";
    QList<int> attemptsSeen;
    QElapsedTimer clock;
    clock.start();
    const PromptRunOutcome outcome = wait(PromptRequestRunner::run(
        transport, request, std::chrono::milliseconds(50),
        [&](int attempt) { attemptsSeen.append(attempt); }, [] { return true; }));

    QCOMPARE(int(outcome.kind), expectedKind);
    QCOMPARE(outcome.body, expectedBody);
    QCOMPARE(transport.sent.size(), attempts);
    for (const auto& sent : transport.sent)
        QCOMPARE(sent.body, QByteArray("same body"));
    QCOMPARE(attemptsSeen.size(), attempts);
    QCOMPARE(log.lines().count(
                 QStringLiteral("[DesktopVM] Request timed out (cold start?), retrying\u2026")),
             retryLogLines);
    QCOMPARE(log.lines().size(), retryLogLines);
    if (attempts == 2)
        QVERIFY(clock.elapsed() >= 45);
}

void PromptRequestRunnerTest::retryIsAbandonedWhenNoLongerWanted()
{
    ScriptedTransport transport;
    transport.script = {result(Outcome::TimedOut), result(Outcome::Response, 200, "x")};
    const auto outcome = wait(PromptRequestRunner::run(transport, {}, std::chrono::milliseconds(1),
                                                       {}, [] { return false; }));
    QCOMPARE(outcome.kind, Kind::Abandoned);
    QCOMPARE(transport.sent.size(), 1);
}

void PromptRequestRunnerTest::networkTransportOutcomes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("expectedOutcome");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedBody");

    QTest::newRow("200 with body")
        << int(RawServer::Mode::Answer)
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}")
        << int(Outcome::Response) << 200 << QByteArray("{\"a\":1}");
    QTest::newRow("500 keeps what it said")
        << int(RawServer::Mode::Answer)
        << QByteArray("HTTP/1.1 500 Internal\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfail")
        << int(Outcome::Response) << 500 << QByteArray("fail");
    QTest::newRow("404")
        << int(RawServer::Mode::Answer)
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        << int(Outcome::Response) << 404 << QByteArray();
    QTest::newRow("silent server times out") << int(RawServer::Mode::Silent) << QByteArray()
                                             << int(Outcome::TimedOut) << 0 << QByteArray();
    QTest::newRow("dropped connection") << int(RawServer::Mode::Drop) << QByteArray()
                                        << int(Outcome::ConnectionLost) << 0 << QByteArray();
    // Past the transport's cap (1 KB here): too large, not "could not be reached".
    QTest::newRow("answer past the cap")
        << int(RawServer::Mode::Answer)
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n") +
               QByteArray(4096, 'x')
        << int(Outcome::TooLarge) << 0 << QByteArray();
    QTest::newRow("trickling server past the deadline")
        << int(RawServer::Mode::Trickle) << QByteArray() << int(Outcome::TimedOut) << 0
        << QByteArray();
}

void PromptRequestRunnerTest::networkTransportOutcomes()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, answer);
    QFETCH(int, expectedOutcome);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedBody);

    RawServer server;
    server.mode = RawServer::Mode(mode);
    server.answer = answer;
    HttpClient network;
    NetworkPromptTransport transport(network, 1024);
    PreparedPromptRequest request;
    request.url = server.url();
    request.timeoutMs = 400;
    request.deadlineMs = 900;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = "{}";
    const auto r = wait(transport.send(request));
    QCOMPARE(int(r.outcome), expectedOutcome);
    QCOMPARE(r.httpStatus, expectedStatus);
    QCOMPARE(r.body, expectedBody);
}

void PromptRequestRunnerTest::tricklingWorkflowTakesTheTimeOutRoad()
{
    // Each attempt ends at its deadline although bytes keep coming; one retry, then failure.
    LogCapture log;
    RawServer server;
    server.mode = RawServer::Mode::Trickle;
    HttpClient network;
    NetworkPromptTransport transport(network);
    PreparedPromptRequest request;
    request.url = server.url();
    request.timeoutMs = 300;
    request.deadlineMs = 600;
    request.body = "{}";
    int attempts = 0;
    QElapsedTimer clock;
    clock.start();
    const auto outcome = wait(PromptRequestRunner::run(
        transport, request, std::chrono::milliseconds(50), [&](int) { ++attempts; },
        [] { return true; }));
    QCOMPARE(outcome.kind, Kind::TransportFailure);
    QCOMPARE(attempts, 2);
    QVERIFY(clock.elapsed() >= 2 * 600);
    QCOMPARE(log.lines(), QStringList{QStringLiteral(
                              "[DesktopVM] Request timed out (cold start?), retrying\u2026")});
    QVERIFY(!outcome.reason.isEmpty());
}

void PromptRequestRunnerTest::networkTransportSendsHeadersAndBody()
{
    RawServer server;
    server.answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    HttpClient network;
    NetworkPromptTransport transport(network);
    const auto request = PromptRequest::build(server.url(),
                                              PromptRequestFields{QStringLiteral("hi"),
                                                                  QStringLiteral("anonymous"),
                                                                  QStringLiteral("c"),
                                                                  QStringLiteral("en"),
                                                                  {},
                                                                  {},
                                                                  {},
                                                                  false},
                                              std::nullopt);
    const auto r = wait(transport.send(request));
    QCOMPARE(r.body, QByteArray("ok"));
    QVERIFY(server.received.startsWith("POST /webhook/t HTTP/1.1\r\n"));
    QVERIFY(server.received.contains("\r\nContent-Type: application/json\r\n"));
    QVERIFY(server.received.contains("\r\nAccept-Language: *\r\n"));
    QVERIFY(server.received.endsWith(request.body));
}

QTEST_GUILESS_MAIN(PromptRequestRunnerTest)
#include "PromptRequestRunnerTest.moc"
