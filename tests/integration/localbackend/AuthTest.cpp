// Sessions: sign-up and password grants, refresh-token rotation, the id-token grant of the local
// identity issuer with its nonce check, sign-out scopes and password recovery.

#include "GatewayClient.h"

#include <QCryptographicHash>
#include <QUrlQuery>

using namespace zered::testsupport;

namespace {
constexpr char kPassword[] = "correct horse";

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

class AuthTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void signUpAndPasswordGrant();
    void signUpRejects_data();
    void signUpRejects();
    void refreshTokensRotateAndReuseEndsTheSession();
    void idTokenGrantChecksTheNonceHash_data();
    void idTokenGrantChecksTheNonceHash();
    void identityPageCancel_data();
    void identityPageCancel();
    void signOutScopes();
    void recoveryMailSignsIn();

private:
    HttpResult post(const QString& path, const QJsonObject& body, const QByteArray& bearer = {})
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!bearer.isEmpty())
            headers.append({"Authorization", "Bearer " + bearer});
        return client_->send("POST", client_->env().supabaseUrl() + path, GatewayClient::json(body),
                             headers);
    }
    HttpResult currentUser(const QString& token)
    {
        return client_->send("GET", client_->env().supabaseUrl() + "/auth/v1/user", {},
                             {{"Authorization", "Bearer " + token.toUtf8()}});
    }
    // What the browser does on the issuer's page: submit an e-mail and its password (bound
    // through the address's mail at the first use), follow the redirect.
    QString identityToken(const QString& email, const QString& hashedNonce)
    {
        if (client_->mailedLink(email, QStringLiteral("/identity/confirm?token=")).isEmpty() &&
            !client_->confirmIdentity(email, kPassword))
            return {};
        QUrlQuery form;
        form.addQueryItem("client_id", "local.zered.test");
        form.addQueryItem("state", "s1");
        form.addQueryItem("nonce", hashedNonce);
        const HttpResult r = client_->identityForm(email, kPassword, form);
        if (r.status != 302)
            return {};
        const QUrlQuery back(QUrl(QString::fromUtf8(r.header("location"))));
        return back.queryItemValue("state") == QLatin1String("s1") ? back.queryItemValue("id_token")
                                                                   : QString();
    }

    std::optional<GatewayClient> client_;
};

void AuthTest::initTestCase()
{
    auto env = LocalBackendEnv::load();
    if (!env)
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
    client_.emplace(*env);
}

void AuthTest::signUpAndPasswordGrant()
{
    const QString email = GatewayClient::uniqueEmail("Signup").toUpper();
    const HttpResult up = post("/auth/v1/signup", {{"email", email}, {"password", kPassword}});
    QCOMPARE(up.status, 200);
    const QJsonObject session = up.object();
    QCOMPARE(session.value("token_type").toString(), QStringLiteral("bearer"));
    QCOMPARE(session.value("expires_in").toInt(), 3600);
    QVERIFY(session.value("expires_at").toDouble() > QDateTime::currentSecsSinceEpoch());
    const QJsonObject user = session.value("user").toObject();
    QCOMPARE(user.value("email").toString(), email.toLower());
    QVERIFY(!QUuid::fromString(user.value("id").toString()).isNull());

    const HttpResult in = post("/auth/v1/token?grant_type=password",
                               {{"email", email.toLower()}, {"password", kPassword}});
    QCOMPARE(in.status, 200);
    QCOMPARE(in.object().value("user").toObject().value("id"), user.value("id"));
    QCOMPARE(currentUser(in.object().value("access_token").toString()).object().value("id"),
             user.value("id"));

    const HttpResult wrong = post("/auth/v1/token?grant_type=password",
                                  {{"email", email}, {"password", "wrong password"}});
    QCOMPARE(wrong.status, 400);
    QCOMPARE(wrong.object().value("error_description").toString(),
             QStringLiteral("Invalid login credentials"));
    QCOMPARE(post("/auth/v1/token?grant_type=password",
                  {{"email", "nobody@example.test"}, {"password", kPassword}})
                 .status,
             400);

    // Without the project key nothing is answered.
    QCOMPARE(client_
                 ->send("POST", client_->env().supabaseUrl() + "/auth/v1/signup",
                        GatewayClient::json({{"email", "x@example.test"}, {"password", kPassword}}),
                        {}, false)
                 .status,
             401);
}

