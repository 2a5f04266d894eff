#include "HttpServer.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

using namespace zered::localbackend;

namespace {

constexpr qint64 kBuffered = 8 * 1024 * 1024;

// Answers every request at once, so a body is held only while it is being read; the client is
// named by a header.
class Handler : public HttpHandler
{
public:
    qint64 bodyLimit(const Request&) const override { return kBuffered; }
    void handle(const Request&, std::function<void(const Reply&)> respond) override
    {
        respond(Reply::json(200, QJsonObject()));
    }
    QByteArray clientOf(const Request& head) const override { return head.header("x-client"); }
    void upgrade(QTcpSocket* socket) override { socket->deleteLater(); }
    void answered(const Request&, int) override {}
};

QByteArray post(const QByteArray& client, qint64 declared)
{
    return "POST /upload HTTP/1.1\r\nHost: x\r\n" +
           (client.isEmpty() ? QByteArray() : "X-Client: " + client + "\r\n") +
           "Content-Length: " + QByteArray::number(declared) + "\r\n\r\n";
}

// The status of the answer to one whole request on a connection of its own; 0 without one.
int exchange(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(request);
    const bool ended = QTest::qWaitFor(
        [&] {
            return received.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState;
        },
        30000);
    return !ended ? 0 : received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0;
}

// Connections that send a head and part of a body, then hold their place.
struct Held
{
    QByteArray client;
    int count = 0;
    qint64 declared = 0;
    qint64 sent = 0;
};

std::vector<std::unique_ptr<QTcpSocket>> hold(quint16 port, const QList<Held>& held)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (const Held& h : held) {
        for (int i = 0; i < h.count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port);
            socket->write(post(h.client, h.declared) + QByteArray(h.sent, 'h'));
            sockets.push_back(std::move(socket));
        }
    }
    return sockets;
}

} // namespace

Q_DECLARE_METATYPE(QList<Held>)

class HttpServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stalledBodiesLeaveUsersTheirShare_data();
    void stalledBodiesLeaveUsersTheirShare();
    void slowBodiesAreAnsweredInTime_data();
    void slowBodiesAreAnsweredInTime();
    void heldBodiesMakeRoom_data();
    void heldBodiesMakeRoom();
};

void HttpServerTest::stalledBodiesLeaveUsersTheirShare_data()
{
    QTest::addColumn<QByteArray>("attacker"); // empty: holding no more than the public key
    QTest::newRow("anonymous uploads") << QByteArray();
    QTest::newRow("one user's uploads") << QByteArray("user hog");
}

void HttpServerTest::stalledBodiesLeaveUsersTheirShare()
{
    QFETCH(QByteArray, attacker);
    Handler handler;
    HttpServer::Limits limits;
    limits.maxBufferedBodies = kBuffered;
    HttpServer server(handler, limits);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    QVERIFY(port != 0);

    // Uploads held midway that together would fill every buffer of bodies but for four bytes.
    constexpr int kUploads = 8;
    std::vector<std::unique_ptr<QTcpSocket>> uploads;
    for (int i = 0; i < kUploads; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        socket->write(post(attacker, kBuffered / 2));
        socket->write(QByteArray(kBuffered / kUploads - (i == kUploads - 1 ? 4 : 0), 'x'));
        uploads.push_back(std::move(socket));
    }
    // Until the attacker finds no room left for a few bytes more.
    const QByteArray probe = post(attacker, 16) + QByteArray(16, 'p');
    QTRY_COMPARE_WITH_TIMEOUT(exchange(port, probe), 503, 30000);

    // A signed-in user still has room for a body as large as its share.
    const qint64 share = kBuffered / 4;
    QCOMPARE(exchange(port, post("user alice", share) + QByteArray(share, 'a')), 200);
    // And no more than that, whoever holds the rest.
    QCOMPARE(exchange(port, post("user alice", share + 1) + QByteArray(share + 1, 'a')), 503);
}

void HttpServerTest::slowBodiesAreAnsweredInTime_data()
{
    QTest::addColumn<int>("bytesPerTick"); // sent every 50 ms after the head; -1: all at once
    QTest::addColumn<int>("status");
    QTest::newRow("nothing after the head") << 0 << 408;
    QTest::newRow("a byte at a time") << 1 << 408;
    QTest::newRow("a kilobyte at a time") << 1024 << 408;
    QTest::newRow("the whole body at once") << -1 << 200;
}

// However long the idle time, a body that trickles in holds its place a few seconds at most.
void HttpServerTest::slowBodiesAreAnsweredInTime()
{
    QFETCH(int, bytesPerTick);
    QFETCH(int, status);
    Handler handler;
    HttpServer::Limits limits;
    limits.bodyGrace = 300ms;
    HttpServer server(handler, limits);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    QVERIFY(port != 0);

    constexpr qint64 kDeclared = 200000;
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(post({}, kDeclared) +
                 (bytesPerTick < 0 ? QByteArray(kDeclared, 'b') : QByteArray()));
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout,
                     [&] { socket.write(QByteArray(qMax(0, bytesPerTick), 'b')); });
    trickle.start(50);
    QVERIFY(QTest::qWaitFor([&] { return received.contains("\r\n"); }, 10000));
    QCOMPARE(received.mid(9, 3).toInt(), status);
}

void HttpServerTest::heldBodiesMakeRoom_data()
{
    QTest::addColumn<int>("maxConnections");
    QTest::addColumn<QList<Held>>("held");
    QTest::addColumn<QByteArray>("newcomer");
    QTest::addColumn<QList<qint64>>("bodies"); // the newcomer's, one request each
    constexpr qint64 MB = 1024 * 1024;
    QTest::newRow("every connection holds a slow body")
        << 8 << QList<Held>{{"", 6, 1000, 1}, {"user a", 1, 1000, 1}, {"user b", 1, 1000, 1}}
        << QByteArray("user carol") << QList<qint64>{100};
    // Sign-ins share one client: its own slow bodies must not keep a sign-in out.
    QTest::newRow("the sign-ins' share holds slow bodies")
        << 512 << QList<Held>{{"sign-in", 512 / 16, 1000, 1}} << QByteArray("sign-in")
        << QList<qint64>{100};
    QTest::newRow("anonymous uploads and a user hold their shares of the buffers")
        << 512 << QList<Held>{{"", 3, 4 * MB, 2 * MB}, {"user hog", 2, 2 * MB, MB}}
        << QByteArray("user alice") << QList<qint64>{100, kBuffered / 4};
}

// At a cap a newcomer is still taken: the slowest body gives up its place or its room.
void HttpServerTest::heldBodiesMakeRoom()
{
    QFETCH(int, maxConnections);
    QFETCH(QList<Held>, held);
    QFETCH(QByteArray, newcomer);
    QFETCH(QList<qint64>, bodies);
    Handler handler;
    HttpServer::Limits limits;
    limits.maxConnections = maxConnections;
    limits.maxBufferedBodies = kBuffered;
    HttpServer server(handler, limits);
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    QVERIFY(port != 0);

    const auto sockets = hold(port, held);
    qint64 buffered = 0;
    for (const Held& h : held)
        buffered += h.count * h.sent;
    QTRY_COMPARE_WITH_TIMEOUT(server.bufferedBodyBytes(), buffered, 30000);
    QCOMPARE(server.connectionCount(), int(sockets.size()));

    for (qint64 size : bodies)
        QCOMPARE(exchange(port, post(newcomer, size) + QByteArray(size, 'n')), 200);
}

QTEST_GUILESS_MAIN(HttpServerTest)
#include "HttpServerTest.moc"
