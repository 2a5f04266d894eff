// What a hostile client on this machine, holding at most the anonymous key, can send: nothing
// crashes the gateway, no body is read past its limit, no socket holds more than its share, no
// account opens to someone else's identity token, and no upload writes headers of its own.

#include "GatewayClient.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QWebSocket>

using namespace zered::testsupport;

namespace {
constexpr char kPassword[] = "correct horse";
}

class HostileClientTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void nothingCrashesTheGateway_data();
    void nothingCrashesTheGateway();
    void bodiesAreRefusedBeforeTheyAreRead_data();
    void bodiesAreRefusedBeforeTheyAreRead();
    void realtimeSocketsAreCapped_data();
    void realtimeSocketsAreCapped();
    void identityPageAuthenticates_data();
    void identityPageAuthenticates();
    void anAddressIsBoundOnlyByItsMail();
    void claimsByOthersBindNothing_data();
    void claimsByOthersBindNothing();
    void thePageTellsNoIdentityApart_data();
    void thePageTellsNoIdentityApart();
    void anIdentityTokenNeverOpensAnotherAccount();
    void passwordsPastBcryptsLimitAreRefused_data();
    void passwordsPastBcryptsLimitAreRefused();
    void failedSignInsAreLimitedPerEmail();
    void uploadsCannotWriteHeaders_data();
    void uploadsCannotWriteHeaders();

private:
    QUrl base() const { return QUrl(client_->env().supabaseUrl()); }
    QByteArray key() const { return client_->env().anonKey().toUtf8(); }
    HttpResult post(const QString& path, const QJsonObject& body)
    {
        return client_->send("POST", client_->env().supabaseUrl() + path,
                             GatewayClient::json(body));
    }
    // The issuer's page as a browser submits it; the id token of its redirect, or the status.
    std::pair<int, QString> identity(const QString& email, const QString& password)
    {
        QUrlQuery state;
        state.addQueryItem("state", "s");
        const HttpResult r = client_->identityForm(email, password, state);
        return {
            r.status,
            QUrlQuery(QUrl(QString::fromUtf8(r.header("location")))).queryItemValue("id_token")};
    }
    QString identityLink(const QString& email)
    {
        return client_->mailedLink(email, QStringLiteral("/identity/confirm?token="));
    }

    std::optional<GatewayClient> client_;
};

void HostileClientTest::initTestCase()
{
    auto env = LocalBackendEnv::load();
    if (!env)
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
    client_.emplace(*env);
}

