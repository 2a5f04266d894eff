#include "promptbar/PromptReplyHandler.h"
#include "../../support/PromptsQuotingJson.h"

#include <QtTest>

using namespace zered;
using Kind = PromptReply::Kind;

class PromptReplyHandlerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void interpret_data();
    void interpret();
    void questionFields_data();
    void questionFields();
    void summaryDecodesFromObjectOrString();
    void hostileBodiesEndQuietly_data();
    void hostileBodiesEndQuietly();
};

void PromptReplyHandlerTest::interpret_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text"); // the final prompt, the failure's words, or the questions'
    QTest::addColumn<bool>("success");

    // A prompt that quotes or asks for JSON is a prompt, whole: an object inside a text is the
    // workflow's reply only when it has the workflow's shape, whatever keys it shares with one.
    const auto whole = [](const char* name, const char* body) {
        QTest::newRow(name) << QByteArray(body) << int(Kind::PlainText) << QString::fromUtf8(body)
                            << false;
    };
    for (const auto& [name, text] : testsupport::kPromptsQuotingJson)
        whole(name, text);
    whole("unbalanced brace", R"({"message": "half)");
    whole("array without objects", "[1, 2, 3]");
    whole("plain text", "Write a haiku about rain.");

    // The workflow's own reply inside a text: the text around it is ignored, whatever its length.
    QTest::newRow("reply inside long prose")
        << QByteArray(
               R"(Sure! I have thought carefully about your request and weighed a few ways to )"
               R"(phrase it; here it is: {"status":"success","message":"P"} Let me know if )"
               R"(you need anything else.)")
        << int(Kind::JsonText) << "P" << true;
    QTest::newRow("reply after a short lead-in")
        << QByteArray(R"(Here you go: {"status":"SUCCESS","message":"P"})") << int(Kind::JsonText)
        << "P" << true;
    QTest::newRow("reply after an object of another shape")
        << QByteArray(R"(From {"id": 1} I made {"render_type":"text","message":"P"})")
        << int(Kind::JsonText) << "P" << false;
    QTest::newRow("reply after invalid braces")
        << QByteArray(R"(see {oops} and {"status":"success","message":"second"})")
        << int(Kind::JsonText) << "second" << true;
    QTest::newRow("failure inside prose")
        << QByteArray(R"(Sorry: {"status":"error","message":"quota"})") << int(Kind::Failure)
        << "quota" << false;
    QTest::newRow("questions inside prose")
        << QByteArray(R"(A few things first: {"status":"question","data":{"fields":[
                      {"id":"t","type":"toggle","label":"Examples?"}]}} thanks)")
        << int(Kind::Questions) << "" << false;

    // A body that is JSON throughout is the workflow's reply object.
    QTest::newRow("clean success object")
        << QByteArray(R"({"status":"success","message":"  Final prompt \n"})")
        << int(Kind::JsonText) << "Final prompt" << true;
    QTest::newRow("success in capitals, padded")
        << QByteArray(R"({"status":" Success ","message":"p"})") << int(Kind::JsonText) << "p"
        << true;
    QTest::newRow("reply in a code fence")
        << QByteArray("```json\n{\"status\":\"success\",\"message\":\"P\"}\n```")
        << int(Kind::JsonText) << "P" << true;
    QTest::newRow("array in a code fence")
        << QByteArray("```\n[{\"status\":\"success\",\"message\":\"P\"}]\n```")
        << int(Kind::JsonText) << "P" << true;
    QTest::newRow("object written as a JSON string")
        << QByteArray(R"("{\"status\":\"success\",\"message\":\"line1\nline2 a\/b\"}")")
        << int(Kind::JsonText) << "line1\nline2 a/b" << true;
    QTest::newRow("object in a string literal, quotes left as they are")
        << QByteArray(R"("{"status":"error","message":"down"}")") << int(Kind::Failure) << "down"
        << false;
    QTest::newRow("JSON string holding a failure")
        << QByteArray(R"("{\"status\":\"fail\",\"message\":\"say \\\"no\\\"\"}")")
        << int(Kind::Failure) << "say \"no\"" << false;
    QTest::newRow("JSON string holding text")
        << QByteArray(R"( "Act as a \"chef\".\n" )") << int(Kind::PlainText) << "Act as a \"chef\"."
        << false;
    QTest::newRow("array gives its first object")
        << QByteArray(R"([{"message":"first"},{"message":"second"}])") << int(Kind::JsonText)
        << "first" << false;
    // Any other status with a message is a prompt, recorded only under "success".
    QTest::newRow("status ok") << QByteArray(R"({"status": "ok", "message": "P"})")
                               << int(Kind::JsonText) << "P" << false;
    QTest::newRow("status 200") << QByteArray(R"({"status": 200, "message": "P"})")
                                << int(Kind::JsonText) << "P" << false;
    QTest::newRow("status done") << QByteArray(R"({"status":"done","message":"P"})")
                                 << int(Kind::JsonText) << "P" << false;
    QTest::newRow("status 600 is no HTTP error")
        << QByteArray(R"({"status":"600","message":"P"})") << int(Kind::JsonText) << "P" << false;
    QTest::newRow("message without a status")
        << QByteArray(R"({"message": "Error: quota exceeded"})") << int(Kind::JsonText)
        << "Error: quota exceeded" << false;
    QTest::newRow("null error is no failure")
        << QByteArray(R"({"status":"success","error":null,"message":"P"})") << int(Kind::JsonText)
        << "P" << true;
    QTest::newRow("false error is no failure")
        << QByteArray(R"({"error":false,"message":"P"})") << int(Kind::JsonText) << "P" << false;
    QTest::newRow("blank error is no failure")
        << QByteArray(R"({"error":" ","message":"P"})") << int(Kind::JsonText) << "P" << false;
    // JSON of another shape without a message is the prompt as written.
    const auto raw = [](const char* name, const char* body) {
        QTest::newRow(name) << QByteArray(body) << int(Kind::JsonText) << QString::fromUtf8(body)
                            << false;
    };
    raw("prompt under another key", R"({"prompt": "P"})");
    raw("output key", R"({"output": "P"})");
    raw("array of chat messages", R"([{"role": "system", "content": "You are a chef."}, )"
                                  R"({"role": "user", "content": "Plan a menu."}])");
    raw("another status without a message", R"({"status":"done"})");
    raw("non-string status and message", R"({"status":true,"message":["x"]})");
    raw("fenced object of another shape", "```json\n{\"prompt\":\"P\"}\n```");

    // A failure the workflow reports is no prompt; `text` is what it said.
    const auto failure = [](const char* name, const char* body, const char* said) {
        QTest::newRow(name) << QByteArray(body) << int(Kind::Failure) << QString::fromUtf8(said)
                            << false;
    };
    failure("status error", R"({"status":"error","message":"Workflow failed: quota exceeded"})",
            "Workflow failed: quota exceeded");
    failure("status failure", R"({"status":"Failure","message":"m"})", "m");
    failure("status failed, padded", R"({"status":"FAILED","message":" timed out "})", "timed out");
    failure("status fail", R"({"status":"fail"})", "");
    failure("numeric status 404", R"({"status":404,"message":"Webhook not registered"})",
            "Webhook not registered");
    failure("status as numeric text", R"({"status":"500","message":"Internal server error"})",
            "Internal server error");
    failure("code as a number", R"({"code":599,"message":"x"})", "x");
    failure("code as numeric text", R"({"code":" 500 ","message":"x"})", "x");
    failure("error code beside a success status",
            R"({"status":"success","statusCode":"502","message":"P"})", "P");
    failure("error text beside a message",
            R"({"error":"quota exceeded","message":"Here is your prompt"})", "quota exceeded");
    failure("error beside a success status",
            R"({"status":"success","error":"cache cold","message":"P"})", "cache cold");
    failure("error object", R"({"error":{"code":429,"message":"Too many requests"}})",
            "Too many requests");
    failure("error that says nothing", R"({"error":true})", "");
    failure("success false", R"({"success":false,"message":"Workflow failed"})", "Workflow failed");
    failure("question form beside a failure", R"({"status":"question","success":false,"data":{
            "fields":[{"id":"t","type":"toggle","label":"L"}]}})",
            "");
    failure("form render type under a failed status",
            R"({"render_type":"interactive_form","status":"fail","data":{"fields":[
            {"id":"t","type":"toggle","label":"L"}]}})",
            "");

    // The workflow's shape, or nothing at all, without a prompt: no prompt was made.
    const auto none = [](const char* name, const char* body) {
        QTest::newRow(name) << QByteArray(body) << int(Kind::NoPrompt) << "" << false;
    };
    none("empty object", "{}");
    none("success without a message", R"({"status":"success"})");
    none("success with an empty message", R"({"status":"success","message":" "})");
    none("summary render type, no data, no message",
         R"({"render_type":"prompt_summary","data":3})");
    none("summary with an empty prompt",
         R"({"render_type":"prompt_summary","data":{"response":"Here you go","prompt":" "}})");
    none("question form without usable fields", R"({"status":"question","message":"m","data":{
         "fields":[{"id":"x","type":"dropdown","label":"L"}]}})");
    none("question form whose fields are not all objects",
         R"({"status":"question","data":{"fields":[{"id":"t","type":"toggle","label":"L"},3]}})");
    none("question form without fields",
         R"({"status":"Question","message":"Tell me more","data":{}})");

    QTest::newRow("question form")
        << QByteArray(R"({"status":"question","message":"A few details","data":{"fields":[
                      {"id":"tone","type":"single_choice","label":"Tone","options":["Warm","Dry"]}]}})")
        << int(Kind::Questions) << "A few details" << false;
    QTest::newRow("interactive_form render type")
        << QByteArray(R"({"render_type":"interactive_form","data":{"fields":[
                      {"id":"t","type":"toggle","label":"Examples?"}]}})")
        << int(Kind::Questions) << "" << false;
    QTest::newRow("summary without data is a JSON reply")
        << QByteArray(R"({"render_type":"prompt_summary","status":"success","message":"fallback"})")
        << int(Kind::JsonText) << "fallback" << true;
    QTest::newRow("summary under another status")
        << QByteArray(
               R"({"render_type":"prompt_summary","status":"partial","data":{"prompt":"P"}})")
        << int(Kind::Summary) << "" << false;
    QTest::newRow("empty text") << QByteArray("  \n ") << int(Kind::Nothing) << "" << false;
    QTest::newRow("JSON string of white space")
        << QByteArray(R"(" \n ")") << int(Kind::Nothing) << "" << false;
    QTest::newRow("invalid UTF-8")
        << QByteArray("prompt \xC3\x28 text") << int(Kind::Nothing) << "" << false;
}

