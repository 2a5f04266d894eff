#include "design/Motion.h"

#include <QTest>

using namespace zered;

class MotionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void springSettlesOnItsTarget_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<bool>("overshoots");
        QTest::newRow("bouncy") << 0.35 << 0.6 << true;
        QTest::newRow("soft") << 0.5 << 0.825 << true;
        QTest::newRow("critically damped") << 0.3 << 1.0 << false;
    }

    void springSettlesOnItsTarget()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(bool, overshoots);
        SpringAnimation animation({response, damping});
        animation.setStartValue(0.0);
        animation.setEndValue(100.0);

        double highest = 0;
        for (int ms = 0; ms <= animation.duration(); ms += 5) {
            animation.setCurrentTime(ms);
            highest = std::max(highest, animation.currentValue().toDouble());
        }
        animation.setCurrentTime(animation.duration());
        QCOMPARE(animation.currentValue().toDouble(), 100.0);
        QCOMPARE(highest > 100.0, overshoots);
        QVERIFY(highest < 200.0);
    }
};

QTEST_APPLESS_MAIN(MotionTest)
#include "MotionTest.moc"
