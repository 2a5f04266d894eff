#include "model/StreamingParserService.h"

#include <QJsonDocument>
#include <QRandomGenerator>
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
    void pendingTextTakesWhatAFreshSearchWould_data();
    void pendingTextTakesWhatAFreshSearchWould();
    void pendingTextAgreesOnRandomLines();
};

namespace {

// What the reader of a streamed reply sees line by line: the objects taken after each append,
// as compact JSON, then "|" and the text left pending. Once with a fresh search of the whole
// pending text after each line, once with PendingJsonText.
QStringList byFreshSearch(const QStringList& lines)
{
    QStringList out;
    QString pending;
    for (const QString& line : lines) {
        pending += line;
        while (auto next = StreamingParserService::extractFirstJSONObject(pending)) {
            out.append(
                QString::fromUtf8(QJsonDocument(next->object).toJson(QJsonDocument::Compact)));
            pending = next->remainder;
        }
        out.append(QLatin1Char('|') + pending);
    }
    return out;
}

QStringList byPendingText(const QStringList& lines)
{
    QStringList out;
    PendingJsonText pending;
    for (const QString& line : lines) {
        pending.append(line);
        while (auto object = pending.takeObject())
            out.append(QString::fromUtf8(QJsonDocument(*object).toJson(QJsonDocument::Compact)));
        out.append(QLatin1Char('|') + pending.text().toString());
    }
    return out;
}

} // namespace

void StreamingParserServiceTest::extract_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("object"); // compact JSON, or empty for no result
    QTest::addColumn<QString>("remainder");

    QTest::newRow("no brace") << "just text"
                              << ""
                              << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("unclosed object") << R"(data: {"a": 1)"
                                     << ""
                                     << "";
    QTest::newRow("ends inside a string") << R"({"a": "}{)"
                                          << ""
                                          << "";
    QTest::newRow("leading text dropped, remainder kept") << R"(event {"a":1}  {"b":)"
                                                          << R"({"a":1})"
                                                          << R"(  {"b":)";
    QTest::newRow("braces inside strings") << R"({"s":"} { }}","n":{"x":[1,{}]}}tail)"
                                           << R"({"n":{"x":[1,{}]},"s":"} { }}"})"
                                           << "tail";
    QTest::newRow("escaped quote does not end the string") << R"({"s":"a\"}b"} rest)"
                                                           << R"({"s":"a\"}b"})"
                                                           << " rest";
    QTest::newRow("escaped backslash lets the quote end the string") << R"({"s":"a\\"}x)"
                                                                     << R"({"s":"a\\"})"
                                                                     << "x";
    QTest::newRow("invalid candidate skipped") << R"({not json}{"a":1})"
                                               << R"({"a":1})"
                                               << "";
    QTest::newRow("invalid last candidate") << R"(x{not json}y)"
                                            << ""
                                            << "";
    QTest::newRow("search resumes after the failed candidate, not inside")
        << R"({x {"a":1} y}{"b":2}z)"
        << R"({"b":2})"
        << "z";
    QTest::newRow("two objects in a row") << R"({"a":1}{"b":2})"
                                          << R"({"a":1})"
                                          << R"({"b":2})";
    QTest::newRow("object of every value kind")
        << R"({"o":{"k":null},"a":[true,false],"n":-1.5e3,"s":"é"})"
        << R"({"a":[true,false],"n":-1500,"o":{"k":null},"s":"é"})"
        << "";
    QTest::newRow("backslash outside strings is inert") << R"(\{"a":\1})"
                                                        << ""
                                                        << "";
    QTest::newRow("quote with a combining mark is no quote") << "{\"a\":\"x\"\u0301}\"}{\"b\":1}"
                                                             << R"({"b":1})"
                                                             << "";
    QTest::newRow("brace with a combining mark is no brace") << "{\u0301\"a\":1}{\"b\":2}"
                                                             << R"({"b":2})"
                                                             << "";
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

void StreamingParserServiceTest::pendingTextTakesWhatAFreshSearchWould_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("object over three lines") << QStringList{R"({"a":)", "1,", R"("b":2}x)"};
    QTest::newRow("two objects on one line, then a half")
        << QStringList{R"({"a":1}{"b":2}{"c")", R"(:3})"};
    QTest::newRow("unbalanced brace holds everything back")
        << QStringList{"{ never closed", R"({"a":1})", R"({"b":2})"};
    QTest::newRow("invalid candidate closing at a line end")
        << QStringList{"{x", "}", R"({"a":1})"};
    QTest::newRow("quote ending a line, combining mark next")
        << QStringList{R"({"a":"x")", "\u0301}", R"("{"b":1}"})"};
    QTest::newRow("brace ending a line, combining mark next")
        << QStringList{R"(x{)", "\u0301\"a\":{\"c\":1}", R"({"b":2})"};
    QTest::newRow("backslash ending a line inside a string")
        << QStringList{R"({"s":"a\)", R"("}"})", R"(x{"b":2})"};
    QTest::newRow("list around an object") << QStringList{"[", R"({"output":"x"})", "]"};
    QTest::newRow("one-character lines") << QString(R"(a{"k":"}"}{x}{"n":1})").split(QString());
}

void StreamingParserServiceTest::pendingTextTakesWhatAFreshSearchWould()
{
    QFETCH(QStringList, lines);
    QCOMPARE(byPendingText(lines), byFreshSearch(lines));
}

// Short lines of the characters the scan cares about, combining marks included.
void StreamingParserServiceTest::pendingTextAgreesOnRandomLines()
{
    const QList<QString> pieces{"{", "}", "\"", "\\",         "\u0301", "a", ":",
                                "1", ",", " ",  R"({"k":1})", "[",      "]"};
    QRandomGenerator random(19);
    for (int round = 0; round < 3000; ++round) {
        QStringList lines;
        const int count = random.bounded(1, 8);
        for (int l = 0; l < count; ++l) {
            QString line;
            const int length = random.bounded(0, 7);
            for (int c = 0; c < length; ++c)
                line += pieces[random.bounded(int(pieces.size()))];
            lines.append(line);
        }
        const QStringList expected = byFreshSearch(lines);
        const QStringList got = byPendingText(lines);
        if (got != expected)
            QFAIL(qPrintable(
                QStringLiteral("lines %1: %2 instead of %3")
                    .arg(lines.join(QStringLiteral(" / ")), got.join(' '), expected.join(' '))));
    }
}

QTEST_GUILESS_MAIN(StreamingParserServiceTest)
#include "StreamingParserServiceTest.moc"