void HostileClientTest::nothingCrashesTheGateway_data()
{
    QTest::addColumn<QByteArray>("request"); // __KEY__ stands for the anonymous key
    QTest::addColumn<int>("status");
    auto embedding = [](const QByteArray& text) {
        const QByteArray body = "{\"text\":\"" + text + "\"}";
        return "POST /functions/v1/generate-embedding HTTP/1.1\r\nHost: x\r\napikey: __KEY__\r\n"
               "Content-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // About half of all words used to give a negative index: these are some of them.
    QTest::newRow("embedding of a short word") << embedding("hi") << 200;
    QTest::newRow("embedding of many words")
        << embedding("the quick brown fox jumps over the lazy dog while seven wizards quietly hex "
                     "a jolly bunch of zebras and hi again")
        << 200;
    QTest::newRow("garbage request line") << QByteArray("\x01\x02 GARBAGE\r\n\r\n", 14) << 400;
    QTest::newRow("header without a colon")
        << QByteArray("GET /health HTTP/1.1\r\nNoColon\r\n\r\n") << 400;
    QTest::newRow("bare line feeds") << QByteArray("GET /health HTTP/1.1\nHost: x\n\n") << 400;
    QTest::newRow("folded header")
        << QByteArray("GET /health HTTP/1.1\r\nX-A: a\r\n b\r\n\r\n") << 400;
    QTest::newRow("two lengths") << QByteArray("POST /health HTTP/1.1\r\nContent-Length: 1\r\n"
                                               "Content-Length: 2\r\n\r\nab")
                                 << 400;
    QTest::newRow("length and chunks")
        << QByteArray("POST /health HTTP/1.1\r\nContent-Length: 3\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << 400;
    QTest::newRow("negative length")
        << QByteArray("POST /health HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << 400;
    QTest::newRow("chunk size of garbage")
        << QByteArray("POST /functions/v1/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
        << 400;
    QTest::newRow("other transfer coding")
        << QByteArray("POST /functions/v1/x HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n") << 501;
    QTest::newRow("HTTP/2 preface") << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << 400;
    QTest::newRow("HTTP/1.2") << QByteArray("GET /health HTTP/1.2\r\n\r\n") << 505;
    QTest::newRow("path with a line feed")
        << QByteArray("GET /rest/v1/vault_documents%0a%0d HTTP/1.1\r\napikey: __KEY__\r\n\r\n")
        << 404;
    QTest::newRow("body nested past any reader")
        << QByteArray("POST /rest/v1/vault_folders HTTP/1.1\r\napikey: __KEY__\r\nContent-Length: "
                      "200000\r\n\r\n") +
               QByteArray(100000, '[') + QByteArray(100000, ']')
        << 400;
}

void HostileClientTest::nothingCrashesTheGateway()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    request.replace("__KEY__", key());
    const RawReply reply = rawExchange(base(), request);
    QVERIFY2(reply.status == status, reply.head.constData());
    QCOMPARE(client_->send("GET", client_->env().supabaseUrl() + "/health").status, 200);
}

void HostileClientTest::bodiesAreRefusedBeforeTheyAreRead_data()
{
    QTest::addColumn<QByteArray>("request"); // never more than the head and a few bytes
    QTest::addColumn<int>("status");
    QTest::newRow("a gigabyte announced, no key")
        << QByteArray(
               "POST /rest/v1/vault_documents HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n{")
        << 413;
    QTest::newRow("an upload past the object limit")
        << QByteArray("POST /storage/v1/object/vault-files/a/b.pdf HTTP/1.1\r\nContent-Length: "
                      "60000000\r\n\r\n")
        << 413;
    QTest::newRow("a webhook body past its limit")
        << QByteArray("POST /webhook/x HTTP/1.1\r\nContent-Length: 30000000\r\nExpect: "
                      "100-continue\r\n\r\n")
        << 413;
    QTest::newRow("one chunk past the limit")
        << QByteArray("POST /rest/v1/vault_documents HTTP/1.1\r\nTransfer-Encoding: "
                      "chunked\r\n\r\nA00001\r\nxyz")
        << 413;
    QTest::newRow("a head past its limit")
        << "GET /health HTTP/1.1\r\nX-Filler: " + QByteArray(20000, 'a') + "\r\n\r\n"
        << 431;
    QTest::newRow("chunks within the limit are read and answered")
        << QByteArray("POST /functions/v1/generate-embedding HTTP/1.1\r\napikey: "
                      "__KEY__\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "8\r\n{\"text\":\r\n9\r\n\"a word\"}\r\n0\r\n\r\n")
        << 200;
}

void HostileClientTest::bodiesAreRefusedBeforeTheyAreRead()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    request.replace("__KEY__", key());
    const RawReply reply = rawExchange(base(), request);
    QVERIFY2(reply.status == status, reply.head.constData());
    if (status >= 400)
        QVERIFY(reply.head.toLower().contains("connection: close"));
}

void HostileClientTest::realtimeSocketsAreCapped_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bindings");    // per channel
    QTest::addColumn<int>("frameBytes");  // padding of the last join
    QTest::addColumn<QString>("outcome"); // of the last join: "ok", "error" or "closed"
    QTest::newRow("a hundred channels") << 100 << 1 << 0 << "ok";
    QTest::newRow("one channel too many") << 101 << 1 << 0 << "error";
    QTest::newRow("twenty listeners") << 1 << 20 << 0 << "ok";
    QTest::newRow("one listener too many") << 1 << 21 << 0 << "error";
    QTest::newRow("a frame past a mebibyte") << 1 << 1 << 2 * 1024 * 1024 << "closed";
}

void HostileClientTest::realtimeSocketsAreCapped()
{
    QFETCH(int, channels);
    QFETCH(int, bindings);
    QFETCH(int, frameBytes);
    QFETCH(QString, outcome);
    QString ws = client_->env().supabaseUrl();
    ws.replace(QLatin1String("http://"), QLatin1String("ws://"));
    QWebSocket socket;
    QList<QJsonObject> replies;
    connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        if (m.value("event").toString() == QLatin1String("phx_reply"))
            replies.append(m);
    });
    // One frame for the whole message, as a hostile client would send it.
    socket.setOutgoingFrameSize(quint64(frameBytes) + 64 * 1024);
    QSignalSpy connected(&socket, &QWebSocket::connected);
    QSignalSpy closed(&socket, &QWebSocket::disconnected);
    socket.open(
        QUrl(ws + "/realtime/v1/websocket?apikey=" + client_->env().anonKey() + "&vsn=1.0.0"));
    QVERIFY(connected.wait(5000));
    QJsonArray changes;
    for (int b = 0; b < bindings; ++b)
        changes.append(QJsonObject{
            {"event", "INSERT"}, {"schema", "public"}, {"table", "permission_requests"}});
    for (int c = 0; c < channels; ++c) {
        QJsonObject payload{{"config", QJsonObject{{"postgres_changes", changes}}}};
        if (c == channels - 1 && frameBytes > 0)
            payload.insert("padding", QString(frameBytes, QLatin1Char('x')));
        socket.sendTextMessage(
            QString::fromUtf8(GatewayClient::json({{"topic", QStringLiteral("realtime:t%1").arg(c)},
                                                   {"event", "phx_join"},
                                                   {"payload", payload},
                                                   {"ref", QString::number(c)}})));
    }
    if (outcome == QLatin1String("closed")) {
        QVERIFY(closed.wait(5000));
        QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), channels, 10000);
        QCOMPARE(replies.last().value("payload").toObject().value("status").toString(), outcome);
    }
    QCOMPARE(client_->send("GET", client_->env().supabaseUrl() + "/health").status, 200);
}

