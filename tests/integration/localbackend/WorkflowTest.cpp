// The workflow stand-in and the edge functions: the question-then-summary road of the prompt
// webhook, the records of callbacks, and deterministic function answers.

#include "GatewayClient.h"

using namespace zered::testsupport;

class WorkflowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void shortIntentAsksThenSummarises();
    void skipAndLongIntentGiveTheSummary();
    void imagePromptsArriveAsMultipart();
    void callsAreKeptWithinBounds();
    void callbacksAreRecordedWithoutTheSecret();
    void rejects_data();
    void rejects();
    void functionsAreDeterministic();

private:
    HttpResult prompt(const QJsonObject& body)
    {
        return client_->send("POST", client_->env().promptWebhookUrl(), GatewayClient::json(body),
                             {}, false);
    }
    QJsonArray calls(const QString& kind)
    {
        return client_->admin("GET", "webhook-calls?kind=" + kind).array();
    }

    std::optional<GatewayClient> client_;
};

void WorkflowTest::initTestCase()
{
    auto env = LocalBackendEnv::load();
    if (!env)
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
    client_.emplace(*env);
}

void WorkflowTest::shortIntentAsksThenSummarises()
{
    const QString conversation = GatewayClient::newId();
    const QString docId = GatewayClient::newId();
    const HttpResult asked = prompt({{"message", "write a launch email"},
                                     {"userId", "anonymous"},
                                     {"conversationId", conversation},
                                     {"response_mode", "normal"},
                                     {"language", "en"},
                                     {"documents", QJsonArray{}},
                                     {"documentIds", QJsonArray{}}});
    QCOMPARE(asked.status, 200);
    const QJsonObject form = asked.object();
    QCOMPARE(form.value("status").toString(), QStringLiteral("question"));
    QCOMPARE(form.value("render_type").toString(), QStringLiteral("interactive_form"));
    const QJsonArray fields = form.value("data").toObject().value("fields").toArray();
    QVERIFY(fields.size() >= 3);
    QStringList types;
    for (const QJsonValue& f : fields) {
        QVERIFY(!f.toObject().value("id").toString().isEmpty());
        QVERIFY(!f.toObject().value("label").toString().isEmpty());
        types.append(f.toObject().value("type").toString());
    }
    for (const QString& t : types)
        QVERIFY2(
            QStringList({"toggle", "slider", "single_choice", "multi_choice", "text"}).contains(t),
            qPrintable(t));

    const HttpResult answered =
        prompt({{"message", "Who is it for?: A client\nWhich tone?: Friendly"},
                {"userId", "anonymous"},
                {"conversationId", conversation},
                {"response_mode", "normal"},
                {"language", "en"},
                {"documents",
                 QJsonArray{QJsonObject{
                     {"id", docId}, {"title", "Brand book"}, {"content", "Our voice is warm."}}}},
                {"documentIds", QJsonArray{docId}}});
    const QJsonObject reply = answered.object();
    QCOMPARE(reply.value("render_type").toString(), QStringLiteral("prompt_summary"));
    const QJsonObject summary = reply.value("data").toObject();
    const QString text = summary.value("prompt").toString();
    QVERIFY2(text.contains("write a launch email") && text.contains("Friendly") &&
                 text.contains("Brand book"),
             qPrintable(text));
    QVERIFY(!summary.value("response").toString().isEmpty());
    const QJsonArray used = summary.value("documents_used").toArray();
    QCOMPARE(used.size(), 1);
    QCOMPARE(used[0].toObject().value("id").toString(), docId);
    QCOMPARE(used[0].toObject().value("title").toString(), QStringLiteral("Brand book"));

    int seen = 0;
    for (const QJsonValue& c : calls("prompt"))
        seen += c.toObject().value("body").toObject().value("conversationId").toString() ==
                conversation;
    QCOMPARE(seen, 2);
}

