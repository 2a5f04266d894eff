#include "model/Dates.h"

#include <QTest>

using namespace zered;

class DatesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseBackend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: unreadable
        const QDateTime ten(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
        QTest::newRow("Z") << "2026-05-01T10:00:00Z" << ten;
        QTest::newRow("six digits and offset")
            << "2026-05-01T10:00:00.123456+00:00" << ten.addMSecs(123);
        QTest::newRow("one digit") << "2026-05-01T10:00:00.5Z" << ten.addMSecs(500);
        QTest::newRow("positive offset") << "2026-05-01T12:00:00+02:00" << ten;
        QTest::newRow("negative compact offset") << "2026-05-01T05:30:00-0430" << ten;
        QTest::newRow("postgres blank and short offset") << "2026-05-01 10:00:00+00" << ten;
        QTest::newRow("bad month") << "2026-13-01T10:00:00Z" << QDateTime();
        QTest::newRow("arabic-indic digits")
            << "\u0662\u0660\u0662\u0666-05-01T10:00:00Z" << QDateTime();
        QTest::newRow("trailing junk") << "2026-05-01T10:00:00Zx" << QDateTime();
    }

    void parseBackend()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto got = Dates::parseBackend(text);
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(*got, expected);
    }

    void codings()
    {
        const QDateTime when(QDate(2026, 5, 1), QTime(10, 0, 0, 42), Qt::UTC);
        QCOMPARE(Dates::encode(when, DateCoding::Backend).toString(),
                 QStringLiteral("2026-05-01T10:00:00.042Z"));
        QCOMPARE(Dates::encode(when.toOffsetFromUtc(7200), DateCoding::IsoSeconds).toString(),
                 QStringLiteral("2026-05-01T10:00:00Z"));
        QCOMPARE(Dates::decode(Dates::encode(when, DateCoding::ReferenceSeconds),
                               DateCoding::ReferenceSeconds),
                 std::optional<QDateTime>(when));
        QVERIFY(!Dates::decode(QJsonValue(5), DateCoding::Backend));
        QVERIFY(!Dates::decode(QJsonValue("2026-05-01T10:00:00Z"), DateCoding::ReferenceSeconds));
    }
};

QTEST_GUILESS_MAIN(DatesTest)
#include "DatesTest.moc"