void HostileClientTest::identityPageAuthenticates_data()
{
    QTest::addColumn<QString>("setPassword"); // bound through its mail before; empty: none
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::newRow("first use mails a link") << ""
                                            << "first pass" << 200;
    QTest::newRow("the right password") << "first pass"
                                        << "first pass" << 302;
    QTest::newRow("a wrong password") << "first pass"
                                      << "guessed" << 200;
    QTest::newRow("no password") << "first pass"
                                 << "" << 400;
    QTest::newRow("a first password too short") << ""
                                                << "12345" << 400;
    QTest::newRow("a password past 72 bytes") << "" << QString(73, QLatin1Char('p')) << 400;
}

void HostileClientTest::identityPageAuthenticates()
{
    QFETCH(QString, setPassword);
    QFETCH(QString, password);
    QFETCH(int, status);
    const QString email = GatewayClient::uniqueEmail("issuer");
    if (!setPassword.isEmpty())
        QVERIFY(client_->confirmIdentity(email, setPassword));
    const auto [got, token] = identity(email, password);
    QCOMPARE(got, status);
    QCOMPARE(token.isEmpty(), status != 302);
}

void HostileClientTest::anAddressIsBoundOnlyByItsMail()
{
    // Someone who cannot read the address's mail claims it, twice: nothing is signed.
    const QString email = GatewayClient::uniqueEmail("claimed");
    QCOMPARE(identity(email, "attacker's pass"), std::make_pair(200, QString()));
    const QString attackers = identityLink(email);
    QVERIFY(!attackers.isEmpty());
    QCOMPARE(identity(email, "attacker's pass"), std::make_pair(200, QString()));
    // Nor is an account made for the address: its owner signs up as usual.
    const HttpResult up = post("/auth/v1/signup", {{"email", email}, {"password", kPassword}});
    QCOMPARE(up.status, 200);

    // The owner claims it too and follows her own link: her password is bound, the other claims go.
    QCOMPARE(identity(email, "owner's pass").first, 200);
    const QString owners = identityLink(email);
    QVERIFY(!owners.isEmpty() && owners != attackers);
    const HttpResult confirmed = client_->followIdentityLink(owners, "owner's pass");
    QCOMPARE(confirmed.status, 200);
    QVERIFY(confirmed.body.contains("Address confirmed"));
    QCOMPARE(client_->followIdentityLink(attackers, "attacker's pass").status, 403);
    QCOMPARE(client_->send("GET", owners, {}, {}, false).status, 403); // spent
    QCOMPARE(identity(email, "attacker's pass"), std::make_pair(200, QString()));
    const auto [status, token] = identity(email, "owner's pass");
    QCOMPARE(status, 302);
    QVERIFY(!token.isEmpty());
}

void HostileClientTest::claimsByOthersBindNothing_data()
{
    QTest::addColumn<int>("claims");           // by someone who cannot read the address's mail
    QTest::addColumn<bool>("ownerFollowsOne"); // the owner follows the newest of their links
    QTest::newRow("one claim, its link followed by the owner") << 1 << true;
    QTest::newRow("as many claims as one password may make") << 5 << false;
    QTest::newRow("as many claims, one link followed by the owner") << 5 << true;
}

