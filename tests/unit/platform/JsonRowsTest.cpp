#include "platform/supabase/JsonRows.h"
#include "model/Error.h"

#include <QJsonDocument>
#include <QTest>

using namespace zered;

// The rows of an answer read from its own bytes must be what Qt's reader makes of the same
// answer, value for value.
class JsonRowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesAreQtsValues_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("none") << QByteArray("[]");
        QTest::newRow("one row, spaces everywhere")
            << QByteArray(" [ { \"id\" : \"a\" , \"n\" : 1 } ]\r\n");
        QTest::newRow("a few rows")
            << QByteArray("[{\"id\":\"a\",\"t\":\"x\"},{\"id\":\"b\",\"t\":null},{\"id\":\"c\"}]");
        QTest::newRow("escapes") << QByteArray(
            "[{\"t\":\"line\\nnext\\ttab \\\"quoted\\\" back\\\\slash \\/ \\b\\f\\r\"}]");
        QTest::newRow("unicode, raw and escaped")
            << QByteArray("[{\"t\":\"caf\xC3\xA9 \\u00e9t\\u00E9 \xF0\x9F\x98\x80 \\ud83d\\ude00 "
                          "\xE2\x82\xAC\"}]");
        QTest::newRow("numbers") << QByteArray(
            "[{\"a\":0,\"b\":-0,\"c\":42,\"d\":-7.25,\"e\":1e3,\"f\":2.5E-3,\"g\":"
            "123456789012345678901,\"h\":9007199254740993}]");
        QTest::newRow("literals") << QByteArray("[{\"a\":true,\"b\":false,\"c\":null}]");
        QTest::newRow("nested") << QByteArray(
            "[{\"tags\":[\"a\",\"b\\n\"],\"o\":{\"k\":[1,{\"x\":\"}]\"}]},\"e\":[],\"f\":{}}]");
        QTest::newRow("a later duplicate key wins") << QByteArray("[{\"a\":1,\"a\":\"two\"}]");
        QTest::newRow("a key beyond ASCII") << QByteArray("[{\"caf\xC3\xA9\":1,\"\xC3\xBF\":2}]");
        QTest::newRow("escaped key") << QByteArray("[{\"\\u0061\":\"via escape\"}]");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[{\"a\":1}]");
        QTest::newRow("long text")
            << QByteArray("[{\"t\":\"" + QByteArray(70000, 'z') + "\\n" +
                          QByteArray(33, '"').replace("\"", "\\\"") + "\"}]");
    }
    void valuesAreQtsValues()
    {
        QFETCH(QByteArray, answer);
        const QJsonArray expected = QJsonDocument::fromJson(answer).array();
        const JsonRows rows = JsonRows::parse(answer);
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonObject object = expected.at(i).toObject();
            const JsonRow row = rows.row(i);
            QCOMPARE(row.toObject(), object);
            for (auto it = object.begin(); it != object.end(); ++it) {
                const JsonField field = row.value(QLatin1StringView(it.key().toLatin1()));
                QCOMPARE(field.toJsonValue(), it.value());
                QCOMPARE(field.isString(), it.value().isString());
                QCOMPARE(field.isDouble(), it.value().isDouble());
                QCOMPARE(field.toString(), it.value().toString());
                QCOMPARE(field.toUtf8(), it.value().toString().toUtf8());
                QCOMPARE(field.toDouble(), it.value().toDouble());
            }
            QVERIFY(row.value(QLatin1StringView("missing")).isUndefined());
        }
        QCOMPARE(rows.toJsonArray(), expected);
    }

    void answersThatAreNoRowsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("an object") << QByteArray("{\"a\":1}");
        QTest::newRow("no opening bracket") << QByteArray("S]");
        QTest::newRow("not objects") << QByteArray("[1,2]");
        QTest::newRow("cut short") << QByteArray("[{\"a\":\"b\"}");
        QTest::newRow("open string") << QByteArray("[{\"a\":\"b}]");
        QTest::newRow("trailing comma") << QByteArray("[{\"a\":1},]");
        QTest::newRow("text after") << QByteArray("[{\"a\":1}] x");
        QTest::newRow("missing colon") << QByteArray("[{\"a\" 1}]");
        QTest::newRow("leading zero") << QByteArray("[{\"a\":01}]");
        QTest::newRow("bare minus") << QByteArray("[{\"a\":-}]");
        QTest::newRow("a number past a double") << QByteArray("[{\"a\":-0.5e5555}]");
        QTest::newRow("bad literal") << QByteArray("[{\"a\":tru}]");
        QTest::newRow("unknown escape") << QByteArray("[{\"a\":\"\\x\"}]");
        QTest::newRow("short unicode escape") << QByteArray("[{\"a\":\"\\u12\"}]");
        QTest::newRow("control character") << QByteArray("[{\"a\":\"x\x01y\"}]");
        QTest::newRow("invalid UTF-8") << QByteArray("[{\"a\":\"\xC3\x28\"}]");
        QTest::newRow("overlong UTF-8") << QByteArray("[{\"a\":\"\xC0\xAF\"}]");
        QTest::newRow("UTF-8 surrogate") << QByteArray("[{\"a\":\"\xED\xA0\x80\"}]");
        QTest::newRow("past U+10FFFF") << QByteArray("[{\"a\":\"\xF4\x90\x80\x80\"}]");
        QTest::newRow("cut UTF-8") << QByteArray("[{\"a\":\"\xE2\x82\"}]");
    }
    void answersThatAreNoRowsAreRefused()
    {
        QFETCH(QByteArray, answer);
        QVERIFY_THROWS_EXCEPTION(Error, JsonRows::parse(answer));
    }

    // UTF-8 cannot hold a lone surrogate: it is given as Qt's conversion gives it.
    void loneSurrogatesInUtf8()
    {
        const JsonRows rows = JsonRows::parse(
            "[{\"a\":\"x\\ud800y\",\"b\":\"\\ude00\",\"c\":\"\\ud800\\ud83d\\ude00\"}]");
        const JsonRow row = rows.row(0);
        for (const char* key : {"a", "b", "c"}) {
            const JsonField field = row.value(QLatin1StringView(key));
            QCOMPARE(field.toUtf8(), field.toString().toUtf8());
        }
        QCOMPARE(row.value(QLatin1StringView("c")).toUtf8(), QByteArray("?\xF0\x9F\x98\x80"));
        QCOMPARE(row.value(QLatin1StringView("a")).toString(), QString::fromUtf16(u"x\xd800y"));
    }

    // A text that begins with a byte order mark (a note from a file that had one) keeps it, as
    // the answer holds it, after an escape too; Qt's reader would drop it.
    void aTextBeginningWithAByteOrderMarkKeepsIt()
    {
        const JsonRows rows =
            JsonRows::parse("[{\"a\":\"\xEF\xBB\xBFnote\",\"b\":\"x\\n\xEF\xBB\xBFy\"}]");
        const JsonRow row = rows.row(0);
        QCOMPARE(row.value(QLatin1StringView("a")).toString(), QStringLiteral("\uFEFFnote"));
        QCOMPARE(row.value(QLatin1StringView("a")).toUtf8(), QByteArray("\xEF\xBB\xBFnote"));
        QCOMPARE(row.value(QLatin1StringView("b")).toString(), QStringLiteral("x\n\uFEFFy"));
    }

    // Pages join in order, and a row read twice can be left out.
    void pagesJoinAndDropRows()
    {
        JsonRows rows = JsonRows::parse("[{\"id\":1},{\"id\":2}]");
        rows.append(JsonRows::parse("[{\"id\":2},{\"id\":3}]"));
        QCOMPARE(rows.size(), 4);
        rows.removeRows({false, false, true, false});
        QCOMPARE(rows.toJsonArray(),
                 QJsonDocument::fromJson("[{\"id\":1},{\"id\":2},{\"id\":3}]").array());
    }
};

QTEST_GUILESS_MAIN(JsonRowsTest)
#include "JsonRowsTest.moc"
