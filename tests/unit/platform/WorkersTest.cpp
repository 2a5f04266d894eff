// The app's background work runs apart from Qt's global pool: a frame that converts or scales a
// large picture on the GUI thread has Qt split it across that pool and wait for every part, so
// it must not wait behind our decodes and blurs.
#include "platform/Workers.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

using namespace zered;

class WorkersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFramesPictureWorkDoesNotWaitForBusyWorkers_data()
    {
        QTest::addColumn<int>("work");
        QTest::newRow("conversion") << 0;
        QTest::newRow("smooth scaling") << 1;
    }
    void aFramesPictureWorkDoesNotWaitForBusyWorkers()
    {
        QFETCH(int, work);
        QThreadPool* workers = Workers::pool();
        QVERIFY(workers != QThreadPool::globalInstance());
        // Every worker busy until released, or until it gives up long after the picture is done.
        QSemaphore release;
        std::atomic<int> gaveUp = 0;
        std::atomic<int> started = 0;
        const int count = workers->maxThreadCount();
        for (int i = 0; i < count; ++i) {
            workers->start([&] {
                ++started;
                if (!release.tryAcquire(1, 10000))
                    ++gaveUp;
            });
        }
        QTRY_COMPARE(started.load(), count);

        QImage picture(2400, 1600, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        const QImage made = work == 0
                ? picture.convertToFormat(QImage::Format_RGBA64)
                : picture.scaled(1900, 1300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(!made.isNull());
        QCOMPARE(gaveUp.load(), 0);

        release.release(count);
        workers->waitForDone();
    }
};

QTEST_GUILESS_MAIN(WorkersTest)
#include "WorkersTest.moc"