// Another's claims neither bind the address nor keep its owner from claiming it: following
// their link with her own password binds nothing, and her own claim is mailed as usual.
void HostileClientTest::claimsByOthersBindNothing()
{
    QFETCH(int, claims);
    QFETCH(bool, ownerFollowsOne);
    const QString email = GatewayClient::uniqueEmail("contested");
    for (int i = 0; i < claims; ++i)
        QCOMPARE(identity(email, "attacker's pass"), std::make_pair(200, QString()));
    if (ownerFollowsOne) {
        const HttpResult followed =
            client_->followIdentityLink(identityLink(email), "owner's pass");
        QCOMPARE(followed.status, 401);
        QVERIFY(!followed.body.contains("Address confirmed"));
        QVERIFY(!followed.body.contains("Follow one of them"));
        QVERIFY(identity(email, "attacker's pass").second.isEmpty());
    }

    const HttpResult claimed = client_->identityForm(email, "owner's pass");
    QCOMPARE(claimed.status, 200);
    QVERIFY(!claimed.body.contains("Follow one of them"));
    QCOMPARE(client_->followIdentityLink(identityLink(email), "owner's pass").status, 200);
    const auto [status, token] = identity(email, "owner's pass");
    QCOMPARE(status, 302);
    QVERIFY(!token.isEmpty());
    QVERIFY(identity(email, "attacker's pass").second.isEmpty());
}

void HostileClientTest::thePageTellsNoIdentityApart_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("tries"); // the last answer is compared
    QTest::newRow("a password tried once") << "guessed" << 1;
    QTest::newRow("a password tried past its limit") << "guessed" << 6;
    QTest::newRow("a short password") << "12345" << 1;
}

// A password that opens nothing is answered alike for an identity and for another address.
void HostileClientTest::thePageTellsNoIdentityApart()
{
    QFETCH(QString, password);
    QFETCH(int, tries);
    const QString known = GatewayClient::uniqueEmail("known");
    const QString unknown = GatewayClient::uniqueEmail("unknown");
    QVERIFY(client_->confirmIdentity(known, "first pass"));
    const auto answer = [&](const QString& email) {
        HttpResult r;
        for (int i = 0; i < tries; ++i)
            r = client_->identityForm(email, password);
        static const QRegularExpression seconds(QStringLiteral("\\d+ seconds"));
        return std::make_pair(
            r.status,
            QString::fromUtf8(r.body).replace(email, "ADDRESS").replace(seconds, "N seconds"));
    };
    QCOMPARE(answer(known), answer(unknown));
}

void HostileClientTest::anIdentityTokenNeverOpensAnotherAccount()
{
    // The victim has a password account with a document; the attacker, holding only the
    // anonymous key, gets the issuer to sign a token carrying the victim's address.
    const TestUser victim = client_->signUp("victim");
    QCOMPARE(client_
                 ->rest("POST", "vault_documents", &victim,
                        GatewayClient::json({{"user_id", victim.id}, {"title", "private"}}))
                 .status,
             201);
    // (The attacker here reads the victim's mail too: the grant must hold even then.)
    QVERIFY(client_->confirmIdentity(victim.email, "attacker's own password"));
    const auto [status, token] = identity(victim.email, "attacker's own password");
    QCOMPARE(status, 302);
    const HttpResult grant =
        post("/auth/v1/token?grant_type=id_token", {{"provider", "apple"}, {"id_token", token}});
    QCOMPARE(grant.status, 422);
    QCOMPARE(grant.object().value("code").toString(), QStringLiteral("email_exists"));
    QVERIFY(!grant.body.contains("access_token"));
    // The victim's account is as it was: one identity, her password still opens it.
    const HttpResult in = post("/auth/v1/token?grant_type=password",
                               {{"email", victim.email}, {"password", kPassword}});
    QCOMPARE(in.status, 200);
    QCOMPARE(in.object().value("user").toObject().value("identities").toArray().size(), 1);
}

void HostileClientTest::passwordsPastBcryptsLimitAreRefused_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::newRow("72 bytes") << QString(72, QLatin1Char('p')) << 200;
    QTest::newRow("73 bytes") << QString(73, QLatin1Char('p')) << 400;
    QTest::newRow("37 two-byte letters") << QString(37, QChar(0xe9)) << 400;
    QTest::newRow("a NUL inside") << QStringLiteral("before") + QChar(0) + QStringLiteral("after")
                                  << 400;
}

