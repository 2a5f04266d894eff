
#include "support/RecordPrinters.h"

#include <QTest>

#include <memory>

using namespace zered;

namespace {
// The call QCOMPARE makes on a failure: unqualified, from QTest, so that the records' own
// printers are found beside them.
template <typename T>
char* print(const T& value)
{
    using QTest::toString;
    return toString(value);
}
} // namespace

Q_DECLARE_METATYPE(std::function<char*()>)

// What a failing QCOMPARE prints for the records: every field, nested records and absent
// values included, so that the difference can be read off the failure.
class RecordPrintersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failingComparesShowTheValues_data()
    {
        QTest::addColumn<std::function<char*()>>("printing");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("slider range") << std::function<char*()>([] {
            return print(SliderRange{0, 10, 0.5});
        }) << QByteArray("SliderRange(lower: 0, upper: 10, step: 0.5)");
        InteractiveElement element;
        element.id = QStringLiteral("tone");
        element.type = InteractiveElementType::SingleChoice;
        element.label = QStringLiteral("Which tone?");
        element.options = QStringList{QStringLiteral("Warm"), QStringLiteral("Dry")};
        QTest::newRow("question field, absent values")
            << std::function<char*()>([element] { return print(element); })
            << QByteArray("InteractiveElement(id: \"tone\", type: \"single_choice\", label: "
                          "\"Which tone?\", options: QList(\"Warm\", \"Dry\"), min: nullopt, "
                          "max: nullopt, step: nullopt, unit: nullopt)");
        PromptSummary summary;
        summary.prompt = QStringLiteral("P");
        summary.documentsUsed = {
            DocumentReference{QStringLiteral("d1"), QStringLiteral("Notes"), std::nullopt, 2}};
        QTest::newRow("summary with a nested record")
            << std::function<char*()>([summary] { return print(summary); })
            << QByteArray("PromptSummary(response: \"\", prompt: \"P\", understood: QList(), "
                          "included: QList(), assumptions: QList(), documentsUsed: "
                          "QList(DocumentReference(id: \"d1\", title: \"Notes\", snippet: "
                          "nullopt, chunksUsed: 2)))");
    }
    void failingComparesShowTheValues()
    {
        QFETCH(std::function<char*()>, printing);
        QFETCH(QByteArray, expected);
        const std::unique_ptr<char[]> shown(printing());
        QVERIFY2(shown, "nothing is printed");
        QCOMPARE(QByteArray(shown.get()), expected);
    }
};

QTEST_GUILESS_MAIN(RecordPrintersTest)
#include "RecordPrintersTest.moc"
