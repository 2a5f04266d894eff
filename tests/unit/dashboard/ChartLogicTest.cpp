#include "dashboard/ChartLogic.h"

#include <QTest>

#include <ctime>

using namespace zered;

Q_DECLARE_METATYPE(zered::DetailSheetKind)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QDateTime dayStart(int y, int m, int d)
{
    return QDate(y, m, d).startOfDay(Qt::LocalTime);
}

QList<ZeredDayCount> bucketsOn(const QList<QDate>& dates)
{
    QList<ZeredDayCount> buckets;
    for (const QDate& date : dates)
        buckets.append({QUuid::createUuid(), date.startOfDay(Qt::LocalTime), 1});
    return buckets;
}

} // namespace

class ChartLogicTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Paris");
        tzset();
    }

    // Each sheet's figure 2 and its average label.
    void averages_data()
    {
        QTest::addColumn<DetailSheetKind>("kind");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("buckets");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("frenchLabel");
        QTest::newRow("7 prompts over 3 days")
            << DetailSheetKind::prompts << qint64(7) << 3 << "2.3"
            << "Average: 2.3"
            << "Moyenne: 2.3";
        QTest::newRow("no prompt") << DetailSheetKind::prompts << qint64(0) << 0 << "0.0"
                                   << "Average: 0.0"
                                   << "Moyenne: 0.0";
        // printf rounds a tie of the exact binary value to even: 0.25 gives 0.2.
        QTest::newRow("ties as printf") << DetailSheetKind::prompts << qint64(1) << 4 << "0.2"
                                        << "Average: 0.2"
                                        << "Moyenne: 0.2";
        QTest::newRow("1000 words over 3 days")
            << DetailSheetKind::words << qint64(1000) << 3 << "333"
            << "Average: 333"
            << "Moyenne: 333";
        QTest::newRow("5 words over 2 days truncate")
            << DetailSheetKind::words << qint64(5) << 2 << "2"
            << "Average: 2"
            << "Moyenne: 2";
        QTest::newRow("63 minutes over 2 days")
            << DetailSheetKind::timeSaved << qint64(63) << 2 << "31min"
            << "Average: 31min"
            << "Moyenne: 31min";
        QTest::newRow("150 minutes in one day")
            << DetailSheetKind::timeSaved << qint64(150) << 1 << "2h 30min"
            << "Average: 2h 30min"
            << "Moyenne: 2h 30min";
        QTest::newRow("120 minutes") << DetailSheetKind::timeSaved << qint64(120) << 1 << "2h"
                                     << "Average: 2h"
                                     << "Moyenne: 2h";
        QTest::newRow("no minutes") << DetailSheetKind::timeSaved << qint64(0) << 0 << "0min"
                                    << "Average: 0min"
                                    << "Moyenne: 0min";
    }
    void averages()
    {
        QFETCH(DetailSheetKind, kind);
        QFETCH(qint64, total);
        QFETCH(int, buckets);
        const double average = ChartLogic::averagePerDay(total, buckets);
        QTEST(ChartLogic::averageFigure(kind, average), "figure");
        QTEST(ChartLogic::averageLabel(kind, average, false), "label");
        QTEST(ChartLogic::averageLabel(kind, average, true), "frenchLabel");
    }

    void shortDuration_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0min";
        QTest::newRow("59.9") << 59.9 << "59min";
        QTest::newRow("60") << 60.0 << "1h";
        QTest::newRow("61") << 61.0 << "1h 1min";
        QTest::newRow("119.5") << 119.5 << "1h 59min";
        QTest::newRow("1500, no days") << 1500.0 << "25h";
    }
    void shortDuration()
    {
        QFETCH(double, minutes);
        QTEST(ChartLogic::shortDurationText(minutes), "text");
    }

    void bubbleValues_data()
    {
        QTest::addColumn<DetailSheetKind>("kind");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 prompt") << DetailSheetKind::prompts << qint64(1) << "1 prompt";
        QTest::newRow("2 prompts") << DetailSheetKind::prompts << qint64(2) << "2 prompts";
        // The words sheet writes "mot" in French number form, whatever the language.
        QTest::newRow("0 mot") << DetailSheetKind::words << qint64(0) << "0 mot";
        QTest::newRow("1 mot") << DetailSheetKind::words << qint64(1) << "1 mot";
        QTest::newRow("2 mots") << DetailSheetKind::words << qint64(2) << "2 mots";
        QTest::newRow("42 mots") << DetailSheetKind::words << qint64(42) << "42 mots";
        QTest::newRow("3 minutes") << DetailSheetKind::timeSaved << qint64(3) << "3min";
        QTest::newRow("75 minutes") << DetailSheetKind::timeSaved << qint64(75) << "1h 15min";
    }
    void bubbleValues()
    {
        QFETCH(DetailSheetKind, kind);
        QFETCH(qint64, count);
        QTEST(ChartLogic::bubbleValue(kind, count), "text");
    }

    void bubbleLinesStartWithTheDay()
    {
        const ZeredDayCount bucket{QUuid::createUuid(), dayStart(2026, 1, 5), 2};
        QCOMPARE(ChartLogic::bubbleLines(DetailSheetKind::prompts, bucket, QStringLiteral("en_GB")),
                 (QStringList{QStringLiteral("5 Jan"), QStringLiteral("2 prompts")}));
    }

    // 90 reads "1h 30min", not "1h": a label must name the value its grid line stands at.
    void timeSavedAxis_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::newRow("0") << 0.0 << std::optional<QString>(QStringLiteral("0min"));
        QTest::newRow("30") << 30.0 << std::optional<QString>(QStringLiteral("30min"));
        QTest::newRow("60") << 60.0 << std::optional<QString>(QStringLiteral("1h"));
        QTest::newRow("90") << 90.0 << std::optional<QString>(QStringLiteral("1h 30min"));
        QTest::newRow("120") << 120.0 << std::optional<QString>(QStringLiteral("2h"));
        QTest::newRow("not whole") << 12.5 << std::optional<QString>();
    }
    void timeSavedAxis()
    {
        QFETCH(double, value);
        QFETCH(std::optional<QString>, label);
        QCOMPARE(ChartLogic::timeSavedAxisLabel(value), label);
    }

    void valueTicks_data()
    {
        QTest::addColumn<double>("max");
        QTest::addColumn<QList<double>>("ticks");
        QTest::newRow("1") << 1.0 << QList<double>{0, 1};
        QTest::newRow("3") << 3.0 << QList<double>{0, 1, 2, 3};
        QTest::newRow("7") << 7.0 << QList<double>{0, 2, 4, 6, 8};
        QTest::newRow("10, no step of 2.5") << 10.0 << QList<double>{0, 5, 10};
        QTest::newRow("90 minutes") << 90.0 << QList<double>{0, 25, 50, 75, 100};
        QTest::newRow("333") << 333.0 << QList<double>{0, 100, 200, 300, 400};
    }
    void valueTicks()
    {
        QFETCH(double, max);
        QTEST(ChartLogic::valueTicks(max), "ticks");
    }

    // The pointer maps linearly over the plotted days and selects the day whose middle is
    // nearest, so each half of a bar selects that bar.
    void nearestDay_data()
    {
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<QDateTime>("pointer");
        QTest::addColumn<int>("selected");
        const QList<QDate> oneAndThree{QDate(2026, 3, 10), QDate(2026, 3, 12)};
        QTest::newRow("right half of a bar stays on it")
            << oneAndThree << QDateTime(QDate(2026, 3, 10), QTime(20, 0), Qt::LocalTime) << 0;
        QTest::newRow("noon between day 1 and day 3 is a tie: the earlier")
            << oneAndThree << QDateTime(QDate(2026, 3, 11), QTime(12, 0), Qt::LocalTime) << 0;
        QTest::newRow("past the middle of the gap")
            << oneAndThree << QDateTime(QDate(2026, 3, 11), QTime(12, 1), Qt::LocalTime) << 1;
        QTest::newRow("single bucket")
            << QList<QDate>{QDate(2026, 3, 10)}
            << QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::LocalTime) << 0;
        // The 29th of March has 23 hours in Paris; its middle is 12:30 summer time.
        QTest::newRow("short day's middle")
            << QList<QDate>{QDate(2026, 3, 28), QDate(2026, 3, 30)}
            << QDateTime(QDate(2026, 3, 29), QTime(12, 29), Qt::LocalTime) << 0;
    }
    void nearestDay()
    {
        QFETCH(QList<QDate>, days);
        QFETCH(QDateTime, pointer);
        QFETCH(int, selected);
        const ChartLogic::ChartSeries series(bucketsOn(days));
        QCOMPARE(series.nearestDay(pointer.toMSecsSinceEpoch()),
                 std::optional<qsizetype>(selected));
    }

    void emptySeriesSelectsNothing()
    {
        const ChartLogic::ChartSeries series({});
        QCOMPARE(series.nearestDay(0), std::optional<qsizetype>());
        QVERIFY(series.dateTicks().isEmpty());
    }

    void dateAtMapsThePlotLinearly()
    {
        const ChartLogic::ChartSeries series(bucketsOn({QDate(2026, 3, 2), QDate(2026, 3, 5)}));
        const qint64 start = series.domainStart();
        const qint64 end = series.domainEnd();
        QCOMPARE(start, dayStart(2026, 3, 2).toMSecsSinceEpoch());
        QCOMPARE(end, dayStart(2026, 3, 6).toMSecsSinceEpoch());
        QCOMPARE(ChartLogic::dateAt(0, 400, start, end), std::optional<qint64>(start));
        QCOMPARE(ChartLogic::dateAt(400, 400, start, end), std::optional<qint64>(end));
        QCOMPARE(ChartLogic::dateAt(100, 400, start, end),
                 std::optional<qint64>(dayStart(2026, 3, 3).toMSecsSinceEpoch()));
        QCOMPARE(ChartLogic::dateAt(-1, 400, start, end), std::optional<qint64>());
        QCOMPARE(ChartLogic::dateAt(401, 400, start, end), std::optional<qint64>());
    }

    void dateTicks_data()
    {
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<QList<QDate>>("ticks");
        QTest::newRow("three days, daily")
            << QList<QDate>{QDate(2026, 3, 2), QDate(2026, 3, 4)}
            << QList<QDate>{QDate(2026, 3, 2), QDate(2026, 3, 3), QDate(2026, 3, 4)};
        QTest::newRow("a month, weekly")
            << QList<QDate>{QDate(2026, 3, 1), QDate(2026, 3, 31)}
            << QList<QDate>{QDate(2026, 3, 1), QDate(2026, 3, 8), QDate(2026, 3, 15),
                            QDate(2026, 3, 22), QDate(2026, 3, 29)};
        QTest::newRow("ten years, every other January")
            << QList<QDate>{QDate(2016, 6, 1), QDate(2026, 5, 31)}
            << QList<QDate>{QDate(2018, 1, 1), QDate(2020, 1, 1), QDate(2022, 1, 1),
                            QDate(2024, 1, 1), QDate(2026, 1, 1)};
    }
    void dateTicks()
    {
        QFETCH(QList<QDate>, days);
        QFETCH(QList<QDate>, ticks);
        QList<qint64> expected;
        for (const QDate& d : ticks)
            expected.append(d.startOfDay(Qt::LocalTime).toMSecsSinceEpoch());
        QCOMPARE(ChartLogic::ChartSeries(bucketsOn(days)).dateTicks(), expected);
    }
};

QTEST_GUILESS_MAIN(ChartLogicTest)
#include "ChartLogicTest.moc"
