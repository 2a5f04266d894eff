// Replies scripted through /admin/ in place of the stand-in's own: the prompt workflow's next
// replies (per user), the analysis function's next answers (per text), and delays that hold up
// their own request only.

#include "GatewayClient.h"

#include <QElapsedTimer>

using namespace zered::testsupport;

class ScriptedRepliesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void promptRepliesGoToTheirUserInOrder();
    void aDelayHoldsUpOnlyItsRequest();
    void analysisAnswersMatchTheirText();
    void scriptsNeedTheServiceKeyAndAValidShape();
    void aFaultDropsTheAnswerOrRefusesTheRequest();

private:
    HttpResult prompt(const QString& userId, const QString& message, bool skip = false)
    {
        return client_->send("POST", client_->env().promptWebhookUrl(),
                             GatewayClient::json({{"message", message},
                                                  {"userId", userId},
                                                  {"conversationId", GatewayClient::newId()},
                                                  {"skip_clarification", skip}}),
                             {}, false);
    }
    HttpResult script(const QString& path, const QJsonObject& body)
    {
        return client_->admin("POST", path, GatewayClient::json(body));
    }

    std::optional<GatewayClient> client_;
};

void ScriptedRepliesTest::initTestCase()
{
    auto env = LocalBackendEnv::load();
    if (!env)
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
    client_.emplace(*env);
}

void ScriptedRepliesTest::promptRepliesGoToTheirUserInOrder()
{
    const QString user = GatewayClient::newId();
    const QJsonObject question{
        {"status", "question"},
        {"message", "One detail"},
        {"data",
         QJsonObject{{"fields", QJsonArray{QJsonObject{
                                    {"id", "tone"}, {"type", "text"}, {"label", "Tone?"}}}}}}};
    const HttpResult queued = script(
        "prompt-replies",
        {{"user_id", user.toUpper()},
         {"replies",
          QJsonArray{QJsonObject{{"status", 503}, {"body", QJsonObject{{"message", "busy"}}}},
                     QJsonObject{{"text", ""}}, QJsonObject{{"body", question}}}}});
    QCOMPARE(queued.status, 200);
    QCOMPARE(queued.object().value("queued").toInt(), 3);

    // Another user's request gets the stand-in's own answer.
    const QString other = GatewayClient::newId();
    QCOMPARE(prompt(other, "write a long enough intent for the summary right away", true)
                 .object()
                 .value("render_type")
                 .toString(),
             QStringLiteral("prompt_summary"));

    const HttpResult busy = prompt(user, "email");
    QCOMPARE(busy.status, 503);
    QCOMPARE(busy.object().value("message").toString(), QStringLiteral("busy"));
    const HttpResult empty = prompt(user, "email");
    QCOMPARE(empty.status, 200);
    QVERIFY(empty.body.isEmpty());
    const HttpResult asked = prompt(user, "email", true); // questions despite the skip
    QCOMPARE(asked.object(), question);
    // The script is used up: the stand-in answers again, and every call was recorded.
    QCOMPARE(prompt(user, "email", true).object().value("render_type").toString(),
             QStringLiteral("prompt_summary"));
    int recorded = 0;
    for (const QJsonValue& call : client_->admin("GET", "webhook-calls?kind=prompt").array())
        recorded +=
            call.toObject().value("body").toObject().value("userId").toString() == user ? 1 : 0;
    QCOMPARE(recorded, 4);
}

