#include "model/PromptSummary.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace zered;

namespace {
PromptSummary decode(const QByteArray& json)
{
    return PromptSummary::fromJson(QJsonDocument::fromJson(json).object());
}
} // namespace

class PromptSummaryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lenientDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("understood");
        QTest::addColumn<QStringList>("included");
        QTest::addColumn<int>("documents");

        QTest::newRow("empty object")
            << QByteArray("{}") << "" << QStringList{} << QStringList{} << 0;
        QTest::newRow("all good") << QByteArray(
                                         R"({"prompt":"P","understood":["a","b"],"included":["c"],
                "documents_used":[{"id":"1","title":"T","snippet":"s","chunks_used":3}]})")
                                  << "P" << QStringList{"a", "b"} << QStringList{"c"} << 1;
        QTest::newRow("understood as a string")
            << QByteArray(R"({"understood":"a","included":["c"]})") << "" << QStringList{}
            << QStringList{"c"} << 0;
        QTest::newRow("one bad element empties the list")
            << QByteArray(R"({"understood":["a",1,"b"],"included":["c"]})") << "" << QStringList{}
            << QStringList{"c"} << 0;
        QTest::newRow("prompt null and number") << QByteArray(R"({"prompt":null,"response":5})")
                                                << "" << QStringList{} << QStringList{} << 0;
        QTest::newRow("document without title empties the documents")
            << QByteArray(R"({"prompt":"P","documents_used":[{"id":"1","title":"A"},
                {"id":"2","title":"B"},{"id":"3"}]})")
            << "P" << QStringList{} << QStringList{} << 0;
        QTest::newRow("document id as number")
            << QByteArray(R"({"documents_used":[{"id":1,"title":"A"}]})") << "" << QStringList{}
            << QStringList{} << 0;
        QTest::newRow("chunks as text")
            << QByteArray(R"({"documents_used":[{"id":"1","title":"A","chunks_used":"3"}]})") << ""
            << QStringList{} << QStringList{} << 0;
        QTest::newRow("chunks null")
            << QByteArray(R"({"documents_used":[{"id":"1","title":"A","chunks_used":null}]})") << ""
            << QStringList{} << QStringList{} << 1;
    }

    void lenientDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, prompt);
        QFETCH(QStringList, understood);
        QFETCH(QStringList, included);
        QFETCH(int, documents);
        const PromptSummary s = decode(json);
        QCOMPARE(s.prompt, prompt);
        QCOMPARE(s.understood, understood);
        QCOMPARE(s.included, included);
        QCOMPARE(s.documentsUsed.size(), documents);
    }

    void notAnObject()
    {
        QVERIFY(!PromptSummary::fromJson(QJsonValue(QJsonArray{1})));
        QVERIFY(PromptSummary::fromJson(QJsonValue(QJsonObject{})));
    }

    void encoding()
    {
        const QJsonObject empty = decode("{}").toJson();
        QCOMPARE(empty.size(), 6);
        QCOMPARE(empty.value("response").toString(""), QString(""));
        QVERIFY(empty.value("response").isString());
        QVERIFY(empty.value("documents_used").isArray());

        DocumentReference bare{"id", "T", std::nullopt, std::nullopt};
        QCOMPARE(bare.toJson().keys(), (QStringList{"id", "title"}));

        const PromptSummary s = decode(R"({"response":"r","prompt":"p","assumptions":["x"],
            "documents_used":[{"id":"1","title":"A","chunks_used":0}]})");
        QCOMPARE(PromptSummary::fromJson(s.toJson()), s);
        QCOMPARE(qHash(PromptSummary::fromJson(s.toJson())), qHash(s));
    }

    void referenceEquality()
    {
        const DocumentReference a{"1", "A", std::nullopt, std::nullopt};
        DocumentReference b = a;
        b.title = "B";
        QVERIFY(a != b);
        b = a;
        b.chunksUsed = 0;
        QVERIFY(a != b);
        QString error;
        QVERIFY(!DocumentReference::fromJson(QJsonObject{{"id", "1"}}, &error));
        QVERIFY(error.contains("title"));
    }
};

QTEST_GUILESS_MAIN(PromptSummaryTest)
#include "PromptSummaryTest.moc"
