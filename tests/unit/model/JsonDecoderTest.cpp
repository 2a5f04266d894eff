#include "model/JsonDecoder.h"

#include <QJsonDocument>
#include <QTest>

using namespace zered;

namespace {
// A record that reads when "n" is a whole number; its reason names the key as real records do.
struct Counted
{
    qint64 n = 0;

    static std::optional<Counted> fromJson(const QJsonObject& object, QString* error = nullptr)
    {
        json::Decoder d(object);
        Counted c;
        c.n = d.optInteger("n").value_or(-1);
        if (c.n < 0)
            d.fail(QStringLiteral("n"), QStringLiteral("missing"));
        if (!d.finish(error))
            return std::nullopt;
        return c;
    }
};

QJsonArray array(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).array();
}

QList<qint64> counts(const QList<Counted>& records)
{
    QList<qint64> out;
    for (const Counted& c : records)
        out.append(c.n);
    return out;
}
} // namespace

class JsonDecoderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("errorStart");

        QTest::newRow("object") << QByteArray(R"({"a": 1})") << true << QString();
        QTest::newRow("empty object, blanks around") << QByteArray(" \n{}\t ") << true << QString();
        QTest::newRow("nothing") << QByteArray() << false << QStringLiteral("not JSON");
        QTest::newRow("cut short")
            << QByteArray(R"({"a": )") << false << QStringLiteral("not JSON");
        QTest::newRow("text after the object")
            << QByteArray("{} {}") << false << QStringLiteral("not JSON");
        QTest::newRow("array") << QByteArray("[{}]") << false
                               << QStringLiteral("expected an object");
        // The document reader refuses a top-level scalar itself; either way it is no object.
        QTest::newRow("scalar") << QByteArray("42") << false << QString();
        QTest::newRow("null") << QByteArray("null") << false << QString();
    }

    void parseObject()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reads);
        QFETCH(QString, errorStart);
        QString error;
        const std::optional<QJsonObject> object = json::parseObject(bytes, &error);
        QCOMPARE(object.has_value(), reads);
        QVERIFY2(reads ? error.isEmpty() : !error.isEmpty() && error.startsWith(errorStart),
                 qPrintable(error));
        // Without a place for the reason it answers alike.
        QCOMPARE(json::parseObject(bytes).has_value(), reads);
    }

    // The same lists read whole (the first bad element fails them) and element by element (bad
    // ones left out, each reported).
    void recordLists_data()
    {
        QTest::addColumn<QByteArray>("elements");
        QTest::addColumn<qsizetype>("badIndex");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QList<qint64>>("kept");
        QTest::addColumn<QList<qsizetype>>("skipped");

        QTest::newRow("empty") << QByteArray("[]") << qsizetype(-1) << QString() << QList<qint64>{}
                               << QList<qsizetype>{};
        QTest::newRow("all read") << QByteArray(R"([{"n": 1}, {"n": 2}])") << qsizetype(-1)
                                  << QString() << QList<qint64>{1, 2} << QList<qsizetype>{};
        QTest::newRow("not an object") << QByteArray(R"([{"n": 1}, "x", null, {"n": 3}])")
                                       << qsizetype(1) << QStringLiteral("expected an object")
                                       << QList<qint64>{1, 3} << QList<qsizetype>{1, 2};
        QTest::newRow("record that does not read")
            << QByteArray(R"([{"n": 1}, {"n": 2.5}, {}])") << qsizetype(1)
            << QStringLiteral("\"n\": expected a whole number") << QList<qint64>{1}
            << QList<qsizetype>{1, 2};
    }

    void recordLists()
    {
        QFETCH(QByteArray, elements);
        QFETCH(qsizetype, badIndex);
        QFETCH(QString, why);
        QFETCH(QList<qint64>, kept);
        QFETCH(QList<qsizetype>, skipped);

        json::ElementError bad;
        const auto whole = json::readRecords<Counted>(array(elements), {}, &bad);
        QCOMPARE(whole.has_value(), badIndex < 0);
        if (whole)
            QCOMPARE(counts(*whole), kept);
        QCOMPARE(bad.index, badIndex);
        QCOMPARE(bad.why, why);

        QList<qsizetype> reported;
        const QList<Counted> each =
            json::readEachRecord<Counted>(array(elements), json::FromJson<Counted>(),
                                          [&](qsizetype index, const QString& reason) {
                                              QVERIFY(!reason.isEmpty());
                                              reported.append(index);
                                          });
        QCOMPARE(counts(each), kept);
        QCOMPARE(reported, skipped);
    }

    // A list inside a record names the element that failed it.
    void recordListInRecord()
    {
        const QJsonObject object = QJsonDocument::fromJson(R"({"items": [{"n": 1}, 7]})").object();
        json::Decoder d(object);
        QVERIFY(!d.optRecordList<Counted>("items"));
        QCOMPARE(d.error(), QStringLiteral("\"items[1]\": expected an object"));
    }

    // The lenient reader takes a value of the expected kind and nothing else: anything missing,
    // null or of another kind is absent, a whole number only within 2^53, a list only whole.
    void lenientFields_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QVariant>("string");
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<QVariant>("integer");
        QTest::addColumn<QVariant>("strings");
        QTest::addColumn<QVariant>("uuid");
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<int>("records"); // -1: absent

        const QVariant none;
        const QUuid id(QStringLiteral("{6F9619FF-8B86-4011-B42D-00C04FC964FF}"));
        QTest::newRow("missing") << QByteArray() << none << none << none << none << none << none
                                 << -1;
        QTest::newRow("null") << QByteArray("null") << none << none << none << none << none << none
                              << -1;
        QTest::newRow("text") << QByteArray(R"("abc")") << QVariant("abc") << none << none << none
                              << none << none << -1;
        QTest::newRow("number as text") << QByteArray(R"("12")") << QVariant("12") << none << none
                                        << none << none << none << -1;
        QTest::newRow("uuid") << QByteArray(R"("6f9619ff-8b86-4011-b42d-00c04fc964ff")")
                              << QVariant("6f9619ff-8b86-4011-b42d-00c04fc964ff") << none << none
                              << none << QVariant(id) << none << -1;
        QTest::newRow("date") << QByteArray(R"("2026-01-02T03:04:05.123+00:00")")
                              << QVariant("2026-01-02T03:04:05.123+00:00") << none << none << none
                              << none
                              << QVariant(
                                     QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 123), Qt::UTC))
                              << -1;
        QTest::newRow("whole number") << QByteArray("12") << none << QVariant(12.0)
                                      << QVariant(qint64(12)) << none << none << none << -1;
        QTest::newRow("fraction") << QByteArray("1.5") << none << QVariant(1.5) << none << none
                                  << none << none << -1;
        QTest::newRow("2^53") << QByteArray("9007199254740992") << none
                              << QVariant(9007199254740992.0) << QVariant(qint64(9007199254740992))
                              << none << none << none << -1;
        QTest::newRow("minus 2^53")
            << QByteArray("-9007199254740992") << none << QVariant(-9007199254740992.0)
            << QVariant(qint64(-9007199254740992)) << none << none << none << -1;
        QTest::newRow("past 2^53")
            << QByteArray("9007199254740994") << none << QVariant(9007199254740994.0) << none
            << none << none << none << -1;
        QTest::newRow("true") << QByteArray("true") << none << none << none << none << none << none
                              << -1;
        QTest::newRow("object") << QByteArray(R"({"n": 1})") << none << none << none << none << none
                                << none << -1;
        QTest::newRow("empty list") << QByteArray("[]") << none << none << none
                                    << QVariant(QStringList{}) << none << none << 0;
        QTest::newRow("texts") << QByteArray(R"(["a", "b"])") << none << none << none
                               << QVariant(QStringList{"a", "b"}) << none << none << -1;
        QTest::newRow("a number among texts")
            << QByteArray(R"(["a", 1, "b"])") << none << none << none << none << none << none << -1;
        QTest::newRow("records") << QByteArray(R"([{"n": 1}, {"n": 2}])") << none << none << none
                                 << none << none << none << 2;
        QTest::newRow("one record that does not read")
            << QByteArray(R"([{"n": 1}, {}])") << none << none << none << none << none << none
            << -1;
    }

    void lenientFields()
    {
        QFETCH(QByteArray, value);
        QFETCH(QVariant, string);
        QFETCH(QVariant, number);
        QFETCH(QVariant, integer);
        QFETCH(QVariant, strings);
        QFETCH(QVariant, uuid);
        QFETCH(QVariant, date);
        QFETCH(int, records);

        const QJsonObject object = value.isEmpty()
                                       ? QJsonObject{}
                                       : QJsonDocument::fromJson("{\"v\": " + value + "}").object();
        const json::Lenient read(object);
        const auto asVariant = [](const auto& v) {
            return v ? QVariant::fromValue(*v) : QVariant();
        };
        QCOMPARE(asVariant(read.string("v")), string);
        QCOMPARE(asVariant(read.number("v")), number);
        QCOMPARE(asVariant(read.integer("v")), integer);
        QCOMPARE(asVariant(read.stringList("v")), strings);
        QCOMPARE(asVariant(read.uuid("v")), uuid);
        QCOMPARE(asVariant(read.backendDate("v")), date);
        const auto list = read.recordList<Counted>("v");
        QCOMPARE(list ? int(list->size()) : -1, records);
    }
};

QTEST_GUILESS_MAIN(JsonDecoderTest)
#include "JsonDecoderTest.moc"