void PromptReplyHandlerTest::interpret()
{
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, success);

    const PromptReply reply = PromptReplyHandler::interpret(body);
    QCOMPARE(int(reply.kind), kind);
    if (reply.kind == Kind::Questions)
        QCOMPARE(reply.message, text);
    else
        QCOMPARE(reply.text, text);
    QCOMPARE(reply.success, success);
}

void PromptReplyHandlerTest::questionFields_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QVariant>("step");
    QTest::addColumn<QVariant>("options");

    const QVariant none;
    QTest::newRow("span 5000 gives step 100")
        << QByteArray(R"({"id":"a","type":"slider","label":"L","min":0,"max":5000,"unit":"words"})")
        << true << QVariant(100.0) << none;
    QTest::newRow("span 1000 gives step 10")
        << QByteArray(R"({"id":"a","type":"slider","label":"L","min":0,"max":1000})") << true
        << QVariant(10.0) << none;
    QTest::newRow("span 100 gives step 1")
        << QByteArray(R"({"id":"a","type":"slider","label":"L","min":0,"max":100})") << true
        << QVariant(1.0) << none;
    QTest::newRow("only max gives no step")
        << QByteArray(R"({"id":"a","type":"slider","label":"L","max":100})") << true << none
        << none;
    QTest::newRow("minimum above maximum is kept, finest step")
        << QByteArray(R"({"id":"a","type":"slider","label":"L","min":900,"max":-5000})") << true
        << QVariant(1.0) << none;
    QTest::newRow("string bound gives none")
        << QByteArray(R"({"id":"a","type":"slider","label":"L","min":"0","max":10})") << true
        << none << none;
    QTest::newRow("options with a non-string give none")
        << QByteArray(R"({"id":"c","type":"multi_choice","label":"L","options":["a",2]})") << true
        << none << none;
    QTest::newRow("options kept")
        << QByteArray(R"({"id":"c","type":"multi_choice","label":"L","options":["a","b"]})") << true
        << none << QVariant(QStringList{"a", "b"});
    QTest::newRow("type is case-sensitive")
        << QByteArray(R"({"id":"a","type":"Toggle","label":"L"})") << false << none << none;
    QTest::newRow("missing label")
        << QByteArray(R"({"id":"a","type":"text"})") << false << none << none;
    QTest::newRow("numeric id") << QByteArray(R"({"id":1,"type":"text","label":"L"})") << false
                                << none << none;
}

