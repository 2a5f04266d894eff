#include "promptbar/PromptRequest.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace zered;

Q_DECLARE_METATYPE(zered::PromptRequestFields)

namespace {

const QString kUser = QStringLiteral("6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b");
const QString kConversation = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

PromptRequestFields baseFields()
{
    PromptRequestFields f;
    f.message = QStringLiteral("  write a launch email ");
    f.userId = kUser;
    f.conversationId = kConversation;
    f.language = QStringLiteral("fr");
    return f;
}

} // namespace

class PromptRequestTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void jsonBody_data();
    void jsonBody();
    void skipBodyHasExactlyFiveKeys();
    void jsonRequestHeaders();
    void multipartBodyByteForByte();
    void multipartLeavesOutEmptyArraysAndOnboardingKeys();
    void multipartFileNameCannotForgeAPart_data();
    void multipartFileNameCannotForgeAPart();
    void boundaryIsFreshAndWellFormed();
};

void PromptRequestTest::jsonBody_data()
{
    QTest::addColumn<PromptRequestFields>("fields");
    QTest::addColumn<QJsonObject>("expected");

    const PromptRequestFields plain = baseFields();
    QTest::newRow("no documents: empty arrays, no templates key")
        << plain
        << parse(
               R"({"message":"  write a launch email ","userId":"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b",
                    "conversationId":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","response_mode":"normal",
                    "language":"fr","documents":[],"documentIds":[]})");

    PromptRequestFields docs = baseFields();
    docs.userId = QStringLiteral("anonymous");
    docs.documents =
        QJsonDocument::fromJson(
            R"([{"id":"11111111-2222-4333-8444-555555555555","title":"Brief","content":"",
             "mimeType":"text/plain"},{"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","title":"Spec"}])")
            .array();
    docs.documentIds = QJsonArray{QStringLiteral("11111111-2222-4333-8444-555555555555"),
                                  QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee")};
    docs.templates = QJsonDocument::fromJson(R"([{"title":"Email","content":""}])").array();
    QTest::newRow("documents and templates, signed out")
        << docs << parse(R"({"message":"  write a launch email ","userId":"anonymous",
                    "conversationId":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","response_mode":"normal",
                    "language":"fr",
                    "documents":[{"id":"11111111-2222-4333-8444-555555555555","title":"Brief",
                                  "content":"","mimeType":"text/plain"},
                                 {"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","title":"Spec"}],
                    "documentIds":["11111111-2222-4333-8444-555555555555",
                                   "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"],
                    "templates":[{"title":"Email","content":""}]})");

    PromptRequestFields onboarding = baseFields();
    onboarding.onboardingMode = true;
    QTest::newRow("onboarding mode")
        << onboarding
        << parse(
               R"({"message":"  write a launch email ","userId":"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b",
                    "conversationId":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","response_mode":"normal",
                    "language":"fr","documents":[],"documentIds":[],
                    "skip_clarification":true,"model":"gemini-2.0-flash"})");
}

void PromptRequestTest::jsonBody()
{
    QFETCH(PromptRequestFields, fields);
    QFETCH(QJsonObject, expected);
    QCOMPARE(PromptRequest::jsonBody(fields), expected);

    // What goes on the wire is the same object, written compactly.
    const auto request = PromptRequest::build(QUrl("http://127.0.0.1/webhook/x"), fields, {});
    QVERIFY(!request.body.contains('\n'));
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), expected);
}

void PromptRequestTest::skipBodyHasExactlyFiveKeys()
{
    const auto request = PromptRequest::buildSkip(QUrl("http://127.0.0.1/webhook/x"),
                                                  QStringLiteral("anonymous"), kConversation);
    QCOMPARE(
        QJsonDocument::fromJson(request.body).object(),
        parse(
            R"({"message":"No additional details. Generate the best prompt now with the context available.",
                       "userId":"anonymous","conversationId":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
                       "response_mode":"normal","skip_clarification":true})"));
    QCOMPARE(request.headers.size(), 1);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.timeoutMs, 60000);
}

void PromptRequestTest::jsonRequestHeaders()
{
    const auto request = PromptRequest::build(QUrl("http://127.0.0.1/webhook/x"), baseFields(), {});
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Accept-Language"), QByteArray("*"));
    QCOMPARE(request.timeoutMs, 60000);
}

