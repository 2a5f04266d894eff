#include "model/InteractiveResponse.h"
#include "support/RecordPrinters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cmath>

using namespace zered;

namespace {
InteractiveElement make(const QString& id, InteractiveElementType type, const QString& label,
                        std::optional<QString> unit = std::nullopt)
{
    InteractiveElement e;
    e.id = id;
    e.type = type;
    e.label = label;
    e.unit = std::move(unit);
    return e;
}

QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class InteractiveRecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formattedTextExample()
    {
        const QList<InteractiveElement> form{
            make("t", InteractiveElementType::Toggle, "Include examples"),
            make("s", InteractiveElementType::Slider, "Length", QStringLiteral("words")),
            make("m", InteractiveElementType::MultiChoice, "Channels"),
            make("n", InteractiveElementType::Text, "Notes"),
        };
        InteractiveResponse r;
        r.sliderValues = QMap<QString, double>{{"s", 250}};
        r.multiChoiceValues = QMap<QString, QStringList>{{"m", {"Email", "Slack"}}};
        r.textValues = QMap<QString, QString>{{"n", ""}, {"stray", "ignored"}};
        QCOMPARE(r.formattedText(form),
                 QStringLiteral("- Include examples: No\n- Length: 250 words\n"
                                "- Channels: Email, Slack"));
        QCOMPARE(InteractiveResponse().formattedText({}), QString());
        QCOMPARE(InteractiveResponse().formattedText({form[0]}),
                 QStringLiteral("- Include examples: No"));
    }

    void formattedLine_data()
    {
        QTest::addColumn<InteractiveElement>("element");
        QTest::addColumn<InteractiveResponse>("answers");
        QTest::addColumn<QString>("expected"); // the whole text

        const auto toggle = make("q", InteractiveElementType::Toggle, "On");
        InteractiveResponse yes;
        yes.toggleValues = QMap<QString, bool>{{"q", true}};
        InteractiveResponse no;
        no.toggleValues = QMap<QString, bool>{{"q", false}};
        QTest::newRow("toggle true") << toggle << yes << "- On: Yes";
        QTest::newRow("toggle false") << toggle << no << "- On: No";

        const auto slider = make("q", InteractiveElementType::Slider, "Len");
        const auto sliderUnit = make("q", InteractiveElementType::Slider, "Len", QString("pts"));
        const auto sliderEmptyUnit = make("q", InteractiveElementType::Slider, "Len", QString(""));
        const auto at = [](double v) {
            InteractiveResponse r;
            r.sliderValues = QMap<QString, double>{{"q", v}};
            return r;
        };
        QTest::newRow("slider whole") << slider << at(3.0) << "- Len: 3";
        QTest::newRow("slider fraction") << slider << at(2.5) << "- Len: 2.5";
        QTest::newRow("slider rounds to one digit") << sliderUnit << at(2.25) << "- Len: 2.2 pts";
        QTest::newRow("slider negative zero") << slider << at(-0.0) << "- Len: -0";
        QTest::newRow("slider large") << slider << at(1e20) << "- Len: 100000000000000000000";
        QTest::newRow("slider empty unit") << sliderEmptyUnit << at(7) << "- Len: 7";
        QTest::newRow("slider unanswered") << slider << InteractiveResponse() << "";

        const auto single = make("q", InteractiveElementType::SingleChoice, "Pick");
        InteractiveResponse emptyChoice;
        emptyChoice.singleChoiceValues = QMap<QString, QString>{{"q", ""}};
        QTest::newRow("single empty still a line") << single << emptyChoice << "- Pick: ";

        const auto multi = make("q", InteractiveElementType::MultiChoice, "Many");
        const auto chose = [](QStringList v) {
            InteractiveResponse r;
            r.multiChoiceValues = QMap<QString, QStringList>{{"q", v}};
            return r;
        };
        QTest::newRow("multi empty") << multi << chose({}) << "";
        QTest::newRow("multi one") << multi << chose({"A"}) << "- Many: A";

        const auto text = make("q", InteractiveElementType::Text, "Say");
        InteractiveResponse said;
        said.textValues = QMap<QString, QString>{{"q", " hi "}};
        QTest::newRow("text kept unchanged") << text << said << "- Say:  hi ";
    }

    void formattedLine()
    {
        QFETCH(InteractiveElement, element);
        QFETCH(InteractiveResponse, answers);
        QFETCH(QString, expected);
        QCOMPARE(answers.formattedText({element}), expected);
    }

