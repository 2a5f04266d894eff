#include "design/AnimationClock.h"

#include <QVariantAnimation>
#include <QtTest>

using namespace zered;

class AnimationClockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AnimationClock::install(); }

    // An animation takes its first step as soon as the event loop is free, a tick's worth
    // along, rather than a whole interval after the frame that started it; it goes on to its end
    // and comes back to the first step each time it starts from rest.
    void theFirstStepComesInTheNextFreeTurn()
    {
        for (int run = 0; run < 2; ++run) {
            QVariantAnimation animation;
            animation.setStartValue(0.0);
            animation.setEndValue(1.0);
            animation.setDuration(120);
            animation.start();
            QCOMPARE(animation.currentTime(), 0);
            // Nothing waited for: the turns that start the clock and its first step are all
            // ready at once.
            for (int turn = 0; turn < 10 && animation.currentTime() == 0; ++turn)
                QCoreApplication::processEvents();
            QVERIFY2(animation.currentTime() >= 16, qPrintable(QString::number(run)));
            QTRY_COMPARE(animation.state(), QAbstractAnimation::Stopped);
            QCOMPARE(animation.currentValue().toDouble(), 1.0);
        }
    }
};

QTEST_MAIN(AnimationClockTest)
#include "AnimationClockTest.moc"
