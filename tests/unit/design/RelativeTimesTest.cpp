#include "design/RelativeTimes.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace zered;
using std::chrono::milliseconds;

// The one timer behind every "… ago": when it wakes and what it wakes for.
class RelativeTimesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The next change comes at the next whole unit of the age the text is written in.
    void paceFitsTheUnit_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<qint64>("untilMs");
        QTest::newRow("just made") << 0LL << 1000LL;
        QTest::newRow("27.3 s") << 27'300LL << 700LL;
        QTest::newRow("59.9 s") << 59'900LL << 100LL;
        QTest::newRow("one minute") << 60'000LL << 60'000LL;
        QTest::newRow("90 s") << 90'000LL << 30'000LL;
        QTest::newRow("59 min 59 s") << 3'599'000LL << 1'000LL;
        QTest::newRow("one hour") << 3'600'000LL << 3'600'000LL;
        QTest::newRow("23 h 30 min") << 84'600'000LL << 1'800'000LL;
        QTest::newRow("three days and an hour") << (3 * 24 + 1) * 3'600'000LL << 82'800'000LL;
        // Stamped by a clock ahead of this one: "0 sec." until it is reached.
        QTest::newRow("5 s ahead") << -5'000LL << 6'000LL;
    }
    void paceFitsTheUnit()
    {
        QFETCH(qint64, ageMs);
        QFETCH(qint64, untilMs);
        QCOMPARE(RelativeTimes::untilNextChange(ageMs), milliseconds(untilMs));
    }

    // Only shown texts keep the timer going; the soonest one sets its pace; a text shown again
    // is written at once; a text that goes stops counting.
    void runsOnlyForShownTexts()
    {
        QDateTime now(QDate(2026, 3, 29), QTime(12, 0));
        RelativeTimes times([&now] { return now; });
        QWidget window;
        auto* young = new QLabel(&window);
        auto* old = new QLabel(&window);
        QStringList written;
        times.follow(young, now, [&] { written << "young"; });
        times.follow(old, now.addDays(-2), [&] { written << "old"; });
        QCoreApplication::processEvents();
        QVERIFY(!times.isTicking()); // nothing shown yet

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        written.clear();
        QTRY_VERIFY(times.isTicking());
        now = now.addSecs(2);
        // The young one is due within the second; the two-day-old one is not.
        QTRY_VERIFY_WITH_TIMEOUT(written.contains("young"), 2000);
        QVERIFY(!written.contains("old"));

        young->hide();
        QCoreApplication::processEvents();
        QVERIFY(times.isTicking()); // the old one still shows, a day at a time

        window.hide();
        QCoreApplication::processEvents();
        QVERIFY(!times.isTicking());
        written.clear();
        window.show();
        QCOMPARE(written, QStringList{"old"}); // caught up as it shows again
        delete old;
        QCoreApplication::processEvents();
        QVERIFY(!times.isTicking());
    }
};

QTEST_MAIN(RelativeTimesTest)
#include "RelativeTimesTest.moc"
