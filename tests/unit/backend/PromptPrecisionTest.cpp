#include "backend/PromptPrecision.h"
#include "support/RecordPrinters.h"

#include <QTest>
#include <bit>
#include <ctime>

using namespace zered;

namespace {
// Bit for bit: stored scores are compared with freshly computed ones elsewhere.
void verifySame(double actual, double expected)
{
    QVERIFY2(
        std::bit_cast<quint64>(actual) == std::bit_cast<quint64>(expected),
        qPrintable(QStringLiteral("%1 != %2").arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}
} // namespace

class PromptPrecisionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wordCount_data();
    void wordCount();
    void inputScore_data();
    void inputScore();
    void outputScore_data();
    void outputScore();
    void streak_data();
    void streak();
};

void PromptPrecisionTest::initTestCase()
{
    // Streaks follow the local calendar; a zone with daylight saving shows the difference.
    qputenv("TZ", "Europe/Paris");
    tzset();
    const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    QCOMPARE(summer.toLocalTime().offsetFromUtc(), 7200);
}

void PromptPrecisionTest::wordCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("words");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("only spaces") << "    " << 0;
    QTest::newRow("runs and ends") << "  a   b " << 2;
    QTest::newRow("line feed joins") << "one\ntwo three" << 2;
    QTest::newRow("tab and no-break space join") << QString::fromUtf8("a\tb c\u00A0d") << 2;
    QTest::newRow("space with combining mark") << QString::fromUtf8("a \u0301b") << 1;
    QTest::newRow("emoji words") << QString::fromUtf8("\U0001F680 go") << 2;
    // Long enough to go through the eight-at-a-time path, with spaces on block edges and the
    // gluing mark in the blocks or in the remainder after them.
    QTest::newRow("long, spaces on block edges")
        << QStringLiteral("a ").repeated(20) + QStringLiteral(" b").repeated(17) << 37;
    QTest::newRow("long, mark inside the blocks")
        << QStringLiteral("word ").repeated(10) + QString::fromUtf8("a \u0301b tail") << 12;
    QTest::newRow("long, mark in the remainder")
        << QString::fromUtf8("abcdefghijklmnop \u0301x") << 1;
    QTest::newRow("letters below the marks")
        << QString::fromUtf8("\u0101\u0101\u0101 \u02BC\u02BC \u0101 \u0101 \u0101 x") << 6;
    QTest::newRow("long, accents") << QStringLiteral("déjà vu, été ").repeated(7) << 21;
    QTest::newRow("very long") << QStringLiteral("a prompt of words ").repeated(1000) << 4000;
    QTest::newRow("long, a mark past the first blocks")
        << QStringLiteral("déjà vu, été ").repeated(7) + QString::fromUtf8("a \u0301b") << 22;
}

void PromptPrecisionTest::wordCount()
{
    QFETCH(QString, text);
    QFETCH(int, words);
    QCOMPARE(promptWordCount(text), qsizetype(words));
    // Read from a history entry's packed prompt.
    QCOMPARE(promptWordCount(PackedText(text)), qsizetype(words));
}

void PromptPrecisionTest::inputScore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("score");
    QTest::newRow("abc") << "abc" << 3.3333333333333335;
    QTest::newRow("hello world") << "hello world" << 6.666666666666667;
    QTest::newRow("all bonuses") << "Write a blog post about pricing: 3 tiers, $10 each"
                                 << 53.333333333333336;
    QTest::newRow("empty") << "" << 0.0;
    // 80 graphemes without ":" or "," get no structure bonus; 81 do.
    QTest::newRow("80 characters") << QString(80, u'x') << 1.0 / 30.0 * 100.0;
    QTest::newRow("81 characters") << QString(81, u'x') << (1.0 / 30.0 + 0.07) * 100.0;
    // Combining marks do not add characters.
    QTest::newRow("81 units, 41 graphemes")
        << QString(40, u'e') + QString(40, QChar(0x301)) + u'e' << 1.0 / 30.0 * 100.0;
    QTest::newRow("euro without digit")
        << QString::fromUtf8("\u20AC") << (1.0 / 30.0 + 0.05) * 100.0;
    QTest::newRow("digit and percent") << "5%" << (1.0 / 30.0 + (0.08 + 0.05)) * 100.0;
    QTest::newRow("arabic-indic digit")
        << QString::fromUtf8("\u0663") << (1.0 / 30.0 + 0.08) * 100.0;
    QTest::newRow("length ceiling") << QString("w ").repeated(14) << 0.45 * 100.0;
    QTest::newRow("cap of 55") << QString("w ").repeated(11) + ": 1 $" << 55.0;
}

