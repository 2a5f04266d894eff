#include "platform/apple/BrowserAppleIdentityProvider.h"
#include "model/Error.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <sys/stat.h>

using namespace zered;
using namespace std::chrono_literals;

namespace {
struct Outcome
{
    bool done = false;
    std::optional<QString> token;
    std::optional<Error> error;
};

// The outcome is shared with the coroutine: a flow ended by the provider's destruction resumes
// after the test function has returned.
QCoro::Task<void> drive(AppleIdentityProvider& provider, QString hashedNonce,
                        std::shared_ptr<Outcome> out)
{
    // A named list: GCC 12 mishandles temporaries held across a co_await.
    const QStringList scopes{QStringLiteral("name"), QStringLiteral("email")};
    try {
        out->token = co_await provider.authorize(hashedNonce, scopes);
    } catch (const Error& e) {
        out->error = e;
    }
    out->done = true;
}

std::shared_ptr<Outcome> run(AppleIdentityProvider& provider, const QString& hashedNonce)
{
    auto outcome = std::make_shared<Outcome>();
    drive(provider, hashedNonce, outcome);
    return outcome;
}

struct Answer
{
    int status = 0;
    QByteArray body;
};

// What the browser does with Apple's answer: a form post, or a redirect with a query.
Answer deliver(const QUrl& callback, const QString& method, const QUrlQuery& parameters)
{
    static QNetworkAccessManager network;
    QNetworkReply* reply = nullptr;
    if (method == QLatin1String("POST")) {
        QNetworkRequest request(callback);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = network.post(request, parameters.query(QUrl::FullyEncoded).toUtf8());
    } else {
        QUrl url = callback;
        url.setQuery(parameters);
        reply = network.get(QNetworkRequest(url));
    }
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return {};
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->readAll()};
    reply->deleteLater();
    return answer;
}

// A peer that speaks to the listener byte by byte, as any local process can.
std::unique_ptr<QTcpSocket> connectTo(const QUrl& callback)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, quint16(callback.port()));
    if (!QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000))
        QTest::qFail("the listener took no connection", __FILE__, __LINE__);
    return socket;
}

// The status of the listener's answer, once its status line is in; 0 when none came.
int statusOf(QTcpSocket& socket)
{
    const bool ended = QTest::qWaitFor(
        [&] { return socket.canReadLine() || socket.state() == QAbstractSocket::UnconnectedState; },
        5000);
    if (!ended)
        return 0;
    const QList<QByteArray> line = socket.readLine().split(' ');
    return line.size() >= 2 ? line[1].toInt() : 0;
}
} // namespace

class BrowserAppleIdentityProviderTest : public QObject
{
    Q_OBJECT

private:
    QList<QUrl> opened;    // what the browser was handed
    QList<QUrl> forwarded; // where the page it was handed sends it
    QList<int> pageModes;
    int broughtToFront = 0;
    std::unique_ptr<QTemporaryDir> pageFolder;

    BrowserAppleIdentityProvider::Options options(std::chrono::milliseconds timeout = 5min)
    {
        BrowserAppleIdentityProvider::Options o;
        o.clientId = QStringLiteral("com.example.zered");
        o.authorizeUrl = QUrl(QStringLiteral("https://appleid.example/auth/authorize"));
        o.openUrl = [this](const QUrl& url) {
            opened.append(url);
            QFile page(url.toLocalFile());
            if (page.open(QIODevice::ReadOnly)) {
                static const QRegularExpression refresh(
                    QStringLiteral("content=\"0;url=([^\"]*)\""));
                const QString target = refresh.match(QString::fromUtf8(page.readAll())).captured(1);
                forwarded.append(
                    QUrl(QString(target).replace(QLatin1String("&amp;"), QLatin1String("&"))));
                struct stat status
                {
                };
                ::stat(QFile::encodeName(url.toLocalFile()).constData(), &status);
                pageModes.append(int(status.st_mode & 0777));
            }
            return true;
        };
        o.pageFolder = pageFolder->path();
        o.bringToFront = [this] { ++broughtToFront; };
        o.timeout = timeout;
        return o;
    }

