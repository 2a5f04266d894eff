#include "platform/LocaleDates.h"
#include "platform/Workers.h"

#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace zered;

// The texts come from ICU's locale data; the cases pin what the app relies on (the locale's own
// order and words, the local day, the unit chosen), not ICU's exact spelling where it is free.
class LocaleDatesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Paris");
        tzset();
    }

    void dayMonth_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        const QDateTime jan5(QDate(2026, 1, 5), QTime(10, 0), Qt::LocalTime);
        QTest::newRow("en_US month first") << "en_US" << jan5 << "Jan 5";
        QTest::newRow("en_GB day first") << "en_GB" << jan5 << "5 Jan";
        QTest::newRow("fr_FR") << "fr_FR" << jan5 << "5 janv.";
        // 23:30 UTC on the 5th is already the 6th in Paris.
        QTest::newRow("local day, not UTC")
            << "en_GB" << QDateTime(QDate(2026, 1, 5), QTime(23, 30), Qt::UTC) << "6 Jan";
    }
    void dayMonth()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(LocaleDates::dayMonth(when, locale), expected);
    }

    // The long date (the Vault card's) and the abbreviated one (the document panel's) in the
    // same locale differ only in the month's length.
    void dates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("longForm");
        QTest::addColumn<QString>("abbreviated");
        QTest::newRow("en_US") << "en_US"
                               << "March 14, 2026"
                               << "Mar 14, 2026";
        QTest::newRow("C") << "C"
                           << "March 14, 2026"
                           << "Mar 14, 2026";
        QTest::newRow("fr_FR") << "fr_FR"
                               << "14 mars 2026"
                               << "14 mars 2026";
        QTest::newRow("de_DE") << "de_DE"
                               << "14. März 2026"
                               << "14. März 2026";
    }
    void dates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, longForm);
        QFETCH(QString, abbreviated);
        const QDateTime when(QDate(2026, 3, 14), QTime(0, 10), Qt::LocalTime);
        QCOMPARE(LocaleDates::longDate(when, locale), longForm);
        QCOMPARE(LocaleDates::abbreviatedDate(when, locale), abbreviated);
    }

    void shortRelative_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("minutes") << "en_US" << qint64(5 * 60 + 20) << "5 min. ago";
        QTest::newRow("hours, minutes dropped")
            << "en_US" << qint64(2 * 3600 + 59 * 60) << "2 hr. ago";
        QTest::newRow("a day and more") << "en_US" << qint64(26 * 3600) << "1 day ago";
        QTest::newRow("weeks before days") << "en_US" << qint64(9 * 86400) << "1 wk. ago";
        QTest::newRow("french") << "fr_FR" << qint64(3 * 3600)
                                << QString::fromUtf8("il y a 3\u00A0h");
        // Never in the future: the same instant, or a clock a little ahead, reads as just now.
        QTest::newRow("now") << "en_US" << qint64(0) << "0 sec. ago";
        QTest::newRow("now, french")
            << "fr_FR" << qint64(0) << QString::fromUtf8("il y a 0\u00A0s");
        QTest::newRow("a second ahead") << "en_US" << qint64(-1) << "0 sec. ago";
        QTest::newRow("days ahead") << "en_US" << qint64(-3 * 86400) << "0 sec. ago";
        QTest::newRow("C locale keeps English plurals") << "C" << qint64(26 * 3600) << "1 day ago";
    }
    void shortRelative()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 5, 20), QTime(15, 0), Qt::LocalTime);
        QCOMPARE(LocaleDates::shortRelative(now.addSecs(-secondsAgo), now, locale), expected);
    }

    // The patterns found ahead on a worker write the same dates (a locale no other test opens).
    void preparedLocaleWritesTheSameDates()
    {
        LocaleDates::prepare(QStringLiteral("es_ES"));
        Workers::pool()->waitForDone();
        const QDateTime when(QDate(2026, 1, 5), QTime(10, 0), Qt::LocalTime);
        QCOMPARE(LocaleDates::dayMonth(when, QStringLiteral("es_ES")), QStringLiteral("5 ene"));
        QCOMPARE(LocaleDates::abbreviatedDate(when, QStringLiteral("es_ES")),
                 QStringLiteral("5 ene 2026"));
    }

    void systemLocaleWhenNoneGiven()
    {
        const QDateTime when(QDate(2026, 1, 5), QTime(10, 0), Qt::LocalTime);
        QVERIFY(!LocaleDates::dayMonth(when).isEmpty());
        QCOMPARE(LocaleDates::dayMonth(when),
                 LocaleDates::dayMonth(when, QLocale::system().name()));
    }
};

QTEST_GUILESS_MAIN(LocaleDatesTest)
#include "LocaleDatesTest.moc"