void AuthTest::signUpRejects_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("malformed json") << QByteArray("{\"email\":") << 400 << "bad_json";
    QTest::newRow("bad email") << QByteArray(R"({"email":"no-at-sign","password":"long enough"})")
                               << 400 << "validation_failed";
    QTest::newRow("weak password")
        << QByteArray(R"({"email":"weak@example.test","password":"12345"})") << 422
        << "weak_password";
}

void AuthTest::signUpRejects()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const HttpResult r =
        client_->send("POST", client_->env().supabaseUrl() + "/auth/v1/signup", body);
    QCOMPARE(r.status, status);
    QCOMPARE(r.object().value("code").toString(), code);
    QVERIFY(!r.object().value("msg").toString().isEmpty());
}

void AuthTest::refreshTokensRotateAndReuseEndsTheSession()
{
    const TestUser user = client_->signUp("refresh");
    const HttpResult first =
        post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", user.refreshToken}});
    QCOMPARE(first.status, 200);
    const QString next = first.object().value("refresh_token").toString();
    QVERIFY(!next.isEmpty() && next != user.refreshToken);
    QCOMPARE(first.object().value("user").toObject().value("id").toString(), user.id);

    // The spent token fails, and its reuse ends the session: the new token dies with it.
    const HttpResult reused =
        post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", user.refreshToken}});
    QCOMPARE(reused.status, 400);
    QCOMPARE(reused.object().value("code").toString(),
             QStringLiteral("refresh_token_already_used"));
    QCOMPARE(post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", next}}).status,
             400);
    QCOMPARE(currentUser(first.object().value("access_token").toString()).status, 401);

    QCOMPARE(post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", "made-up"}})
                 .object()
                 .value("code")
                 .toString(),
             QStringLiteral("refresh_token_not_found"));
}

void AuthTest::idTokenGrantChecksTheNonceHash_data()
{
    QTest::addColumn<QString>(
        "sentNonce"); // what the grant sends; the token holds sha256("raw-nonce")
    QTest::addColumn<bool>("hashedInToken");
    QTest::addColumn<int>("status");
    QTest::newRow("raw nonce") << "raw-nonce" << true << 200;
    QTest::newRow("hashed nonce sent back") << sha256Hex("raw-nonce") << true << 400;
    QTest::newRow("other nonce") << "another-nonce" << true << 400;
    QTest::newRow("no nonce") << "" << true << 400;
    QTest::newRow("nonce the token lacks") << "raw-nonce" << false << 400;
}

void AuthTest::idTokenGrantChecksTheNonceHash()
{
    QFETCH(QString, sentNonce);
    QFETCH(bool, hashedInToken);
    QFETCH(int, status);
    const QString email = GatewayClient::uniqueEmail("apple");
    const QString token = identityToken(email, hashedInToken ? sha256Hex("raw-nonce") : QString());
    QVERIFY(!token.isEmpty());
    QJsonObject body{{"provider", "apple"}, {"id_token", token}};
    if (!sentNonce.isEmpty())
        body.insert("nonce", sentNonce);
    const HttpResult r = post("/auth/v1/token?grant_type=id_token", body);
    QVERIFY2(r.status == status, r.body.constData());
    if (status != 200)
        return;
    const QJsonObject user = r.object().value("user").toObject();
    QCOMPARE(user.value("email").toString(), email);
    QCOMPARE(user.value("app_metadata").toObject().value("provider").toString(),
             QStringLiteral("apple"));
    // The same identity signs in to the same account again.
    const HttpResult again = post("/auth/v1/token?grant_type=id_token",
                                  {{"provider", "apple"},
                                   {"id_token", identityToken(email, sha256Hex("n2"))},
                                   {"nonce", "n2"}});
    QCOMPARE(again.object().value("user").toObject().value("id"), user.value("id"));
}

void AuthTest::identityPageCancel_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("form post") << "form_post";
    QTest::newRow("query") << "";
}