void WorkflowTest::skipAndLongIntentGiveTheSummary()
{
    const QString conversation = GatewayClient::newId();
    QCOMPARE(
        prompt({{"message", "a poem"}, {"conversationId", conversation}, {"userId", "anonymous"}})
            .object()
            .value("status")
            .toString(),
        QStringLiteral("question"));
    const HttpResult skipped =
        prompt({{"message",
                 "No additional details. Generate the best prompt now with the context available."},
                {"userId", "anonymous"},
                {"conversationId", conversation},
                {"response_mode", "normal"},
                {"skip_clarification", true}});
    QCOMPARE(skipped.object().value("render_type").toString(), QStringLiteral("prompt_summary"));
    QVERIFY(
        skipped.object().value("data").toObject().value("prompt").toString().contains("a poem"));

    const HttpResult direct =
        prompt({{"message",
                 "Draft a friendly two paragraph reply to a customer asking about delivery times"},
                {"conversationId", GatewayClient::newId()},
                {"language", "fr"}});
    QCOMPARE(direct.object().value("render_type").toString(), QStringLiteral("prompt_summary"));
    QVERIFY(direct.object().value("data").toObject().value("prompt").toString().contains(
        "delivery times"));
    // Onboarding sends a short intent with skip_clarification: no question then.
    QCOMPARE(prompt({{"message", "a poem"},
                     {"conversationId", GatewayClient::newId()},
                     {"skip_clarification", true}})
                 .object()
                 .value("render_type")
                 .toString(),
             QStringLiteral("prompt_summary"));
}

void WorkflowTest::imagePromptsArriveAsMultipart()
{
    const QByteArray boundary = "RudivUD.0123456789ABCDEF0123456789ABCDEF";
    QByteArray body;
    auto part = [&](const QByteArray& name, const QByteArray& value) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\n\r\n" + value + "\r\n";
    };
    const QString conversation = GatewayClient::newId();
    part("message", "Describe this picture for an alt text in detail please");
    part("userId", "anonymous");
    part("conversationId", conversation.toUtf8());
    part("response_mode", "normal");
    part("language", "en");
    body += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"shot.jpg\"\r\n"
            "Content-Type: image/jpeg\r\n\r\n\xff\xd8\xff\xe0 jpeg bytes\r\n--" +
            boundary + "--\r\n";
    const HttpResult r =
        client_->send("POST", client_->env().promptWebhookUrl(), body,
                      {{"Content-Type", "multipart/form-data; boundary=" + boundary}}, false);
    QCOMPARE(r.status, 200);
    QVERIFY(r.object().value("data").toObject().value("prompt").toString().contains(
        "image is attached"));
    // Other tests post prompts to the same stand-in at the same time: find this call by its
    // conversation, not by its place in the list.
    QJsonObject image;
    for (const QJsonValue& c : calls("prompt")) {
        const QJsonObject body = c.toObject().value("body").toObject();
        if (body.value("conversationId").toString() == conversation)
            image = body.value("image").toObject();
    }
    QCOMPARE(image.value("filename").toString(), QStringLiteral("shot.jpg"));
}

void WorkflowTest::callsAreKeptWithinBounds()
{
    // A record is for seeing what arrived, not a copy of it: a long text is cut.
    const QString conversation = GatewayClient::newId();
    const QString message =
        QStringLiteral("Write a very long story please ") + QString(1024 * 1024, QLatin1Char('x'));
    QCOMPARE(prompt({{"message", message}, {"conversationId", conversation}}).status, 200);
    QJsonObject kept;
    for (const QJsonValue& c : calls("prompt")) {
        if (c.toObject().value("body").toObject().value("conversationId").toString() ==
            conversation)
            kept = c.toObject();
    }
    QVERIFY(kept.value("truncated").toBool());
    const QString cut = kept.value("body").toObject().value("message").toString();
    QVERIFY(cut.startsWith("Write a very long story please "));
    QVERIFY(cut.size() < message.size() / 16);
}

