#include "model/QuestionParser.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace zered;

class QuestionParserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void neverEmptyList();
    void splitOptionList_data();
    void splitOptionList();
};

namespace {
// Elements as compact JSON, "null" for no result: readable expectations in the tables below.
QString describe(const std::optional<QList<InteractiveElement>>& elements)
{
    if (!elements)
        return QStringLiteral("null");
    QJsonArray array;
    for (const auto& e : *elements)
        array.append(e.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString normalized(const QString& json)
{
    if (json == QLatin1String("null"))
        return json;
    return QString::fromUtf8(QJsonDocument::fromJson(json.toUtf8()).toJson(QJsonDocument::Compact));
}
} // namespace

void QuestionParserTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Brackets gate the whole parse.
    QTest::newRow("no closing bracket") << "[ intro\n- Do you want examples?\n- Is it urgent?"
                                        << "null";
    QTest::newRow("unrelated closing bracket anywhere")
        << "[ intro ]\n- Do you want examples?"
        << R"([{"id":"q0","type":"toggle","label":"Do you want examples"}])";
    QTest::newRow("brackets but nothing usable") << "[x]\n- just a note\nplain"
                                                 << "null";

    // Tags.
    QTest::newRow("toggle tag") << "- [TOGGLE] Include a summary ?"
                                << R"([{"id":"q0","type":"toggle","label":"Include a summary "}])";
    QTest::newRow("toggle tag without label") << "- [TOGGLE]"
                                              << R"([{"id":"q0","type":"toggle","label":""}])";
    QTest::newRow("choice of three is single")
        << "- [CHOICE: a, b ,, c] Pick one?"
        << R"([{"id":"q0","type":"single_choice","label":"Pick one","options":["a","b","c"]}])";
    QTest::newRow("choice of four is multiple")
        << "- [CHOICE:a,b,c,d] Pick"
        << R"([{"id":"q0","type":"multi_choice","label":"Pick","options":["a","b","c","d"]}])";
    QTest::newRow("choice without label falls through to inline options")
        << "- [CHOICE:a,b]"
        << R"([{"id":"q0","type":"single_choice","label":"[CHOICE","options":["a","b]"]}])";
    QTest::newRow("choice without closing bracket")
        << "- [CHOICE:a,b Pick\n]"
        << R"([{"id":"q0","type":"single_choice","label":"[CHOICE","options":["a","b Pick"]}])";
    QTest::newRow("tags are case-sensitive") << "- [toggle] Include ]"
                                             << "null";

    // Sliders: step from the span, defaults for unreadable ranges.
    QTest::newRow("slider 0-5000 step 100")
        << "- [SLIDER:0-5000, words] Length"
        << R"([{"id":"q0","type":"slider","label":"Length","min":0,"max":5000,"step":100,"unit":"words"}])";
    QTest::newRow("slider span 1000 step 10")
        << "- [SLIDER:0-1000] Budget"
        << R"([{"id":"q0","type":"slider","label":"Budget","min":0,"max":1000,"step":10}])";
    QTest::newRow("slider 0-100 step 1 with empty unit")
        << "- [SLIDER: 0 - 100 ,] Score"
        << R"([{"id":"q0","type":"slider","label":"Score","min":0,"max":100,"step":1,"unit":""}])";
    QTest::newRow("slider negative bound gives defaults")
        << "- [SLIDER:-10-10, deg] Temp"
        << R"([{"id":"q0","type":"slider","label":"Temp","min":0,"max":100,"step":1,"unit":"deg"}])";
    QTest::newRow("slider single bound gives defaults")
        << "- [SLIDER:50] Temp"
        << R"([{"id":"q0","type":"slider","label":"Temp","min":0,"max":100,"step":1}])";
    QTest::newRow("slider unreadable pieces default one by one")
        << "- [SLIDER:abc-2.5e3] A\n- [SLIDER:5-x] B"
        << R"([{"id":"q0","type":"slider","label":"A","min":0,"max":2500,"step":100},
               {"id":"q1","type":"slider","label":"B","min":5,"max":100,"step":1}])";
    QTest::newRow("slider reversed range kept as written")
        << "- [SLIDER:900-10] Rev"
        << R"([{"id":"q0","type":"slider","label":"Rev","min":900,"max":10,"step":1}])";
    QTest::newRow("slider infinite bound is no number")
        << "- [SLIDER:0-1e999] Big"
        << R"([{"id":"q0","type":"slider","label":"Big","min":0,"max":100,"step":1}])";
    QTest::newRow("slider without label is tried as a question") << "- [SLIDER:0-10] "
                                                                 << "null";