// Cancel answers as Apple does to a person who backs out: the error and the state, and no token,
// without asking for a password.
void AuthTest::identityPageCancel()
{
    QFETCH(QString, mode);
    QUrlQuery form;
    form.addQueryItem("cancel", "1");
    form.addQueryItem("client_id", "local.zered.test");
    form.addQueryItem("redirect_uri", "http://127.0.0.1:1/callback");
    form.addQueryItem("state", "s&1");
    form.addQueryItem("nonce", "n");
    if (!mode.isEmpty())
        form.addQueryItem("response_mode", mode);
    const HttpResult page = client_->send("GET", client_->env().identityUrl() + "?" +
                                                     form.toString(QUrl::FullyEncoded));
    QVERIFY(page.body.contains("name=\"cancel\""));
    const HttpResult r = client_->send(
        "POST", client_->env().identityUrl(), form.toString(QUrl::FullyEncoded).toUtf8(),
        {{"Content-Type", "application/x-www-form-urlencoded"}}, false);
    QVERIFY(!r.body.contains("id_token"));
    if (mode.isEmpty()) {
        QCOMPARE(r.status, 302);
        const QUrlQuery back(QUrl(QString::fromUtf8(r.header("location"))));
        QCOMPARE(back.queryItemValue("error"), QString("user_cancelled_authorize"));
        QCOMPARE(back.queryItemValue("state", QUrl::FullyDecoded), QString("s&1"));
        QVERIFY(!back.hasQueryItem("id_token"));
    } else {
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.contains("action=\"http://127.0.0.1:1/callback\""));
        QVERIFY(r.body.contains("name=\"error\" value=\"user_cancelled_authorize\""));
        QVERIFY(r.body.contains("name=\"state\" value=\"s&amp;1\""));
    }
}

void AuthTest::signOutScopes()
{
    const TestUser user = client_->signUp("logout");
    const HttpResult second = post("/auth/v1/token?grant_type=password",
                                   {{"email", user.email}, {"password", kPassword}});
    const QString otherDevice = second.object().value("access_token").toString();

    QCOMPARE(client_
                 ->send("POST", client_->env().supabaseUrl() + "/auth/v1/logout?scope=local", {},
                        {{"Authorization", "Bearer " + user.accessToken.toUtf8()}})
                 .status,
             204);
    QCOMPARE(currentUser(user.accessToken).status, 401);
    QCOMPARE(currentUser(otherDevice).status, 200);
    QCOMPARE(post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", user.refreshToken}})
                 .status,
             400);

    QCOMPARE(client_
                 ->send("POST", client_->env().supabaseUrl() + "/auth/v1/logout?scope=global", {},
                        {{"Authorization", "Bearer " + otherDevice.toUtf8()}})
                 .status,
             204);
    QCOMPARE(currentUser(otherDevice).status, 401);
    QCOMPARE(client_
                 ->send("POST", client_->env().supabaseUrl() + "/auth/v1/logout", {},
                        {{"Authorization", "Bearer not.a.token"}})
                 .status,
             401);
}

void AuthTest::recoveryMailSignsIn()
{
    const TestUser user = client_->signUp("recover");
    QCOMPARE(post("/auth/v1/recover", {{"email", user.email}}).status, 200);
    QCOMPARE(post("/auth/v1/recover", {{"email", "unknown@example.test"}}).status,
             200); // tells nothing

    QString link;
    for (const QJsonValue& mail : client_->admin("GET", "mail").array()) {
        const QString content = mail.toObject().value("content").toString();
        if (content.contains(user.email))
            link = content.mid(content.indexOf("http")).section(QRegularExpression("\\s"), 0, 0);
    }
    QVERIFY(link.contains("/auth/v1/verify?type=recovery&token="));
    const HttpResult verified = client_->send("GET", link, {}, {}, false);
    QCOMPARE(verified.status, 200);
    const QString token = verified.object().value("access_token").toString();
    QCOMPARE(client_
                 ->send("PUT", client_->env().supabaseUrl() + "/auth/v1/user",
                        GatewayClient::json({{"password", "a new password"}}),
                        {{"Authorization", "Bearer " + token.toUtf8()}})
                 .status,
             200);
    QCOMPARE(post("/auth/v1/token?grant_type=password",
                  {{"email", user.email}, {"password", "a new password"}})
                 .status,
             200);
    QCOMPARE(client_->send("GET", link, {}, {}, false).status, 403); // one use only
}

QTEST_GUILESS_MAIN(AuthTest)
#include "AuthTest.moc"