    static QUrlQuery queryOf(const QUrl& url) { return QUrlQuery(url); }
    static QString param(const QUrl& url, const QString& key)
    {
        return queryOf(url).queryItemValue(key, QUrl::FullyDecoded);
    }

private Q_SLOTS:
    void init()
    {
        opened.clear();
        forwarded.clear();
        pageModes.clear();
        broughtToFront = 0;
        pageFolder = std::make_unique<QTemporaryDir>();
    }

    void authorizationRequest()
    {
        BrowserAppleIdentityProvider provider(options());
        auto outcome = run(provider, QStringLiteral("hashed-nonce"));
        QCOMPARE(opened.size(), 1);
        // What reaches the browser's command line is a page of this user's alone; the state and
        // the nonce stay in it.
        QVERIFY(opened.first().isLocalFile());
        QCOMPARE(pageModes, QList<int>{0600});
        QCOMPARE(forwarded.size(), 1);
        const QUrl url = forwarded.first();
        QCOMPARE(url.host(), QString("appleid.example"));
        QCOMPARE(param(url, "client_id"), QString("com.example.zered"));
        QCOMPARE(param(url, "response_type"), QString("code id_token"));
        QCOMPARE(param(url, "response_mode"), QString("form_post"));
        QCOMPARE(param(url, "scope"), QString("name email"));
        QCOMPARE(param(url, "nonce"), QString("hashed-nonce"));
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(param(url, "state")).hasMatch());
        const QUrl redirect(param(url, "redirect_uri"));
        QCOMPARE(redirect, provider.callbackUrl());
        QCOMPARE(redirect.host(), QString("127.0.0.1"));
        QVERIFY(redirect.port() > 0);
        QVERIFY(!outcome->done);
        for (const QString& secret : {param(url, "state"), QStringLiteral("hashed-nonce")})
            QVERIFY2(!opened.first().toString().contains(secret),
                     qPrintable(opened.first().toString()));