void HostileClientTest::passwordsPastBcryptsLimitAreRefused()
{
    QFETCH(QString, password);
    QFETCH(int, status);
    const QString email = GatewayClient::uniqueEmail("long");
    const HttpResult up = post("/auth/v1/signup", {{"email", email}, {"password", password}});
    QCOMPARE(up.status, status);
    if (status != 200) {
        QCOMPARE(up.object().value("code").toString(), QStringLiteral("validation_failed"));
        QVERIFY(!up.object().value("msg").toString().isEmpty());
        return;
    }
    // The same password with one byte more neither signs in nor becomes the new password.
    const QString longer = password + QLatin1Char('x');
    QCOMPARE(
        post("/auth/v1/token?grant_type=password", {{"email", email}, {"password", longer}}).status,
        400);
    QCOMPARE(client_
                 ->send("PUT", client_->env().supabaseUrl() + "/auth/v1/user",
                        GatewayClient::json({{"password", longer}}),
                        {{"Authorization",
                          "Bearer " + up.object().value("access_token").toString().toUtf8()}})
                 .status,
             400);
}

void HostileClientTest::failedSignInsAreLimitedPerEmail()
{
    const TestUser user = client_->signUp("limited");
    for (int i = 0; i < 10; ++i)
        QCOMPARE(post("/auth/v1/token?grant_type=password",
                      {{"email", user.email}, {"password", "wrong"}})
                     .status,
                 400);
    // Past the limit even the right password waits: the guesser learns nothing more.
    const HttpResult limited = post("/auth/v1/token?grant_type=password",
                                    {{"email", user.email}, {"password", kPassword}});
    QCOMPARE(limited.status, 429);
    QCOMPARE(limited.object().value("code").toString(), QStringLiteral("over_request_rate_limit"));
    QVERIFY(limited.header("retry-after").toInt() > 0);
    // Another address of the same client is not held back.
    const TestUser other = client_->signUp("unlimited");
    QCOMPARE(post("/auth/v1/token?grant_type=password",
                  {{"email", other.email}, {"password", kPassword}})
                 .status,
             200);
}

void HostileClientTest::uploadsCannotWriteHeaders_data()
{
    QTest::addColumn<QByteArray>("cacheControl"); // the multipart field
    QTest::addColumn<QByteArray>("partType");     // the file part's Content-Type
    QTest::addColumn<int>("status");
    QTest::newRow("a page, as typed") << QByteArray("max-age=60") << QByteArray("text/html") << 200;
    QTest::newRow("cacheControl with a header of its own")
        << QByteArray("max-age=60\r\nSet-Cookie: session=stolen") << QByteArray("text/html") << 400;
    QTest::newRow("content type with a carriage return")
        << QByteArray("max-age=60") << QByteArray("text/html\rSet-Cookie: session=stolen") << 400;
}

void HostileClientTest::uploadsCannotWriteHeaders()
{
    QFETCH(QByteArray, cacheControl);
    QFETCH(QByteArray, partType);
    QFETCH(int, status);
    const TestUser user = client_->signUp("uploader");
    const QString path = user.id + "/" + GatewayClient::newId() + ".html";
    const QByteArray boundary = "b0undary";
    const QByteArray body =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n" +
        cacheControl + "\r\n--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"\"; filename=\"page.html\"\r\nContent-Type: " +
        partType + "\r\n\r\n<script>alert(document.cookie)</script>\r\n--" + boundary + "--\r\n";
    const QString url = client_->env().supabaseUrl() + "/storage/v1/object/vault-files/" + path;
    const HttpResult upload =
        client_->send("POST", url, body,
                      {{"Authorization", "Bearer " + user.accessToken.toUtf8()},
                       {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    QCOMPARE(upload.status, status);
    if (status != 200)
        return;
    for (const QString& from :
         {url, client_->env().supabaseUrl() + "/storage/v1/object/public/vault-files/" + path}) {
        const HttpResult download = client_->send(
            "GET", from, {}, {{"Authorization", "Bearer " + user.accessToken.toUtf8()}});
        QCOMPARE(download.status, 200);
        QCOMPARE(download.header("x-content-type-options"), QByteArray("nosniff"));
        QVERIFY(download.header("content-security-policy").contains("sandbox"));
        QVERIFY(download.header("set-cookie").isEmpty());
    }
}

QTEST_GUILESS_MAIN(HostileClientTest)
#include "HostileClientTest.moc"
