#include "Realtime.h"
#include "../../support/RealtimeJoin.h"
#include "Jwt.h"

#include <QJsonArray>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>
#include <vector>

using namespace zered::localbackend;

namespace {

const QByteArray kSecret = "realtime-test-secret-realtime-test-secret";

QByteArray token(const QString& role, const QString& user = {}, int session = 0)
{
    QJsonObject claims{{"role", role}, {"exp", 4000000000.0}, {"iat", 1700000000.0 + session}};
    if (!user.isEmpty()) {
        claims.insert("sub", user);
        claims.insert("session_id", QStringLiteral("session-%1").arg(session));
    }
    return Jwt::sign(claims, kSecret);
}

QString userId(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// A gateway's realtime without its database: changes are read by tasks the test only counts.
struct World
{
    explicit World(Realtime::Limits limits = {})
        : realtime(
              context(), [this](std::function<void()>) { ++readings; }, limits)
    {
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            while (server.hasPendingConnections())
                realtime.accept(std::unique_ptr<QWebSocket>(server.nextPendingConnection()));
        });
        server.listen(QHostAddress::LocalHost, 0);
    }

    static Context& context()
    {
        static Context c;
        if (c.jwtSecret.isEmpty()) {
            c.jwtSecret = kSecret;
            Table conversations;
            conversations.name = QStringLiteral("conversations");
            for (const char* name : {"id", "user_id", "title"})
                conversations.columns.append(
                    Column{QString::fromLatin1(name), QStringLiteral("text"), false});
            c.catalog.setTables({conversations});
        }
        return c;
    }

    QWebSocketServer server{QStringLiteral("realtime-test"), QWebSocketServer::NonSecureMode};
    Realtime realtime;
    int readings = 0;
};

// A socket as a client library opens it, with the replies to its joins.
class Socket
{
public:
    explicit Socket(const World& world)
    {
        QObject::connect(&socket_, &QWebSocket::connected, [this] { connected = true; });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            if (frame.value("event").toString() == QLatin1String("phx_reply"))
                replies.append(frame.value("payload").toObject().value("status").toString());
        });
        socket_.open(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0")
                     .arg(world.server.serverPort())
                     .arg(QString::fromLatin1(token(QStringLiteral("anon"))))));
    }

    // New conversations of `user`, with the given access token.
    void join(const QString& topic, const QByteArray& accessToken, const QString& user)
    {
        socket_.sendTextMessage(zered::testsupport::realtimeJoin(
            topic, QString::fromLatin1(accessToken), QStringLiteral("conversations"),
            {"user_id=eq." + user}));
    }

    bool connected = false;
    bool closed = false;
    QStringList replies;

private:
    QWebSocket socket_;
};

// Opens a socket, and joins it as the holder unless that is empty (a socket of nobody yet).
std::unique_ptr<Socket> open(const World& world, const QString& holder, int session = 0)
{
    auto socket = std::make_unique<Socket>(world);
    if (!QTest::qWaitFor([&] { return socket->connected || socket->closed; }, 5000))
        return socket;
    if (!holder.isEmpty()) {
        socket->join(QStringLiteral("c%1").arg(session),
                     token(QStringLiteral("authenticated"), holder, session), holder);
        (void)QTest::qWaitFor([&] { return !socket->replies.isEmpty() || socket->closed; }, 5000);
    }
    return socket;
}

} // namespace

class RealtimeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aNewcomerFindsRoomAtTheCap_data();
    void aNewcomerFindsRoomAtTheCap();
    void oneReadingPerSubscriber_data();
    void oneReadingPerSubscriber();
};

void RealtimeTest::aNewcomerFindsRoomAtTheCap_data()
{
    QTest::addColumn<QStringList>(
        "holders");                  // of the sockets in the order they came; "" for nobody yet
    QTest::addColumn<int>("closed"); // the one that gives up its place
    QTest::newRow("users hold every socket alike: the oldest")
        << QStringList{"a", "a", "b", "b", "c", "c", "d", "d"} << 0;
    QTest::newRow("one user holds the most: its oldest")
        << QStringList{"a", "b", "c", "b", "c", "d", "b", "d"} << 1;
    QTest::newRow("sockets of nobody yet are the most: their oldest")
        << QStringList{"a", "", "a", "", "", "b", "b", "c"} << 1;
    QTest::newRow("the pool of nobody yet is full: its oldest")
        << QStringList{"a", "", "", "", "", "b", "b", "c"} << 1;
}

// Free accounts that hold every socket keep nobody out: at the total, whoever holds the most
// gives up its oldest socket to the newcomer.
void RealtimeTest::aNewcomerFindsRoomAtTheCap()
{
    QFETCH(QStringList, holders);
    QFETCH(int, closed);
    World world(Realtime::Limits{8, 4, 3});
    std::vector<std::unique_ptr<Socket>> held;
    for (int i = 0; i < holders.size(); ++i) {
        held.push_back(
            open(world, holders[i].isEmpty() ? QString() : userId(holders[i][0].unicode()), i));
        QVERIFY(held.back()->connected && !held.back()->closed);
        QCOMPARE(held.back()->replies, holders[i].isEmpty() ? QStringList() : QStringList{"ok"});
    }

    const auto newcomer = open(world, userId(1000), 99);
    QVERIFY(!newcomer->closed);
    QCOMPARE(newcomer->replies, QStringList{"ok"});
    QTRY_VERIFY(held[size_t(closed)]->closed);
    for (int i = 0; i < int(held.size()); ++i)
        QVERIFY2(i == closed || !held[size_t(i)]->closed, qPrintable(QString::number(i)));
}

void RealtimeTest::oneReadingPerSubscriber_data()
{
    QTest::addColumn<int>("sockets");  // of the user with many sessions
    QTest::addColumn<int>("sessions"); // per socket, a channel each
    QTest::newRow("one session") << 1 << 1;
    QTest::newRow("a few sessions on one socket") << 1 << 3;
    QTest::newRow("many sessions on many sockets") << 4 << 25;
}

// The policies read the role and the user alone: a change is read once for a user, however
// many sessions follow it, and the user's queue is the only one it fills.
void RealtimeTest::oneReadingPerSubscriber()
{
    QFETCH(int, sockets);
    QFETCH(int, sessions);
    World world;
    const QString heavy = userId(1);
    std::vector<std::unique_ptr<Socket>> held;
    for (int s = 0; s < sockets; ++s) {
        held.push_back(open(world, {}));
        for (int c = 0; c < sessions; ++c)
            held.back()->join(QStringLiteral("h%1").arg(c),
                              token(QStringLiteral("authenticated"), heavy, s * sessions + c),
                              heavy);
        QTRY_COMPARE(int(held.back()->replies.size()), sessions);
    }
    const auto other = open(world, userId(2), 1000);

    world.realtime.deliver(QJsonObject{{"type", "INSERT"},
                                       {"schema", "public"},
                                       {"table", "conversations"},
                                       {"id", "8f7d2a51-0b4b-4a0a-9a47-2c1d3f6e5b10"},
                                       {"commit_timestamp", "2026-05-01T10:00:00Z"}});
    QCOMPARE(world.readings, 2);
}

QTEST_GUILESS_MAIN(RealtimeTest)
#include "RealtimeTest.moc"
