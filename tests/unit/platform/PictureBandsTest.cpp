// A picture converted on one of the app's workers stays on that worker, with the pixels Qt's own
// conversion gives.
#include "platform/PictureBands.h"
#include "platform/Workers.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

using namespace zered;

namespace {
// Every pixel different along its row and down its column, alpha included.
QImage pattern(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgba(x * 7 + y, y * 13 + x, (x ^ y) * 3, (x * 5 + y * 11) % 256);
    }
    image.setDevicePixelRatio(2);
    return image.convertToFormat(format);
}

QImage onWorker(const QImage& image, QImage::Format format)
{
    return QtConcurrent::run(Workers::pool(),
                             [image, format] { return PictureBands::converted(image, format); })
        .result();
}
} // namespace

class PictureBandsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsQtsConversion_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // A shadow's mask, the backdrop made compact, and the odd shapes of bands.
        QTest::newRow("mask to alpha")
            << QSize(900, 640) << int(QImage::Format_ARGB32_Premultiplied)
            << int(QImage::Format_Alpha8);
        QTest::newRow("straight alpha to 24 bits")
            << QSize(880, 600) << int(QImage::Format_ARGB32) << int(QImage::Format_RGB888);
        QTest::newRow("opaque to 24 bits")
            << QSize(1201, 333) << int(QImage::Format_RGB32) << int(QImage::Format_RGB888);
        QTest::newRow("24 bits to premultiplied") << QSize(777, 555) << int(QImage::Format_RGB888)
                                                  << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("64 bits to straight")
            << QSize(640, 480) << int(QImage::Format_RGBA64) << int(QImage::Format_ARGB32);
        QTest::newRow("rows longer than a band") << QSize(140000, 3) << int(QImage::Format_ARGB32)
                                                 << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("small, whole")
            << QSize(300, 200) << int(QImage::Format_ARGB32) << int(QImage::Format_RGB888);
    }
    void sameAsQtsConversion()
    {
        QFETCH(QSize, size);
        QFETCH(int, from);
        QFETCH(int, to);
        const QImage source = pattern(size, QImage::Format(from));
        const QImage expected = source.convertToFormat(QImage::Format(to));
        const QImage made = onWorker(source, QImage::Format(to));
        QCOMPARE(made.format(), expected.format());
        QCOMPARE(made.size(), expected.size());
        QCOMPARE(made.devicePixelRatio(), expected.devicePixelRatio());
        QVERIFY(made == expected);
        // The source is left as it was.
        QVERIFY(source == pattern(size, QImage::Format(from)));
    }
};

QTEST_GUILESS_MAIN(PictureBandsTest)
#include "PictureBandsTest.moc"
