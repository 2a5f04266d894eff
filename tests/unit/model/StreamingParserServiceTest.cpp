#include "model/StreamingParserService.h"

#include <QJsonDocument>
#include <QTest>

using namespace zered;

class StreamingParserServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void extract_data();
    void extract();
    void consumesObjectsOneByOne();
    void manyInvalidCandidates();
};

void StreamingParserServiceTest::extract_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("object"); // compact JSON, or empty for no result
    QTest::addColumn<QString>("remainder");

    QTest::newRow("no brace") << "just text" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("unclosed object") << R"(data: {"a": 1)" << "" << "";
    QTest::newRow("ends inside a string") << R"({"a": "}{)" << "" << "";
    QTest::newRow("leading text dropped, remainder kept")
        << R"(event {"a":1}  {"b":)" << R"({"a":1})" << R"(  {"b":)";
    QTest::newRow("braces inside strings")
        << R"({"s":"} { }}","n":{"x":[1,{}]}}tail)" << R"({"n":{"x":[1,{}]},"s":"} { }}"})"
        << "tail";
    QTest::newRow("escaped quote does not end the string")
        << R"({"s":"a\"}b"} rest)" << R"({"s":"a\"}b"})" << " rest";
    QTest::newRow("escaped backslash lets the quote end the string")
        << R"({"s":"a\\"}x)" << R"({"s":"a\\"})" << "x";
    QTest::newRow("invalid candidate skipped") << R"({not json}{"a":1})" << R"({"a":1})" << "";
    QTest::newRow("invalid last candidate") << R"(x{not json}y)" << "" << "";
    QTest::newRow("search resumes after the failed candidate, not inside")
        << R"({x {"a":1} y}{"b":2}z)" << R"({"b":2})" << "z";
    QTest::newRow("two objects in a row") << R"({"a":1}{"b":2})" << R"({"a":1})"
                                          << R"({"b":2})";
    QTest::newRow("object of every value kind")
        << R"({"o":{"k":null},"a":[true,false],"n":-1.5e3,"s":"é"})"
        << R"({"a":[true,false],"n":-1500,"o":{"k":null},"s":"é"})" << "";
    QTest::newRow("backslash outside strings is inert") << R"(\{"a":\1})" << "" << "";
    QTest::newRow("quote with a combining mark is no quote")
        << "{\"a\":\"x\"\u0301}\"}{\"b\":1}" << R"({"b":1})" << "";
    QTest::newRow("brace with a combining mark is no brace")
        << "{\u0301\"a\":1}{\"b\":2}" << R"({"b":2})" << "";
}

void StreamingParserServiceTest::extract()
{
    QFETCH(QString, text);
    QFETCH(QString, object);
    QFETCH(QString, remainder);
    const auto got = StreamingParserService::extractFirstJSONObject(text);
    if (object.isEmpty()) {
        QVERIFY(!got.has_value());
        return;
    }
    QVERIFY(got.has_value());
    QCOMPARE(QJsonDocument(got->object).toJson(QJsonDocument::Compact),
             QJsonDocument::fromJson(object.toUtf8()).toJson(QJsonDocument::Compact));
    QCOMPARE(got->remainder, remainder);
}

// The consumer's loop: each remainder becomes the next buffer.
void StreamingParserServiceTest::consumesObjectsOneByOne()
{
    QString buffer = QStringLiteral(R"({"i":0}junk{"i":1}{bad}
{"i":2} {"i":)");
    QList<int> seen;
    while (auto next = StreamingParserService::extractFirstJSONObject(buffer)) {
        seen.append(next->object.value(QLatin1String("i")).toInt());
        buffer = next->remainder;
    }
    QCOMPARE(seen, (QList<int>{0, 1, 2}));
    QCOMPARE(buffer, QStringLiteral(R"( {"i":)"));
}

// Once a recursive retry per failed candidate: a long run must neither overflow the stack nor
// be rescanned from the start.
void StreamingParserServiceTest::manyInvalidCandidates()
{
    const QString text = QStringLiteral("{x}").repeated(200000) + QStringLiteral(R"({"ok":true}!)");
    const auto got = StreamingParserService::extractFirstJSONObject(text);
    QVERIFY(got.has_value());
    QCOMPARE(got->object.value(QLatin1String("ok")).toBool(), true);
    QCOMPARE(got->remainder, QStringLiteral("!"));
}

QTEST_GUILESS_MAIN(StreamingParserServiceTest)
#include "StreamingParserServiceTest.moc"
