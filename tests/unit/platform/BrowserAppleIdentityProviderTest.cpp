#include "model/Error.h"
#include "platform/apple/BrowserAppleIdentityProvider.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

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
QCoro::Task<void> drive(AppleIdentityProvider& provider, QString hashedNonce, std::shared_ptr<Outcome> out)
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
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return answer;
}
} // namespace

class BrowserAppleIdentityProviderTest : public QObject
{
    Q_OBJECT

private:
    QList<QUrl> opened;
    int broughtToFront = 0;

    BrowserAppleIdentityProvider::Options options(std::chrono::milliseconds timeout = 5min)
    {
        BrowserAppleIdentityProvider::Options o;
        o.clientId = QStringLiteral("com.example.zered");
        o.authorizeUrl = QUrl(QStringLiteral("https://appleid.example/auth/authorize"));
        o.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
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
        broughtToFront = 0;
    }

    void authorizationRequest()
    {
        BrowserAppleIdentityProvider provider(options());
        auto outcome = run(provider, QStringLiteral("hashed-nonce"));
        QCOMPARE(opened.size(), 1);
        const QUrl url = opened.first();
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
    }

    void callbacks_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("fields");    // Apple's answer, state added by the test
        QTest::addColumn<QString>("token");     // empty: no token
        QTest::addColumn<int>("errorKind");     // -1: no error
        QTest::newRow("form post with the token") << "POST" << "code=c1&id_token=tok.en.1" << "tok.en.1" << -1;
        QTest::newRow("query with the token") << "GET" << "id_token=tok.en.2" << "tok.en.2" << -1;
        QTest::newRow("user cancelled") << "POST" << "error=user_cancelled_authorize" << ""
                                        << int(Error::Kind::Cancelled);
        QTest::newRow("other error") << "GET" << "error=invalid_request" << "" << int(Error::Kind::Auth);
        QTest::newRow("answer without a token") << "POST" << "code=c1" << "" << int(Error::Kind::Auth);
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
        const QString state = param(opened.first(), "state");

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

    void closedTabTimesOutAsCancel()
    {
        BrowserAppleIdentityProvider provider(options(150ms));
        auto outcome = run(provider, QStringLiteral("h"));
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 3000));
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->kind(), Error::Kind::Cancelled);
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
                         QUrlQuery("id_token=t2&state=" + param(opened.last(), "state"))).status, 200);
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
        QTest::newRow("no client id") << "" << "https://appleid.example/auth" << true << true << "ZERED_APPLE_CLIENT_ID";
        QTest::newRow("no authorize URL") << "id" << "" << true << true << "ZERED_APPLE_AUTHORIZE_URL";
        QTest::newRow("no browser") << "id" << "https://appleid.example/auth" << false << true << "browser";
        QTest::newRow("no random state") << "id" << "https://appleid.example/auth" << true << false << "random";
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
        QVERIFY2(outcome->error->description().contains(mentioned), qPrintable(outcome->error->description()));
        QVERIFY(provider.callbackUrl().isEmpty());
    }
};

QTEST_MAIN(BrowserAppleIdentityProviderTest)
#include "BrowserAppleIdentityProviderTest.moc"