void WorkflowTest::callbacksAreRecordedWithoutTheSecret()
{
    const QString requestId = GatewayClient::newId();
    QCOMPARE(prompt({{"permissionRequestId", requestId},
                     {"keyName", "OPENAI_KEY"},
                     {"secureValue", "sk-very-secret"},
                     {"userId", GatewayClient::newId()},
                     {"type", "coffre_fort_callback"}})
                 .status,
             200);
    QJsonObject kept;
    for (const QJsonValue& c : calls("secure_value")) {
        if (c.toObject().value("body").toObject().value("permissionRequestId").toString() ==
            requestId)
            kept = c.toObject().value("body").toObject();
    }
    QCOMPARE(kept.value("keyName").toString(), QStringLiteral("OPENAI_KEY"));
    QVERIFY(!kept.contains("secureValue"));
    QCOMPARE(kept.value("secureValueSha256").toString(),
             QString::fromLatin1(
                 QCryptographicHash::hash("sk-very-secret", QCryptographicHash::Sha256).toHex()));
    QVERIFY(!client_->admin("GET", "webhook-calls").body.contains("sk-very-secret"));

    QCOMPARE(prompt({{"message", "__warmup__"},
                     {"userId", "warmup"},
                     {"conversationId", GatewayClient::newId()},
                     {"warmup", true}})
                 .status,
             200);
    QVERIFY(!calls("warmup").isEmpty());

    const QString docId = GatewayClient::newId();
    QCOMPARE(client_
                 ->send("POST", client_->env().treeIndexWebhookUrl(),
                        GatewayClient::json({{"document_id", docId},
                                             {"user_id", GatewayClient::newId()},
                                             {"title", "Note"},
                                             {"mime_type", "text/plain"},
                                             {"content_text", ""}}),
                        {}, false)
                 .status,
             200);
    bool found = false;
    for (const QJsonValue& c : calls("tree_index"))
        found |= c.toObject().value("body").toObject().value("document_id").toString() == docId;
    QVERIFY(found);
}

void WorkflowTest::rejects_data()
{
    QTest::addColumn<QString>("which"); // "prompt", "tree", "unknown", "admin"
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("malformed json") << "prompt" << QByteArray("{\"message\":") << 400;
    QTest::newRow("no message") << "prompt" << QByteArray(R"({"userId":"anonymous"})") << 400;
    QTest::newRow("tree call without ids") << "tree" << QByteArray(R"({"title":"x"})") << 400;
    QTest::newRow("unknown webhook") << "unknown" << QByteArray(R"({"message":"hi"})") << 404;
    QTest::newRow("admin without key")
        << "admin" << QByteArray(R"({"user_id":"x","key_name":"k"})") << 401;
}

void WorkflowTest::rejects()
{
    QFETCH(QString, which);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const QString url = which == "prompt" ? client_->env().promptWebhookUrl()
                        : which == "tree" ? client_->env().treeIndexWebhookUrl()
                        : which == "admin"
                            ? client_->env().adminUrl() + "/permission-requests"
                            : client_->env().supabaseUrl() + "/webhook/" + GatewayClient::newId();
    QCOMPARE(client_->send("POST", url, body, {}, false).status, status);
}

void WorkflowTest::functionsAreDeterministic()
{
    const TestUser user = client_->signUp("functions");
    const QString url = client_->env().supabaseUrl() + "/functions/v1/";
    auto embed = [&](const QString& text, bool signedIn) {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (signedIn)
            headers.append({"Authorization", "Bearer " + user.accessToken.toUtf8()});
        return client_->send("POST", url + "generate-embedding",
                             GatewayClient::json({{"text", text}}), headers, false);
    };
    const QJsonArray first = embed("hello world", true).object().value("embedding").toArray();
    QCOMPARE(first.size(), 384);
    QCOMPARE(embed("hello world", true).object().value("embedding").toArray(), first);
    QVERIFY(embed("something else entirely", true).object().value("embedding").toArray() != first);
    QCOMPARE(embed("hello world", false).status, 401); // signed out, no key: refused as hosted

    const QString text = "Acme Budget Review\nThe budget must stay under 10k. Our revenue and "
                         "invoice tracking, budget.";
    const HttpResult analysed =
        client_->send("POST", url + "analyze-document", GatewayClient::json({{"pdfText", text}}));
    QCOMPARE(analysed.status, 200);
    const QJsonObject context =
        QJsonDocument::fromJson(analysed.object().value("result").toString().toUtf8()).object();
    QCOMPARE(context.value("name").toString(), QStringLiteral("Acme Budget Review"));
    QCOMPARE(context.value("sector").toString(), QStringLiteral("Finance"));
    QVERIFY(context.value("topics").toArray().contains(QJsonValue("budget")));
    QVERIFY(!context.value("constraints").toArray().isEmpty());
    QCOMPARE(client_->send("POST", url + "analyze-document", GatewayClient::json({{"pdfText", 3}}))
                 .status,
             400);
}

QTEST_GUILESS_MAIN(WorkflowTest)
#include "WorkflowTest.moc"
