// The app's background work runs apart from Qt's global pool: a frame that converts or scales a
// large picture on the GUI thread has Qt split it across that pool and wait for every part, so
// it must not wait behind our decodes and blurs; nor a worker's picture behind Qt's pool.
#include "platform/Workers.h"
#include "platform/PictureBands.h"

#include <QFuture>
#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <atomic>

using namespace zered;

namespace {
// Every thread of a pool busy until released, or until it gives up long after the picture work.
class BusyPool
{
public:
    explicit BusyPool(QThreadPool* pool)
        : pool_(pool)
        , count_(pool->maxThreadCount())
    {
        for (int i = 0; i < count_; ++i) {
            pool_->start([this] {
                ++started_;
                if (!release_.tryAcquire(1, 10000))
                    ++gaveUp_;
            });
        }
    }
    ~BusyPool()
    {
        release_.release(count_);
        pool_->waitForDone();
    }
    bool allBusy() const { return started_ == count_; }
    int gaveUp() const { return gaveUp_; }

private:
    QThreadPool* pool_;
    const int count_;
    QSemaphore release_;
    std::atomic<int> started_ = 0;
    std::atomic<int> gaveUp_ = 0;
};
} // namespace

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
        QVERIFY(Workers::pool() != QThreadPool::globalInstance());
        const BusyPool workers(Workers::pool());
        QTRY_VERIFY(workers.allBusy());

        QImage picture(2400, 1600, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        const QImage made =
            work == 0 ? picture.convertToFormat(QImage::Format_RGBA64)
                      : picture.scaled(1900, 1300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(!made.isNull());
        QCOMPARE(workers.gaveUp(), 0);
    }

    // Qt splits a large conversion across its pool from any thread outside it.
    void aWorkersConversionDoesNotWaitForQtsPool()
    {
        QImage picture(2400, 1600, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::darkCyan);
        const BusyPool qts(QThreadPool::globalInstance());
        QTRY_VERIFY(qts.allBusy());
        const QFuture<QImage> made = QtConcurrent::run(Workers::pool(), [picture] {
            return PictureBands::converted(picture, QImage::Format_Alpha8);
        });
        QTRY_VERIFY(made.isFinished());
        QCOMPARE(qts.gaveUp(), 0);
        QCOMPARE(made.result().format(), QImage::Format_Alpha8);
    }
};

QTEST_GUILESS_MAIN(WorkersTest)
#include "WorkersTest.moc"