void PromptReplyHandlerTest::questionFields()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, kept);
    QFETCH(QVariant, step);
    QFETCH(QVariant, options);

    const auto element =
        PromptReplyHandler::interactiveElement(QJsonDocument::fromJson(field).object());
    QCOMPARE(element.has_value(), kept);
    if (!element)
        return;
    QCOMPARE(element->step.has_value(), step.isValid());
    if (step.isValid())
        QCOMPARE(*element->step, step.toDouble());
    QCOMPARE(element->options.has_value(), options.isValid());
    if (options.isValid())
        QCOMPARE(*element->options, options.toStringList());
}

void PromptReplyHandlerTest::summaryDecodesFromObjectOrString()
{
    const QByteArray asObject =
        R"({"render_type":"prompt_summary","data":{"prompt":"P","response":"R",
        "understood":["u"],"documents_used":[{"id":"d1","title":"Doc","chunks_used":2}]}})";
    const QByteArray asString =
        R"({"render_type":"prompt_summary","data":"{\"prompt\":\"P\",\"response\":\"R\",\"understood\":[\"u\"],\"documents_used\":[{\"id\":\"d1\",\"title\":\"Doc\",\"chunks_used\":2}]}"})";
    const PromptReply a = PromptReplyHandler::interpret(asObject);
    const PromptReply b = PromptReplyHandler::interpret(asString);
    QCOMPARE(a.kind, Kind::Summary);
    QCOMPARE(b.kind, Kind::Summary);
    QCOMPARE(a.summary, b.summary);
    QCOMPARE(a.summary.prompt, QStringLiteral("P"));
    QCOMPARE(a.summary.response, QStringLiteral("R"));
    QCOMPARE(a.summary.documentsUsed.size(), 1);
    QCOMPARE(a.summary.documentsUsed.first().chunksUsed, std::optional<qint64>(2));

    // Any object decodes (missing keys are empty), also one with an empty prompt; such a
    // summary holds no prompt.
    const auto empty = PromptReplyHandler::decodePromptSummary(
        QJsonDocument::fromJson(R"({"render_type":"prompt_summary","data":{}})").object());
    QVERIFY(empty && empty->prompt.isEmpty());
    QCOMPARE(PromptReplyHandler::interpret(R"({"render_type":"prompt_summary","data":{}})").kind,
             Kind::NoPrompt);
    // A string that is not an object's JSON falls back to a JSON reply.
    QCOMPARE(PromptReplyHandler::interpret(
                 R"({"render_type":"prompt_summary","data":"[1]","message":"m"})")
                 .kind,
             Kind::JsonText);
}

void PromptReplyHandlerTest::hostileBodiesEndQuietly_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("deep nesting") << QByteArray(200000, '[') + QByteArray(200000, ']');
    QTest::newRow("deep object nesting") << QByteArray(100000, '{').prepend("x ");
    QByteArray manyCandidates;
    for (int i = 0; i < 100000; ++i)
        manyCandidates += "{a}";
    QTest::newRow("many invalid candidates") << manyCandidates;
    QTest::newRow("huge plain text") << QByteArray(8 * 1024 * 1024, 'x');
    QTest::newRow("quotes only") << QByteArray(100000, '"');
}

void PromptReplyHandlerTest::hostileBodiesEndQuietly()
{
    QFETCH(QByteArray, body);
    const PromptReply reply = PromptReplyHandler::interpret(body);
    // No crash and a definite answer; a body that is not JSON stays usable as text.
    QVERIFY(reply.kind == Kind::Nothing || reply.kind == Kind::PlainText ||
            reply.kind == Kind::JsonText);
}

QTEST_GUILESS_MAIN(PromptReplyHandlerTest)
#include "PromptReplyHandlerTest.moc"
