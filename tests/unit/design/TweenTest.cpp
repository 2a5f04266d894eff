#include "design/Tween.h"
#include "design/AnimationActivity.h"
#include "design/Motion.h"
#include "design/Transition.h"

#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtTest>

using namespace zered;

class TweenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Motion::setEnabled(true); }

    // A change of mind half-way starts from what is shown, never from where the last move began
    // or ended: a one-frame jump is what the eye catches.
    void retargetingStartsFromWhatIsShown()
    {
        Tween value(0);
        QSignalSpy seen(&value, &Tween::changed);
        QSignalSpy settled(&value, &Tween::finished);
        value.moveTo(1, Spring{0.3, 0.8});
        // The spring's clock is set rather than waited for: on a busy machine the first frame
        // after a change of mind may come late and far along.
        auto* animation = value.findChild<QVariantAnimation*>();
        QVERIFY(animation);
        animation->pause();
        animation->setCurrentTime(animation->duration() / 4);
        const double turned = value.value();
        QVERIFY2(turned > 0.3 && turned < 0.9, qPrintable(QString::number(turned)));

        seen.clear();
        value.moveTo(0, Spring{0.3, 0.8});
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
        Tween value(0);
        value.moveTo(1, Spring{0.2, 1.0});
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        value.moveTo(0, Spring{0.2, 1.0});
        value.moveTo(0.5, Spring{0.2, 1.0});
        QTRY_VERIFY(!value.isRunning());
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
        QTRY_COMPARE(atRest.size(), 1);

        // One deleted while it moves stops counting too.
        auto* going = new Tween(0);
        going->moveTo(1, Spring{0.2, 1.0});
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        delete going;
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
        QTRY_COMPARE(atRest.size(), 2);
    }

    void jumpsWithoutASpringOrWithTransitionsOff()
    {
        Tween value(0);
        QSignalSpy settled(&value, &Tween::finished);
        value.moveTo(1, std::nullopt);
        QCOMPARE(value.value(), 1.0);
        Motion::setEnabled(false);
        value.moveTo(0.25, Spring{0.3, 0.8});
        QCOMPARE(value.value(), 0.25);
        QVERIFY(!value.isRunning());
        QCOMPARE(settled.size(), 2);
        // Already there: nothing moves, and it says so at once.
        Motion::setEnabled(true);
        value.moveTo(0.25, Spring{0.3, 0.8});
        QVERIFY(!value.isRunning());
        QCOMPARE(settled.size(), 3);
    }

    // Work that waits for all motion to end (the frosted glass's fresh view, the Vault grid's
    // measuring) waits for a value moving along a curve as for a spring, and hears of rest once
    // the last of them has ended, whichever it is.
    void curvesAndSpringsMoveUntilTheLastEnds_data()
    {
        QTest::addColumn<bool>("curveEndsLast");
        QTest::newRow("the curve ends last") << true;
        QTest::newRow("the spring ends last") << false;
    }

    void curvesAndSpringsMoveUntilTheLastEnds()
    {
        QFETCH(bool, curveEndsLast);
        QSignalSpy atRest(&AnimationActivity::shared(), &AnimationActivity::settled);
        Tween curve(0, {}, nullptr);
        Tween spring(0);
        curve.animateTo(1, Curve::easeInOut(curveEndsLast ? 0.6 : 0.05));
        spring.moveTo(1, curveEndsLast ? Spring{0.1, 1.0} : Spring{0.6, 1.0});
        QVERIFY(curve.isRunning() && spring.isRunning());
        QVERIFY(AnimationActivity::shared().isAnyRunning());

        QTRY_VERIFY(curveEndsLast ? !spring.isRunning() : !curve.isRunning());
        QVERIFY(curveEndsLast ? curve.isRunning() : spring.isRunning());
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        QCoreApplication::processEvents();
        QCOMPARE(atRest.size(), 0);

        QTRY_VERIFY(!curve.isRunning() && !spring.isRunning());
        QTRY_COMPARE(atRest.size(), 1);
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
        QCOMPARE(curve.value(), 1.0);
        QCOMPARE(spring.value(), 1.0);
    }
};

QTEST_MAIN(TweenTest)
#include "TweenTest.moc"
