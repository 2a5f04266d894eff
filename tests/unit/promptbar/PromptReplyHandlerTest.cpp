#include "promptbar/PromptReplyHandler.h"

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
    QTest::addColumn<QString>("text"); // the final prompt, or the questions' message
    QTest::addColumn<bool>("success");

    QTest::newRow("clean success object")
        << QByteArray(R"({"status":"success","message":"  Final prompt \n"})")
        << int(Kind::JsonText) << "Final prompt" << true;
    QTest::newRow("string-wrapped object")
        << QByteArray(R"("{\"status\":\"success\",\"message\":\"line1\nline2 a\/b\"}")")
        << int(Kind::JsonText) << "line1\nline2 a/b" << true;
    QTest::newRow("prose around an object")
        << QByteArray(R"(Here you go: {"message":"P {not a brace} \"q\""} thanks!)")
        << int(Kind::JsonText) << "P {not a brace} \"q\"" << false;
    // A prompt is often text that quotes a JSON example: it is the prompt, whole. An object cut
    // out of a text is the reply only when the text is essentially that object.
    QTest::newRow("prompt quoting an example object")
        << QByteArray(R"(Act as an API designer. Return each item as {"id": 1, "name": "…"}.)")
        << int(Kind::PlainText)
        << R"(Act as an API designer. Return each item as {"id": 1, "name": "…"}.)" << false;
    QTest::newRow("prompt quoting an object with a status")
        << QByteArray(R"(Write a jq filter that turns {"status": "open"} into a CSV row.)")
        << int(Kind::PlainText)
        << R"(Write a jq filter that turns {"status": "open"} into a CSV row.)" << false;
    QTest::newRow("prompt quoting an object with a message")
        << QByteArray(R"(You are a greeter bot. Answer {"message":"hi"} to every hello.)")
        << int(Kind::PlainText)
        << R"(You are a greeter bot. Answer {"message":"hi"} to every hello.)" << false;
    QTest::newRow("reply object after a long explanation is text")
        << QByteArray(R"(Below is the reply object our service sends back: {"message":"P"})")
        << int(Kind::PlainText)
        << R"(Below is the reply object our service sends back: {"message":"P"})" << false;
    QTest::newRow("reply after a short lead-in")
        << QByteArray(R"(Here you go: {"status":"success","message":"P"})") << int(Kind::JsonText)
        << "P" << true;
    QTest::newRow("failure after a short lead-in")
        << QByteArray(R"(Sorry: {"status":"error","message":"quota"})") << int(Kind::Failure)
        << "quota" << false;
    QTest::newRow("reply in a code fence")
        << QByteArray("```json\n{\"status\":\"success\",\"message\":\"P\"}\n```")
        << int(Kind::JsonText) << "P" << true;
    QTest::newRow("array holding an object without a reply's keys")
        << QByteArray(R"([{"prompt":"Act as a chef."}])") << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("invalid braces then a valid object")
        << QByteArray(R"(see {oops} and {"message":"second"})") << int(Kind::JsonText) << "second"
        << false;
    QTest::newRow("array of objects gives its first object")
        << QByteArray(R"([{"message":"first"},{"message":"second"}])") << int(Kind::JsonText)
        << "first" << false;
    QTest::newRow("array without objects is plain text")
        << QByteArray(R"([1, 2, 3])") << int(Kind::PlainText) << "[1, 2, 3]" << false;
    QTest::newRow("unbalanced brace is plain text")
        << QByteArray("  {\"message\": \"half  ") << int(Kind::PlainText) << "{\"message\": \"half"
        << false;
    QTest::newRow("plain text trimmed")
        << QByteArray("\n  Write a haiku about rain.\t\n") << int(Kind::PlainText)
        << "Write a haiku about rain." << false;
    QTest::newRow("JSON string literal gives its text")
        << QByteArray(R"( "Act as a \"chef\".\n" )") << int(Kind::PlainText) << "Act as a \"chef\"."
        << false;
    QTest::newRow("JSON string literal holding a failure")
        << QByteArray(R"("{\"status\":\"fail\",\"message\":\"say \\\"no\\\"\"}")")
        << int(Kind::Failure) << "say \"no\"" << false;
    // A JSON object is a prompt only through its message (or a summary's prompt), under a
    // "success" status or none; its own JSON is never one.
    QTest::newRow("status reply without message")
        << QByteArray(R"({"status":"success"})") << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("non-string status and message")
        << QByteArray(R"({"status":true,"message":["x"]})") << int(Kind::Failure) << "" << false;
    QTest::newRow("object without a message")
        << QByteArray(R"({"tone":"warm"})") << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("empty object") << QByteArray("{}") << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("empty error alone")
        << QByteArray(R"({"error":""})") << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("prompt under another key")
        << QByteArray(R"({"prompt":"Act as a chef."})") << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("message without a status")
        << QByteArray(R"({"message":"P","code":7})") << int(Kind::JsonText) << "P" << false;
    QTest::newRow("success in capitals, padded")
        << QByteArray(R"({"status":" Success ","message":"p"})") << int(Kind::JsonText) << "p"
        << true;
    // A failure the workflow reports is no prompt; `text` is what it said.
    QTest::newRow("status error")
        << QByteArray(R"({"status":"error","message":"Workflow failed: quota exceeded"})")
        << int(Kind::Failure) << "Workflow failed: quota exceeded" << false;
    QTest::newRow("status fail")
        << QByteArray(R"({"status":"fail","message":"Workflow failed: quota exceeded"})")
        << int(Kind::Failure) << "Workflow failed: quota exceeded" << false;
    QTest::newRow("status as numeric text")
        << QByteArray(R"({"status":"500","message":"Internal server error"})") << int(Kind::Failure)
        << "Internal server error" << false;
    QTest::newRow("code as numeric text")
        << QByteArray(R"({"code":" 500 ","message":"x"})") << int(Kind::Failure) << "x" << false;
    QTest::newRow("error code beside a success status")
        << QByteArray(R"({"status":"success","statusCode":"502","message":"P"})")
        << int(Kind::Failure) << "P" << false;
    QTest::newRow("numeric status below 400")
        << QByteArray(R"({"status":200,"message":"P"})") << int(Kind::Failure) << "P" << false;
    QTest::newRow("status failed, in capitals")
        << QByteArray(R"({"status":"FAILED","message":" timed out "})") << int(Kind::Failure)
        << "timed out" << false;
    QTest::newRow("error text beside a message")
        << QByteArray(R"({"error":"quota exceeded","message":"Here is your prompt"})")
        << int(Kind::Failure) << "quota exceeded" << false;
    QTest::newRow("error object") << QByteArray(
                                         R"({"error":{"code":429,"message":"Too many requests"}})")
                                  << int(Kind::Failure) << "Too many requests" << false;
    QTest::newRow("error that says nothing")
        << QByteArray(R"({"error":true})") << int(Kind::Failure) << "" << false;
    QTest::newRow("error in a string literal")
        << QByteArray(R"("{"status":"error","message":"down"}")") << int(Kind::Failure) << "down"
        << false;
    QTest::newRow("error inside prose")
        << QByteArray(R"(Sorry: {"status":"error","message":"down"})") << int(Kind::Failure)
        << "down" << false;
    QTest::newRow("null error is no failure")
        << QByteArray(R"({"status":"success","error":null,"message":"P"})") << int(Kind::JsonText)
        << "P" << true;
    QTest::newRow("false error is no failure")
        << QByteArray(R"({"error":false,"message":"P"})") << int(Kind::JsonText) << "P" << false;
    QTest::newRow("empty error is no failure")
        << QByteArray(R"({"error":" ","message":"P"})") << int(Kind::JsonText) << "P" << false;
    QTest::newRow("another status is no prompt")
        << QByteArray(R"({"status":"done","message":"P"})") << int(Kind::Failure) << "P" << false;
    QTest::newRow("question form")
        << QByteArray(R"({"status":"question","message":"A few details","data":{"fields":[
                      {"id":"tone","type":"single_choice","label":"Tone","options":["Warm","Dry"]}]}})")
        << int(Kind::Questions) << "A few details" << false;
    QTest::newRow("interactive_form render type")
        << QByteArray(R"({"render_type":"interactive_form","data":{"fields":[
                      {"id":"t","type":"toggle","label":"Examples?"}]}})")
        << int(Kind::Questions) << "" << false;
    QTest::newRow("question form without usable fields")
        << QByteArray(R"({"status":"question","message":"m","data":{"fields":[
                      {"id":"x","type":"dropdown","label":"L"}]}})")
        << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("question form whose fields are not all objects")
        << QByteArray(
               R"({"status":"question","data":{"fields":[{"id":"t","type":"toggle","label":"L"},3]}})")
        << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("question form without fields")
        << QByteArray(R"({"status":"Question","message":"Tell me more","data":{}})")
        << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("question form beside a failure")
        << QByteArray(R"({"status":"question","success":false,"data":{"fields":[
                      {"id":"t","type":"toggle","label":"L"}]}})")
        << int(Kind::Failure) << "" << false;
    QTest::newRow("form render type under a failed status")
        << QByteArray(R"({"render_type":"interactive_form","status":"fail","data":{"fields":[
                      {"id":"t","type":"toggle","label":"L"}]}})")
        << int(Kind::Failure) << "" << false;
    QTest::newRow("summary without data is a JSON reply")
        << QByteArray(R"({"render_type":"prompt_summary","status":"success","message":"fallback"})")
        << int(Kind::JsonText) << "fallback" << true;
    QTest::newRow("summary with data as a number and no message")
        << QByteArray(R"({"render_type":"prompt_summary","data":3})") << int(Kind::NoPrompt) << ""
        << false;
    QTest::newRow("summary with an empty prompt")
        << QByteArray(
               R"({"render_type":"prompt_summary","data":{"response":"Here you go","prompt":" "}})")
        << int(Kind::NoPrompt) << "" << false;
    QTest::newRow("summary under another status")
        << QByteArray(
               R"({"render_type":"prompt_summary","status":"partial","data":{"prompt":"P"}})")
        << int(Kind::Failure) << "" << false;
    QTest::newRow("empty message and empty raw text")
        << QByteArray("  \n ") << int(Kind::Nothing) << "" << false;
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
