#include "dashboard/DashboardStatistics.h"
#include "backend/PromptHistoryStore.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QTest>

#include <algorithm>
#include <ctime>

using namespace zered;

namespace {

PromptHistoryItem itemAt(const QDateTime& when, const QString& prompt = QStringLiteral("one two"))
{
    PromptHistoryItem item;
    item.id = QUuid::createUuid();
    item.originalIntent = QStringLiteral("intent");
    item.generatedPrompt = prompt;
    item.timestamp = when;
    return item;
}

QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

void setZone(const char* zone)
{
    qputenv("TZ", zone);
    tzset();
}

using Days = QList<QPair<QDateTime, qint64>>;
Days days(const QList<ZeredDayCount>& series)
{
    Days out;
    for (const ZeredDayCount& bucket : series)
        out.append({bucket.date, bucket.count});
    return out;
}

} // namespace

class DashboardStatisticsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { setZone("Europe/Paris"); }
    void cleanupTestCase() { setZone("Europe/Paris"); }

    void timeSaved_data()
    {
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "0 min";
        QTest::newRow("19") << 19 << "57 min";
        QTest::newRow("20") << 20 << "1h";
        QTest::newRow("21") << 21 << "1h 3min";
        QTest::newRow("41") << 41 << "2h 3min";
        QTest::newRow("1,000: hours never become days") << 1000 << "50h";
    }
    void timeSaved()
    {
        QFETCH(int, prompts);
        QFETCH(QString, text);
        QCOMPARE(DashboardStatistics::timeSavedDisplay(DashboardStatistics::minutesSaved(prompts)),
                 text);
    }

    void emptyHistoryHasNoBuckets()
    {
        const auto series = DashboardStatistics::dailySeries({});
        QVERIFY(series.prompts.isEmpty() && series.words.isEmpty() && series.minutes.isEmpty());
    }

    void bucketsPerLocalDay_data()
    {
        QTest::addColumn<QList<QDateTime>>("stamps");
        QTest::addColumn<Days>("expected"); // prompts per day
        QTest::newRow("23:59 and 00:01 are two days")
            << QList<QDateTime>{local(2026, 3, 2, 23, 59), local(2026, 3, 3, 0, 1)}
            << Days{{local(2026, 3, 2, 0, 0), 1}, {local(2026, 3, 3, 0, 0), 1}};
        QTest::newRow("same day, hours apart")
            << QList<QDateTime>{local(2026, 3, 2, 8, 0), local(2026, 3, 2, 21, 30)}
            << Days{{local(2026, 3, 2, 0, 0), 2}};
        // 2026-03-02 is a Monday; Tuesday and Wednesday get no zero bucket.
        QTest::newRow("Thursday after Monday, newest first")
            << QList<QDateTime>{local(2026, 3, 5, 10, 0), local(2026, 3, 2, 10, 0)}
            << Days{{local(2026, 3, 2, 0, 0), 1}, {local(2026, 3, 5, 0, 0), 1}};
        QTest::newRow("UTC instants land on the local day")
            << QList<QDateTime>{QDateTime(QDate(2026, 1, 5), QTime(23, 30), Qt::UTC)}
            << Days{{local(2026, 1, 6, 0, 0), 1}};
        QTest::newRow("across the spring clock change")
            << QList<QDateTime>{local(2026, 3, 29, 23, 0), local(2026, 3, 29, 1, 0),
                                local(2026, 3, 28, 23, 59)}
            << Days{{local(2026, 3, 28, 0, 0), 1}, {local(2026, 3, 29, 0, 0), 2}};
    }
    void bucketsPerLocalDay()
    {
        QFETCH(QList<QDateTime>, stamps);
        QFETCH(Days, expected);
        QList<PromptHistoryItem> history;
        for (const QDateTime& when : stamps)
            history.append(itemAt(when));
        const auto series = DashboardStatistics::dailySeries(history);
        QCOMPARE(days(series.prompts), expected);
        for (qsizetype i = 0; i < series.minutes.size(); ++i) {
            QCOMPARE(series.minutes[i].date, series.prompts[i].date);
            QCOMPARE(series.minutes[i].count, series.prompts[i].count * 3);
        }
    }

    // In Sao Paulo, clocks went from 00:00 straight to 01:00 on 4 November 2018: that day starts
    // at 01:00, and the minute before it is still the 3rd.
    void zoneSkippingMidnight()
    {
        setZone("America/Sao_Paulo");
        const QDateTime dayStart = QDate(2018, 11, 4).startOfDay(Qt::LocalTime);
        QCOMPARE(dayStart.time(), QTime(1, 0));
        const QList<PromptHistoryItem> history{itemAt(dayStart.addSecs(3600)),
                                               itemAt(dayStart.addSecs(-60))};
        const auto series = DashboardStatistics::dailySeries(history);
        QCOMPARE(days(series.prompts),
                 (Days{{QDate(2018, 11, 3).startOfDay(Qt::LocalTime), 1}, {dayStart, 1}}));
    }

    // Over a larger history: each series adds up to its figure, the store's word total included,
    // and the order of the history changes nothing.
    void seriesAddUpAndIgnoreOrder()
    {
        const QStringList prompts{
            QStringLiteral("  two  words "), QString(), QStringLiteral("tab\tjoined third"),
            QStringLiteral("line\nbreak counts one"), QStringLiteral("é à ù")};
        QList<PromptHistoryItem> history;
        QDateTime when = local(2026, 4, 30, 22, 0);
        for (int i = 0; i < 1000; ++i) {
            history.append(itemAt(when, prompts[i % prompts.size()]));
            when = when.addSecs(-(37 * 60 + (i % 11) * 3600));
        }
        SupabaseClient client(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("key"),
                              std::make_unique<MemorySessionStore>());
        PromptHistoryStore store(client);
        store.setHistory(history);

        const auto series = DashboardStatistics::dailySeries(history);
        const auto sum = [](const QList<ZeredDayCount>& s) {
            qint64 total = 0;
            for (const ZeredDayCount& b : s)
                total += b.count;
            return total;
        };
        QCOMPARE(sum(series.prompts), qint64(history.size()));
        QCOMPARE(sum(series.words), qint64(store.totalWords()));
        QCOMPARE(sum(series.minutes), DashboardStatistics::minutesSaved(history.size()));
        QVERIFY(std::is_sorted(
            series.prompts.begin(), series.prompts.end(),
            [](const ZeredDayCount& a, const ZeredDayCount& b) { return a.date < b.date; }));

        std::reverse(history.begin(), history.end());
        const auto reversed = DashboardStatistics::dailySeries(history);
        QCOMPARE(days(reversed.prompts), days(series.prompts));
        QCOMPARE(days(reversed.words), days(series.words));
    }
};

QTEST_GUILESS_MAIN(DashboardStatisticsTest)
#include "DashboardStatisticsTest.moc"