    // Yes/no questions and inline options.
    QTest::newRow("should opening")
        << "[x]\n- Should we add examples?"
        << R"([{"id":"q0","type":"toggle","label":"Should we add examples"}])";
    QTest::newRow("opening without word boundary")
        << "[x]\n- Shoulder pads needed?"
        << R"([{"id":"q0","type":"toggle","label":"Shoulder pads needed"}])";
    QTest::newRow("or not phrase")
        << "[x]\n- Include every reference from the appendix or not?"
        << R"([{"id":"q0","type":"toggle","label":"Include every reference from the appendix or not"}])";
    QTest::newRow("short or not question is a choice")
        << "[x]\n- Formal tone or not?"
        << R"([{"id":"q0","type":"single_choice","label":"Formal tone or not","options":["Formal tone","not"]}])";
    QTest::newRow("french and accented openings")
        << "[x]\n- Voulez-vous un r\u00E9sum\u00E9 ?\n- \u00BFEst\u00E1 listo?\n- \u00C8 pronto?"
        << R"([{"id":"q0","type":"toggle","label":"Voulez-vous un résumé"},
               {"id":"q1","type":"toggle","label":"¿Está listo"},
               {"id":"q2","type":"toggle","label":"È pronto"}])";
    QTest::newRow("decomposed accent still opens")
        << "[x]\n- E\u0300 pronto?"
        << R"([{"id":"q0","type":"toggle","label":"E\u0300 pronto"}])";
    QTest::newRow("yes/no with two short alternatives is a choice")
        << "[x]\n- Do you want tea or coffee?"
        << R"([{"id":"q0","type":"single_choice","label":"Do you want tea or coffee","options":["Do you want tea","coffee"]}])";
    QTest::newRow("options after colon")
        << "[x]\n- Tone: formal, casual or playful"
        << R"([{"id":"q0","type":"single_choice","label":"Tone","options":["formal","casual","playful"]}])";
    QTest::newRow("long options after colon are fine")
        << "[x]\n- Style: a very long option that goes past the limit, another one"
        << R"([{"id":"q0","type":"single_choice","label":"Style","options":["a very long option that goes past the limit","another one"]}])";
    QTest::newRow("five words without colon is no choice")
        << "[x]\n- one two three four five or six"
        << "null";
    QTest::newRow("thirty characters without colon is no choice")
        << "[x]\n- abcdefghijklmnopqrstuvwxyzabcd or b"
        << "null";
    QTest::newRow("twenty-nine emoji characters count as characters")
        << QString("[x]\n- ") + QString("\U0001F44D\U0001F3FD").repeated(29) + " or b"
        << QString(R"([{"id":"q0","type":"single_choice","label":"%1 or b","options":["%1","b"]}])")
               .arg(QString("\U0001F44D\U0001F3FD").repeated(29));
    QTest::newRow("case-insensitive separators")
        << "[x]\n- Red OR Blue Oder Green"
        << R"([{"id":"q0","type":"single_choice","label":"Red OR Blue Oder Green","options":["Red","Blue","Green"]}])";

    // Lines and ids.
    QTest::newRow("ids stay consecutive across ignored lines")
        << "[x]\n- Is it ready?\n- nothing here\n* Is it ok?\n-\tIs it?\n  - Can you ship?  "
        << R"([{"id":"q0","type":"toggle","label":"Is it ready"},
               {"id":"q1","type":"toggle","label":"Can you ship"}])";
    QTest::newRow("all newline kinds split lines")
        << "[x]- Is a?\r\n- Is it b?\u2028- Is it c?\u0085- Can you d?"
        << R"([{"id":"q0","type":"toggle","label":"Is it b"},
               {"id":"q1","type":"toggle","label":"Is it c"},
               {"id":"q2","type":"toggle","label":"Can you d"}])";
    QTest::newRow("combining mark after the dash space breaks the bullet")
        << "[x]\n- \u0301Is it ok?"
        << "null";
    QTest::newRow("non-breaking space trims")
        << "[x]\n\u00A0- Is it ok?\u00A0"
        << R"([{"id":"q0","type":"toggle","label":"Is it ok"}])";
}

void QuestionParserTest::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(describe(parseBulletQuestions(text)), normalized(expected));
}

void QuestionParserTest::neverEmptyList()
{
    const auto none = parseBulletQuestions(QStringLiteral("[]"));
    QVERIFY(!none.has_value());
}

void QuestionParserTest::splitOptionList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // empty: none
    QTest::newRow("commas") << "a, b ,c" << QStringList{"a", "b", "c"};
    QTest::newRow("single") << "only one" << QStringList{};
    QTest::newRow("comma or") << "x, or y" << QStringList{"x", "y"};
    QTest::newRow("spanish o") << "rojo o azul" << QStringList{"rojo", "azul"};
    QTest::newRow("question marks go") << "a? or ?b" << QStringList{"a", "b"};
    QTest::newRow("empty pieces dropped") << ",,a,," << QStringList{};
}

void QuestionParserTest::splitOptionList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    const auto got = zered::splitOptionList(text);
    QCOMPARE(got.value_or(QStringList{}), expected);
}

QTEST_GUILESS_MAIN(QuestionParserTest)
#include "QuestionParserTest.moc"