        // Once the flow ends, the page goes.
        QVERIFY(QFile::exists(opened.first().toLocalFile()));
        QCOMPARE(deliver(provider.callbackUrl(), "POST",
                         QUrlQuery("id_token=t&state=" + param(url, "state")))
                     .status,
                 200);
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }));
        QVERIFY(!QFile::exists(opened.first().toLocalFile()));
    }

    void refusesThePageOutsideAPrivateFolder()
    {
        QFile::setPermissions(pageFolder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther);
        BrowserAppleIdentityProvider provider(options());
        auto outcome = run(provider, QStringLiteral("h"));
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }));
        QVERIFY(outcome->error);
        QVERIFY(opened.isEmpty());
        QVERIFY(QDir(pageFolder->path()).isEmpty());
    }

    void callbacks_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("fields"); // Apple's answer, state added by the test
        QTest::addColumn<QString>("token");  // empty: no token
        QTest::addColumn<int>("errorKind");  // -1: no error
        QTest::newRow("form post with the token") << "POST"
                                                  << "code=c1&id_token=tok.en.1"
                                                  << "tok.en.1" << -1;
        QTest::newRow("query with the token") << "GET"
                                              << "id_token=tok.en.2"
                                              << "tok.en.2" << -1;
        QTest::newRow("user cancelled") << "POST"
                                        << "error=user_cancelled_authorize"
                                        << "" << int(Error::Kind::Cancelled);
        QTest::newRow("other error") << "GET"
                                     << "error=invalid_request"
                                     << "" << int(Error::Kind::Auth);
        QTest::newRow("answer without a token") << "POST"
                                                << "code=c1"
                                                << "" << int(Error::Kind::Auth);
    }
    void callbacks()
    {
        QFETCH(QString, method);
        QFETCH(QString, fields);
        QFETCH(QString, token);
        QFETCH(int, errorKind);
        BrowserAppleIdentityProvider provider(options());
        auto outcome = run(provider, QStringLiteral("h"));
        const QUrl callback = provider.callbackUrl();
        const QString state = param(forwarded.first(), "state");

        // Somebody else's answer (another state, or none) is turned away, and the flow waits on.
        for (const QString& other : {QStringLiteral("state=0000"), QString()}) {
            QUrlQuery stray(fields + (other.isEmpty() ? QString() : QLatin1Char('&') + other));
            QCOMPARE(deliver(callback, method, stray).status, 400);
        }
        QTest::qWait(20);
        QVERIFY(!outcome->done);
        QCOMPARE(broughtToFront, 0);

        const Answer answer = deliver(callback, method, QUrlQuery(fields + "&state=" + state));
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.contains("You can return to Zered"));
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }));
        QCOMPARE(broughtToFront, 1);
        QCOMPARE(outcome->token.value_or(QString()), token);
        QCOMPARE(outcome->error ? int(outcome->error->kind()) : -1, errorKind);
        // One answer per flow: a repeat is turned away (or finds the port closed).
        QVERIFY(deliver(callback, method, QUrlQuery(fields + "&state=" + state)).status != 200);
        QCOMPARE(broughtToFront, 1);
    }

    // Any local process can reach the listener: what is not a small request to the callback is
    // answered at once, before a body it announces is read, and the flow waits on.
    void refusesHostileRequestsUnread_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        QTest::newRow("huge form post")
            << QByteArray("POST /callback HTTP/1.1\r\nHost: x\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 1000000000\r\n\r\n")
            << 413;
        QTest::newRow("chunked post")
            << QByteArray("POST /callback HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 411;
        QTest::newRow("endless head") << "GET /callback?state=" + QByteArray(64 * 1024, 'a') << 431;
        QTest::newRow("other method")
            << QByteArray("PUT /callback HTTP/1.1\r\nContent-Length: 5\r\n\r\n") << 405;
        QTest::newRow("other path") << QByteArray("GET /other HTTP/1.1\r\n\r\n") << 404;
        QTest::newRow("smuggled line")
            << QByteArray("GET /callback HTTP/1.1\r\nA: b\nC: d\r\n\r\n") << 400;
    }
    void refusesHostileRequestsUnread()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        BrowserAppleIdentityProvider provider(options());
        auto outcome = run(provider, QStringLiteral("h"));
        auto peer = connectTo(provider.callbackUrl());
        peer->write(head);
        QCOMPARE(statusOf(*peer), status);
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        // Whatever else the peer sends is not read.
        peer = connectTo(provider.callbackUrl());
        peer->write("POST /callback HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n");
        QCOMPARE(statusOf(*peer), 413);
        peer->write(QByteArray(4 * 1024 * 1024, 'x'));
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QVERIFY2(provider.bytesRead() <= 2 * 16 * 1024,
                 qPrintable(QString::number(provider.bytesRead())));
        QVERIFY(!outcome->done);
        QCOMPARE(deliver(provider.callbackUrl(), "POST",
                         QUrlQuery("id_token=t&state=" + param(forwarded.first(), "state")))
                     .status,
                 200);
    }

    // Every place holds a whole head whose body is still to come: a newcomer is refused.
    void refusesConnectionsPastTheCap()
    {
        BrowserAppleIdentityProvider::Options o = options();
        o.maxConnections = 3;
        BrowserAppleIdentityProvider provider(o);
        auto outcome = run(provider, QStringLiteral("h"));
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 3; ++i) {
            idle.push_back(connectTo(provider.callbackUrl()));
            idle.back()->write("POST /callback HTTP/1.1\r\nContent-Length: 100\r\n\r\nstate=");
            QVERIFY(idle.back()->waitForBytesWritten(5000));
        }
        QTest::qWait(50); // the listener has read the heads
        auto extra = connectTo(provider.callbackUrl());
        QCOMPARE(statusOf(*extra), 503);
        QTRY_COMPARE(extra->state(), QAbstractSocket::UnconnectedState);
        for (const auto& peer : idle)
            QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);

        // A place set free is taken again.
        idle.pop_back();
        const QUrlQuery answer("id_token=t&state=" + param(forwarded.first(), "state"));
        // The listener may hear of the new peer before it hears that the old one left.
        int status = 503;
        for (int tries = 0; status == 503 && tries < 100; ++tries)
            status = deliver(provider.callbackUrl(), "POST", answer).status;
        QCOMPARE(status, 200);
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }));
        QCOMPARE(outcome->token.value_or(QString()), QString("t"));
    }

    void aNewcomerTakesThePlaceOfAHalfSentHead_data()
    {
        QTest::addColumn<QByteArrayList>("held"); // what each peer at the cap sent, oldest first
        QTest::addColumn<int>("closed");          // the one whose place the browser takes
        const QByteArray body = "POST /callback HTTP/1.1\r\nContent-Length: 100\r\n\r\nstate=";
        QTest::newRow("connected, nothing sent") << QByteArrayList{"", "", ""} << 0;
        QTest::newRow("half-sent heads")
            << QByteArrayList{"GET /callback?st", "GET /", "POST /callback HTTP/1.1\r\n"} << 0;
        QTest::newRow("whole heads but one")
            << QByteArrayList{body, "GET /callback?state=", body} << 1;
    }

    // Peers that connect and hold their place keep no browser out: a browser sends its whole
    // request at once, and at the cap takes the place of the oldest peer without a whole head.
    void aNewcomerTakesThePlaceOfAHalfSentHead()
    {
        QFETCH(QByteArrayList, held);
        QFETCH(int, closed);
        BrowserAppleIdentityProvider::Options o = options();
        o.maxConnections = int(held.size());
        BrowserAppleIdentityProvider provider(o);
        auto outcome = run(provider, QStringLiteral("h"));
        std::vector<std::unique_ptr<QTcpSocket>> peers;
        for (const QByteArray& sent : held) {
            peers.push_back(connectTo(provider.callbackUrl()));
            peers.back()->write(sent);
            QVERIFY(peers.back()->waitForBytesWritten(5000) || sent.isEmpty());
            QTest::qWait(20); // in this order
        }

        const QUrlQuery answer("id_token=t&state=" + param(forwarded.first(), "state"));
        QCOMPARE(deliver(provider.callbackUrl(), "POST", answer).status, 200);
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }));
        QCOMPARE(outcome->token.value_or(QString()), QString("t"));
        QTRY_COMPARE(peers[size_t(closed)]->state(), QAbstractSocket::UnconnectedState);
        for (int i = 0; i < int(peers.size()); ++i) {
            if (i != closed)
                QCOMPARE(peers[size_t(i)]->state(), QAbstractSocket::ConnectedState);
        }
    }

    void dropsConnectionsThatSendNoRequestInTime_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("half a head") << QByteArray("POST /callback HTTP/1.1\r\nContent-Len");
        QTest::newRow("half a body")
            << QByteArray("POST /callback HTTP/1.1\r\nContent-Length: 100\r\n\r\nstate=");
    }
    void dropsConnectionsThatSendNoRequestInTime()
    {
        QFETCH(QByteArray, sent);
        BrowserAppleIdentityProvider::Options o = options();
        o.requestTimeout = 100ms;
        o.maxConnections = 1;
        BrowserAppleIdentityProvider provider(o);
        auto outcome = run(provider, QStringLiteral("h"));
        auto peer = connectTo(provider.callbackUrl());
        peer->write(sent);
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 10000);
        QVERIFY(!outcome->done);
        // Its place is free again.
        auto next = connectTo(provider.callbackUrl());
        next->write("GET /callback?id_token=t&state=" +
                    param(forwarded.first(), "state").toLatin1() + " HTTP/1.1\r\n\r\n");
        QCOMPARE(statusOf(*next), 200);
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }));
    }

    void closedTabTimesOutAsCancel()
    {
        BrowserAppleIdentityProvider provider(options(150ms));
        auto outcome = run(provider, QStringLiteral("h"));
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 3000));
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->kind(), Error::Kind::Cancelled);
        QCOMPARE(broughtToFront, 0);
    }

    // The user gives up on the browser: the flow ends at once as a cancel, its page goes, and
    // the browser's answer afterwards reaches nobody.
    void cancelEndsTheFlowAtOnce()
    {
        BrowserAppleIdentityProvider provider(options());
        provider.cancel(); // none runs: nothing happens
        auto outcome = run(provider, QStringLiteral("h"));
        const QUrl callback = provider.callbackUrl();
        const QString state = param(forwarded.first(), "state");
        provider.cancel();
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 1000));
        QCOMPARE(outcome->error->kind(), Error::Kind::Cancelled);
        QVERIFY(provider.callbackUrl().isEmpty());
        QVERIFY(!QFile::exists(opened.first().toLocalFile()));
        QCOMPARE(deliver(callback, "POST", QUrlQuery("id_token=late&state=" + state)).status, 0);
        QVERIFY(!outcome->token);
        QCOMPARE(broughtToFront, 0);
    }

    void secondFlowEndsTheFirstAsCancel()
    {
        BrowserAppleIdentityProvider provider(options());
        auto first = run(provider, QStringLiteral("h1"));
        auto second = run(provider, QStringLiteral("h2"));
        QVERIFY(QTest::qWaitFor([&] { return first->done; }));
        QCOMPARE(first->error->kind(), Error::Kind::Cancelled);
        QVERIFY(!second->done);
        QCOMPARE(deliver(provider.callbackUrl(), "POST",
                         QUrlQuery("id_token=t2&state=" + param(forwarded.last(), "state")))
                     .status,
                 200);
        QVERIFY(QTest::qWaitFor([&] { return second->done; }));
        QCOMPARE(second->token.value_or(QString()), QString("t2"));
    }

    void refusesToStart_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("authorizeUrl");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("random");
        QTest::addColumn<QString>("mentioned");
        QTest::newRow("no client id")
            << ""
            << "https://appleid.example/auth" << true << true << "ZERED_APPLE_CLIENT_ID";
        QTest::newRow("no authorize URL") << "id"
                                          << "" << true << true << "ZERED_APPLE_AUTHORIZE_URL";
        QTest::newRow("no browser") << "id"
                                    << "https://appleid.example/auth" << false << true << "browser";
        QTest::newRow("no random state")
            << "id"
            << "https://appleid.example/auth" << true << false << "random";
    }
    void refusesToStart()
    {
        QFETCH(QString, clientId);
        QFETCH(QString, authorizeUrl);
        QFETCH(bool, opens);
        QFETCH(bool, random);
        QFETCH(QString, mentioned);
        BrowserAppleIdentityProvider::Options o = options();
        o.clientId = clientId;
        o.authorizeUrl = QUrl(authorizeUrl);
        if (!opens)
            o.openUrl = [](const QUrl&) { return false; };
        if (!random)
            o.random = [](qsizetype) { return std::nullopt; };
        BrowserAppleIdentityProvider provider(o);
        auto outcome = run(provider, QStringLiteral("h"));
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }));
        QVERIFY(outcome->error);
        QVERIFY(outcome->error->kind() != Error::Kind::Cancelled);
        QVERIFY2(outcome->error->description().contains(mentioned),
                 qPrintable(outcome->error->description()));
        QVERIFY(provider.callbackUrl().isEmpty());
    }
};

QTEST_MAIN(BrowserAppleIdentityProviderTest)
#include "BrowserAppleIdentityProviderTest.moc"