    // The number must not follow the process locale (a French desktop writes "2,5" with printf).
    void formattedTextIgnoresLocale()
    {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
        // The machine need not have a French locale: one is compiled for this test from the
        // sources scripts/setup installs, into a folder of its own.
        QTemporaryDir locales;
        QVERIFY(locales.isValid());
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("fr_FR"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("fr_FR.UTF-8"))});
        QVERIFY2(localedef.waitForFinished(60000) && localedef.exitCode() == 0,
                 localedef.readAllStandardError().constData());
        const QByteArray savedPath = qgetenv("LOCPATH");
        qputenv("LOCPATH", QFile::encodeName(locales.path()));
        const bool french = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
        if (savedPath.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", savedPath);
        QVERIFY2(french, "the compiled French locale did not load");
        // The locale really writes a decimal comma: otherwise this test could not fail.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 2.5);
        QCOMPARE(QByteArray(probe), QByteArray("2,5"));
        InteractiveResponse r;
        r.sliderValues = QMap<QString, double>{{"q", 2.5}};
        const QString text = r.formattedText({make("q", InteractiveElementType::Slider, "L")});
        std::setlocale(LC_NUMERIC, saved.constData());
        QCOMPARE(text, QStringLiteral("- L: 2.5"));
    }

    void elementCoding()
    {
        QString error;
        auto e = InteractiveElement::fromJson(
            parse(R"({"id":"q1","type":"single_choice","label":"L","options":null,"min":null})"),
            &error);
        QVERIFY2(e, qPrintable(error));
        QVERIFY(!e->options && !e->min);
        QCOMPARE(e->type, InteractiveElementType::SingleChoice);
        QCOMPARE(e->toJson().keys(), (QStringList{"id", "label", "type"}));

        for (const QByteArray& bad : {
                 QByteArray(R"({"id":"q","type":"Toggle","label":"L"})"),
                 QByteArray(R"({"id":"q","type":"dropdown","label":"L"})"),
                 QByteArray(R"({"id":"q","label":"L"})"),
                 QByteArray(R"({"id":1,"type":"text","label":"L"})"),
                 QByteArray(R"({"id":"q","type":"slider","label":"L","min":"0"})"),
                 QByteArray(R"({"id":"q","type":"slider","label":"L","options":["a",2]})"),
             }) {
            QVERIFY2(!InteractiveElement::fromJson(parse(bad)), bad.constData());
        }

        InteractiveElement full{
            "q",         InteractiveElementType::Slider, "L", QStringList{"a"}, -1.5, 1e6, 0.25,
            QString("u")};
        QCOMPARE(InteractiveElement::fromJson(full.toJson()), full);
        InteractiveElement other = full;
        other.options = QStringList{};
        QVERIFY(other != full);
    }

    void responseCodingAndEquality()
    {
        const auto empty = InteractiveResponse::withEmptyMaps();
        QVERIFY(empty != InteractiveResponse());
        const QJsonObject json = empty.toJson();
        QCOMPARE(json.size(), 5);
        QCOMPARE(json.value("textValues").toObject(), QJsonObject());
        QCOMPARE(InteractiveResponse::fromJson(json), empty);
        QCOMPARE(InteractiveResponse().toJson(), QJsonObject());

        const auto r = InteractiveResponse::fromJson(parse(R"({
            "toggleValues": {"a": true}, "sliderValues": {"b": 2.5}, "singleChoiceValues": null,
            "multiChoiceValues": {"c": ["x", "y"]}, "textValues": {"d": "t"}})"));
        QVERIFY(r);
        QVERIFY(!r->singleChoiceValues);
        QCOMPARE(r->multiChoiceValues->value("c"), (QStringList{"x", "y"}));
        QCOMPARE(InteractiveResponse::fromJson(r->toJson()), r);

        InteractiveResponse changed = *r;
        (*changed.multiChoiceValues)["c"] = QStringList{"y", "x"};
        QVERIFY(changed != *r);

        for (const QByteArray& bad : {
                 QByteArray(R"({"toggleValues": {"a": 1}})"),
                 QByteArray(R"({"sliderValues": {"a": "2"}})"),
                 QByteArray(R"({"multiChoiceValues": {"a": ["x", 1]}})"),
                 QByteArray(R"({"textValues": []})"),
             }) {
            QVERIFY2(!InteractiveResponse::fromJson(parse(bad)), bad.constData());
        }
    }
};

QTEST_GUILESS_MAIN(InteractiveRecordsTest)
#include "InteractiveRecordsTest.moc"
