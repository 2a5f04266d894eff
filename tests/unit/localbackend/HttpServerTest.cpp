#include "HttpServer.h"

#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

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
    return "POST /upload HTTP/1.1\r\nHost: x\r\n" + (client.isEmpty() ? QByteArray() : "X-Client: " + client + "\r\n")
           + "Content-Length: " + QByteArray::number(declared) + "\r\n\r\n";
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
        [&] { return received.contains("\r\n") || socket.state() == QAbstractSocket::UnconnectedState; }, 30000);
    return !ended ? 0 : received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0;
}

} // namespace

class HttpServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stalledBodiesLeaveUsersTheirShare_data();
    void stalledBodiesLeaveUsersTheirShare();
};

void HttpServerTest::stalledBodiesLeaveUsersTheirShare_data()
{
    QTest::addColumn<QByteArray>("attacker");   // empty: holding no more than the public key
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

QTEST_GUILESS_MAIN(HttpServerTest)
#include "HttpServerTest.moc"
