#include "design/Motion.h"
#include "design/SpringValue.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zered;

class SpringValueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Transition::setEnabled(true); }

    // A change of mind half-way starts from what is shown, never from where the last move began
    // or ended: a one-frame jump is what the eye catches.
    void retargetingStartsFromWhatIsShown()
    {
        SpringValue value(0);
        QList<double> seen;
        connect(&value, &SpringValue::changed, this, [&](double v) { seen.append(v); });
        QSignalSpy settled(&value, &SpringValue::settled);
        value.setTarget(1, Spring{0.3, 0.8});
        QTRY_VERIFY(value.value() > 0.3 && value.value() < 0.9);
        const double turned = value.value();
        seen.clear();
        value.setTarget(0, Spring{0.3, 0.8});
        QVERIFY(value.isRunning());
        QTRY_VERIFY(!settled.isEmpty());
        QCOMPARE(settled.size(), 1);
        QCOMPARE(value.value(), 0.0);
        QVERIFY(!value.isRunning());
        QVERIFY(!seen.isEmpty());
        QVERIFY2(qAbs(seen.first() - turned) < 0.2, qPrintable(QString("%1, then %2").arg(turned).arg(seen.first())));
    }

    void jumpsWithoutASpringOrWithTransitionsOff()
    {
        SpringValue value(0);
        QSignalSpy settled(&value, &SpringValue::settled);
        value.setTarget(1, std::nullopt);
        QCOMPARE(value.value(), 1.0);
        Transition::setEnabled(false);
        value.setTarget(0.25, Spring{0.3, 0.8});
        QCOMPARE(value.value(), 0.25);
        QVERIFY(!value.isRunning());
        QCOMPARE(settled.size(), 2);
        // Already there: nothing moves, and it says so at once.
        Transition::setEnabled(true);
        value.setTarget(0.25, Spring{0.3, 0.8});
        QVERIFY(!value.isRunning());
        QCOMPARE(settled.size(), 3);
    }
};

QTEST_MAIN(SpringValueTest)
#include "SpringValueTest.moc"
