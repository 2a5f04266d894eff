#include "design/AnimationActivity.h"
#include "design/Motion.h"
#include "design/SpringValue.h"
#include "design/Transition.h"

#include <QSignalSpy>
#include <QVariantAnimation>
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
        QSignalSpy seen(&value, &SpringValue::changed);
        QSignalSpy settled(&value, &SpringValue::settled);
        value.setTarget(1, Spring{0.3, 0.8});
        // The spring's clock is set rather than waited for: on a busy machine the first frame
        // after a change of mind may come late and far along.
        auto* animation = value.findChild<QVariantAnimation*>();
        QVERIFY(animation);
        animation->pause();
        animation->setCurrentTime(animation->duration() / 4);
        const double turned = value.value();
        QVERIFY2(turned > 0.3 && turned < 0.9, qPrintable(QString::number(turned)));

        seen.clear();
        value.setTarget(0, Spring{0.3, 0.8});
        QVERIFY(value.isRunning());
        QCOMPARE(value.value(), turned);
        animation->pause();
        animation->setCurrentTime(1);
        QVERIFY(!seen.isEmpty());
        const double first = seen.first().first().toDouble();
        QVERIFY2(qAbs(first - turned) < 0.05,
                 qPrintable(QString("%1, then %2").arg(turned).arg(first)));

        animation->setCurrentTime(animation->duration());
        QCOMPARE(settled.size(), 1);
        QCOMPARE(value.value(), 0.0);
        QVERIFY(!value.isRunning());
    }

    // Work that waits for all motion to end hears of it also after a move turned back half-way
    // (the spring stopped and started again): nothing is left counted as moving.
    void aMoveTurnedBackStillComesToRest()
    {
        QSignalSpy atRest(&AnimationActivity::shared(), &AnimationActivity::settled);
        SpringValue value(0);
        value.setTarget(1, Spring{0.2, 1.0});
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        value.setTarget(0, Spring{0.2, 1.0});
        value.setTarget(0.5, Spring{0.2, 1.0});
        QTRY_VERIFY(!value.isRunning());
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
        QTRY_COMPARE(atRest.size(), 1);

        // One deleted while it moves stops counting too.
        auto* going = new SpringValue(0);
        going->setTarget(1, Spring{0.2, 1.0});
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        delete going;
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
        QTRY_COMPARE(atRest.size(), 2);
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