void PromptRequestTest::multipartBodyByteForByte()
{
    PromptRequestFields f = baseFields();
    f.message = QStringLiteral("décris l'image");
    f.documents = QJsonDocument::fromJson(
                      R"([{"id":"11111111-2222-4333-8444-555555555555","title":"Brief"}])")
                      .array();
    f.documentIds = QJsonArray{QStringLiteral("11111111-2222-4333-8444-555555555555")};
    f.templates = QJsonDocument::fromJson(R"([{"title":"T","content":"c"}])").array();
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\r\n--\x00\xFF\xD9", 12);
    const QString boundary = QStringLiteral("RudivUD.0123456789ABCDEF0123456789ABCDEF");

    const auto request = PromptRequest::build(QUrl("http://127.0.0.1/webhook/x"), f,
                                              PromptImagePart{QString(), jpeg}, boundary);
    QCOMPARE(request.header("Content-Type"),
             QByteArray("multipart/form-data; boundary=RudivUD.0123456789ABCDEF0123456789ABCDEF"));
    QCOMPARE(request.header("Accept-Language"), QByteArray("*"));

    const QByteArray expected =
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"message\"\r\n\r\n"
        "d\xC3\xA9"
        "cris l'image\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"userId\"\r\n\r\n"
        "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"conversationId\"\r\n\r\n"
        "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"response_mode\"\r\n\r\n"
        "normal\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"language\"\r\n\r\n"
        "fr\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"documents\"\r\n\r\n"
        "[{\"id\":\"11111111-2222-4333-8444-555555555555\",\"title\":\"Brief\"}]\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"documentIds\"\r\n\r\n"
        "[\"11111111-2222-4333-8444-555555555555\"]\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"templates\"\r\n\r\n"
        "[{\"content\":\"c\",\"title\":\"T\"}]\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF\r\n"
        "Content-Disposition: form-data; name=\"image\"; filename=\"image.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n" +
        jpeg +
        "\r\n"
        "--RudivUD.0123456789ABCDEF0123456789ABCDEF--\r\n";
    QCOMPARE(request.body, expected);
}

void PromptRequestTest::multipartLeavesOutEmptyArraysAndOnboardingKeys()
{
    PromptRequestFields f = baseFields();
    f.onboardingMode = true;
    const auto request =
        PromptRequest::build(QUrl("http://127.0.0.1/webhook/x"), f,
                             PromptImagePart{QStringLiteral("Screenshot"), "JPEG"});
    const QByteArray body = request.body;
    QCOMPARE(body.count("Content-Disposition"), 6);
    for (const char* absent :
         {"documents", "documentIds", "templates", "skip_clarification", "model"})
        QVERIFY2(!body.contains(QByteArray("name=\"") + absent + "\""), absent);
    // The image part comes last and the body ends with the closing boundary.
    QVERIFY(body.lastIndexOf("name=\"language\"") < body.indexOf("name=\"image\""));
    QVERIFY(body.contains("filename=\"Screenshot.jpg\""));
    const QByteArray boundary = request.header("Content-Type").split('=').last();
    QVERIFY(body.endsWith("\r\n--" + boundary + "--\r\n"));
}

void PromptRequestTest::multipartFileNameCannotForgeAPart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expectedHeaderName");
    QTest::newRow("quote") << QStringLiteral("a\"b") << QByteArray("a%22b.jpg");
    QTest::newRow("line break and forged header")
        << QStringLiteral("x\"\r\nContent-Disposition: form-data; name=\"userId\"\r\n\r\nevil")
        << QByteArray("x%22Content-Disposition: form-data; name=%22userId%22evil.jpg");
    QTest::newRow("other controls") << QStringLiteral("a\tb\x01\x7f"
                                                      "c\u2028d")
                                    << QByteArray("abcd.jpg");
    QTest::newRow("unicode kept") << QStringLiteral("Capture d’écran")
                                  << QStringLiteral("Capture d’écran.jpg").toUtf8();
}

void PromptRequestTest::multipartFileNameCannotForgeAPart()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expectedHeaderName);
    const QString boundary = QStringLiteral("RudivUD.0123456789ABCDEF0123456789ABCDEF");
    const QByteArray body = PromptRequest::multipartBody({{QStringLiteral("message"), "m"}},
                                                         boundary, PromptImagePart{name, "J"});
    QVERIFY(
        body.contains("; filename=\"" + expectedHeaderName + "\"\r\nContent-Type: image/jpeg\r\n"));
    // Exactly the two parts we wrote: a name cannot add a header line or a part.
    QCOMPARE(body.count("\r\nContent-"), 3);
    QCOMPARE(body.count("--" + boundary.toUtf8() + "\r\n"), 2);
}

void PromptRequestTest::boundaryIsFreshAndWellFormed()
{
    const QString a = PromptRequest::newBoundary();
    const QString b = PromptRequest::newBoundary();
    QVERIFY(a != b);
    QCOMPARE(a.size(), 40);
    QVERIFY(QRegularExpression(QStringLiteral("^RudivUD\\.[0-9A-F]{32}$")).match(a).hasMatch());
}

QTEST_GUILESS_MAIN(PromptRequestTest)
#include "PromptRequestTest.moc"