void PromptPrecisionTest::inputScore()
{
    QFETCH(QString, text);
    QFETCH(double, score);
    verifySame(inputPrecisionScore(text), score);
}

void PromptPrecisionTest::outputScore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("score");
    QTest::newRow("abc") << "abc" << 79.06333333333333;
    QTest::newRow("context and list") << "Context: x\n- y" << 80.39999999999999;
    QTest::newRow("empty") << "" << 76.0;
    // Upper-case section keyword counts; a leading hyphen is no list marker.
    QTest::newRow("upper-case STEP, leading hyphen") << "-STEP" << [] {
        const int sum = '-' + 'S' + 'T' + 'E' + 'P';
        return ((1.0 / 150.0 + 0.12) * 14.0 + 76.0) + double(sum % 15) * 0.33;
    }();
    QTest::newRow("bullet anywhere") << QString::fromUtf8("a\u2022") << [] {
        const int sum = 'a' + 0x2022;
        return ((1.0 / 150.0 + 0.08) * 14.0 + 76.0) + double(sum % 15) * 0.33;
    }();
    // Jitter counts code points, not UTF-16 units.
    QTest::newRow("astral first character") << QString::fromUtf8("\U0001F680") <<
        [] { return ((1.0 / 150.0) * 14.0 + 76.0) + double(0x1F680 % 15) * 0.33; }();
    QTest::newRow("long structured prompt is capped")
        << QString("step ").repeated(200) + "\n1." << [] {
               const int sum = ('s' + 't' + 'e' + 'p' + ' ') * 6;
               return (1.0 * 14.0 + 76.0) + double(sum % 15) * 0.33;
           }();
}

void PromptPrecisionTest::outputScore()
{
    QFETCH(QString, text);
    QFETCH(double, score);
    verifySame(outputPrecisionScore(text), score);
}

namespace {
QDateTime local(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
}
} // namespace

void PromptPrecisionTest::streak_data()
{
    QTest::addColumn<QList<QDateTime>>("entries");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("streak");

    const QDateTime now = local(5, 10, 15);
    QTest::newRow("none") << QList<QDateTime>{} << now << 0;
    QTest::newRow("two days ago only") << QList<QDateTime>{local(5, 8, 12)} << now << 0;
    QTest::newRow("today, yesterday, three days ago")
        << QList<QDateTime>{local(5, 10, 9), local(5, 9, 9), local(5, 7, 9)} << now << 2;
    QTest::newRow("three today") << QList<QDateTime>{local(5, 10, 1), local(5, 10, 2),
                                                     local(5, 10, 3)}
                                 << now << 1;
    QTest::newRow("survives until the day ends")
        << QList<QDateTime>{local(5, 9, 23), local(5, 8, 0, 5)} << now << 2;
    QTest::newRow("unsorted input")
        << QList<QDateTime>{local(5, 8, 9), local(5, 10, 9), local(5, 9, 9)} << now << 3;
    QTest::newRow("future entry only") << QList<QDateTime>{local(5, 12, 9)} << now << 0;
    // 00:30 local is still the previous day in UTC: the local calendar decides.
    QTest::newRow("just after local midnight")
        << QList<QDateTime>{local(5, 10, 0, 30).toUTC(), local(5, 8, 12).toUTC()} << now << 1;
    // The 23-hour day of the spring change and the 25-hour day of the autumn change.
    QTest::newRow("spring forward") << QList<QDateTime>{local(3, 30, 8), local(3, 29, 0, 30),
                                                        local(3, 29, 23, 50), local(3, 28, 23, 30)}
                                    << local(3, 30, 10) << 3;
    QTest::newRow("fall back") << QList<QDateTime>{local(10, 26, 0, 5), local(10, 25, 23, 30),
                                                   local(10, 24, 23, 59), local(10, 23, 0, 10)}
                               << local(10, 26, 0, 10) << 4;
    QTest::newRow("gap on the change day")
        << QList<QDateTime>{local(3, 30, 8), local(3, 28, 12)} << local(3, 30, 10) << 1;
}

void PromptPrecisionTest::streak()
{
    QFETCH(QList<QDateTime>, entries);
    QFETCH(QDateTime, now);
    QFETCH(int, streak);
    QCOMPARE(currentStreak(entries, now), streak);
}

QTEST_GUILESS_MAIN(PromptPrecisionTest)
#include "PromptPrecisionTest.moc"