void ScriptedRepliesTest::aDelayHoldsUpOnlyItsRequest()
{
    const QString user = GatewayClient::newId();
    QCOMPARE(script("prompt-replies",
                    {{"user_id", user},
                     {"replies", QJsonArray{QJsonObject{{"body", QJsonObject{{"message", "late"}}},
                                                        {"delay_ms", 1500}}}}})
                 .status,
             200);
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(client_->env().promptWebhookUrl())};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* held =
        nam.post(request, GatewayClient::json({{"message", "x"}, {"userId", user}}));
    // The held request has reached the gateway (which records it before the delay).
    QTRY_VERIFY([&] {
        for (const QJsonValue& call : client_->admin("GET", "webhook-calls?kind=prompt").array())
            if (call.toObject().value("body").toObject().value("userId").toString() == user)
                return true;
        return false;
    }());
    // Meanwhile every other request is answered at once.
    QCOMPARE(client_->send("GET", client_->env().supabaseUrl() + "/health").status, 200);
    QVERIFY(
        prompt(GatewayClient::newId(), "another user's intent, long enough to be summarised now")
            .status == 200);
    QVERIFY(!held->isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(held->isFinished(), 10000);
    QVERIFY(clock.elapsed() >= 1500);
    QCOMPARE(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(QJsonDocument::fromJson(held->readAll()).object().value("message").toString(),
             QStringLiteral("late"));
    held->deleteLater();
}

void ScriptedRepliesTest::analysisAnswersMatchTheirText()
{
    const QString mark = GatewayClient::newId();
    const QJsonObject scripted{{"result", "{\"name\":\"Scripted\"}"}};
    QCOMPARE(script("analyze-replies",
                    {{"contains", mark},
                     {"replies", QJsonArray{QJsonObject{{"status", 500}, {"body", scripted}}}}})
                 .status,
             200);
    const QString url = client_->env().supabaseUrl() + "/functions/v1/analyze-document";
    // The anonymous key is still required.
    QCOMPARE(
        client_->send("POST", url, GatewayClient::json({{"pdfText", "Plan " + mark}}), {}, false)
            .status,
        401);
    const HttpResult own =
        client_->send("POST", url, GatewayClient::json({{"pdfText", "Unrelated plan"}}));
    QCOMPARE(own.status, 200);
    QVERIFY(own.object().value("result").toString().contains("Unrelated plan"));
    const HttpResult answered =
        client_->send("POST", url, GatewayClient::json({{"pdfText", "Plan " + mark}}));
    QCOMPARE(answered.status, 500);
    QCOMPARE(answered.object(), scripted);
    QCOMPARE(client_->send("POST", url, GatewayClient::json({{"pdfText", "Plan " + mark}})).status,
             200);
}

void ScriptedRepliesTest::scriptsNeedTheServiceKeyAndAValidShape()
{
    const QByteArray body =
        GatewayClient::json({{"replies", QJsonArray{QJsonObject{{"status", 200}}}}});
    QCOMPARE(client_->send("POST", client_->env().adminUrl() + "/prompt-replies", body).status,
             401);
    QCOMPARE(script("prompt-replies", {{"replies", "none"}}).status, 400);
    QCOMPARE(
        script("prompt-replies", {{"replies", QJsonArray{QJsonObject{{"status", 42}}}}}).status,
        400);
    QCOMPARE(
        script("analyze-replies", {{"replies", QJsonArray{QJsonObject{{"delay_ms", -1}}}}}).status,
        400);
    QCOMPARE(script("prompt-replies", {{"replies", QJsonArray{QJsonObject{{"text", 7}}}}}).status,
             400);
}

// A dropped answer: the request is carried out, and its connection closed without a word. A
// refusal: the request is not carried out, the scripted reply answers it. Each for the one user
// it was scripted for, once; scripting one takes the service key and a valid shape.
void ScriptedRepliesTest::aFaultDropsTheAnswerOrRefusesTheRequest()
{
    const TestUser user = client_->signUp("faults");
    const TestUser other = client_->signUp("faults");
    const QString path = QStringLiteral("/rest/v1/vault_folders");
    const auto fault = [&](const TestUser& who, const QJsonObject& more) {
        return client_->fault(who.id, "POST", path, more);
    };
    QCOMPARE(
        client_
            ->send(
                "POST", client_->env().adminUrl() + "/faults",
                GatewayClient::json(
                    {{"user_id", user.id}, {"method", "POST"}, {"path", path}, {"fault", "drop"}}))
            .status,
        401);
    QCOMPARE(fault(user, {{"fault", "lose"}}).status, 400);
    QCOMPARE(fault(user, {{"fault", "refuse"}, {"reply", QJsonObject{{"status", 42}}}}).status,
             400);
    QCOMPARE(script("faults", {{"method", "POST"}, {"path", path}, {"fault", "drop"}}).status, 400);

    const auto create = [&](const TestUser& who, const QString& name) {
        return client_->rest("POST", "vault_folders", &who, GatewayClient::json({{"name", name}}));
    };
    const auto named = [&](const TestUser& who, const QString& name) {
        return client_->rest("GET", "vault_folders?select=id&name=eq." + name, &who).array().size();
    };
    QCOMPARE(fault(user, {{"fault", "drop"}}).status, 200);
    // Another user's request is not touched.
    QCOMPARE(create(other, "kept").status, 201);
    // Over a plain connection: a client library may send a request again on its own when the
    // connection closes without an answer.
    const QUrl base(client_->env().supabaseUrl());
    const QByteArray body = GatewayClient::json({{"name", "dropped"}});
    const RawReply dropped = rawExchange(
        base, "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: " + base.authority().toUtf8() +
                  "\r\napikey: " + client_->env().anonKey().toUtf8() +
                  "\r\nAuthorization: Bearer " + user.accessToken.toUtf8() +
                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QCOMPARE(dropped.status, 0);
    QVERIFY(dropped.closed);
    QCOMPARE(named(user, "dropped"), 1);

    QCOMPARE(fault(user, {{"fault", "refuse"},
                          {"reply", QJsonObject{{"status", 503},
                                                {"body", QJsonObject{{"message", "busy"}}}}}})
                 .status,
             200);
    const HttpResult refused = create(user, "refused");
    QCOMPARE(refused.status, 503);
    QCOMPARE(refused.object().value("message").toString(), QStringLiteral("busy"));
    QCOMPARE(named(user, "refused"), 0);
    // Carried out, then answered with the scripted reply: a conflict for a row that is stored.
    QCOMPARE(fault(user, {{"fault", "replace"},
                          {"reply",
                           QJsonObject{{"status", 409}, {"body", QJsonObject{{"code", "23505"}}}}}})
                 .status,
             200);
    const HttpResult replaced = create(user, "replaced");
    QCOMPARE(replaced.status, 409);
    QCOMPARE(replaced.object().value("code").toString(), QStringLiteral("23505"));
    QCOMPARE(named(user, "replaced"), 1);
    // Used up: the next request is carried out and answered.
    QCOMPARE(create(user, "answered").status, 201);
    QCOMPARE(named(user, "answered"), 1);
}

QTEST_GUILESS_MAIN(ScriptedRepliesTest)
#include "ScriptedRepliesTest.moc"
