// The picture attached to the next prompt, as the bar's chip shows it and as it is sent, for
// pictures files hold in other pixel formats than true colour.
#include "promptbar/AttachedImage.h"
#include "platform/ImagePicker.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/SelectedTagsRow.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;

namespace {

bool isRed(QColor colour)
{
    return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
}

// Every pixel red, stored in `format`; with a colour table of red and a second colour no pixel
// uses.
QImage allRed(QImage::Format format, QSize size)
{
    QImage image(size, format);
    if (format == QImage::Format_Mono || format == QImage::Format_Indexed8) {
        image.setColorTable({qRgb(255, 0, 0), qRgb(255, 255, 255)});
        image.fill(0);
    } else {
        image.fill(Qt::red);
    }
    return image;
}

} // namespace

class AttachedImageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A picked file is read as the file stores it: a palette PNG of two colours comes in one bit
    // a pixel. The chip's thumbnail and the JPEG that goes to the workflow show its colours all
    // the same.
    void aPickedFileShowsAndIsSentInItsColours_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("readAs");
        QTest::newRow("two-colour palette, small")
            << int(QImage::Format_Mono) << QSize(16, 16) << int(QImage::Format_Mono);
        QTest::newRow("two-colour palette, photo-sized")
            << int(QImage::Format_Mono) << QSize(640, 480) << int(QImage::Format_Mono);
        QTest::newRow("256-colour palette")
            << int(QImage::Format_Indexed8) << QSize(640, 480) << int(QImage::Format_Indexed8);
        QTest::newRow("true colour")
            << int(QImage::Format_RGB32) << QSize(640, 480) << int(QImage::Format_RGB32);
    }
    void aPickedFileShowsAndIsSentInItsColours()
    {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(int, readAs);
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("red.png"));
        QVERIFY(allRed(QImage::Format(format), size).save(path));
        const std::optional<PickedImage> picked = FileDialogImagePicker::load(path);
        QVERIFY(picked);
        // The file holds the pixel format the row is about.
        QCOMPARE(int(picked->image.format()), readAs);

        const std::optional<AttachedImage> attached =
            AttachedImage::make(picked->image, picked->name);
        QVERIFY(attached);
        const QImage sent = QImage::fromData(attached->jpegData, "JPEG");
        QCOMPARE(sent.size(), size);
        for (const QPoint at : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2),
                                QPoint(size.width() - 1, size.height() - 1)})
            QVERIFY2(isRed(sent.pixelColor(at)), qPrintable(sent.pixelColor(at).name()));

        DesktopViewModel model;
        model.setAttachedImage(attached);
        SelectedTagsRow row(model);
        QWidget* chip = row.findChild<QWidget*>(QStringLiteral("imageChip"));
        QVERIFY(chip);
        const QLabel* thumbnail = nullptr;
        for (const QLabel* label : chip->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                thumbnail = label;
        QVERIFY(thumbnail);
        const QImage shown = thumbnail->pixmap().toImage();
        // The corners are rounded off: the middle is the picture.
        for (const QPoint at : {QPoint(shown.width() / 2, shown.height() / 2),
                                QPoint(shown.width() / 2 + 1, shown.height() / 2),
                                QPoint(shown.width() / 2, shown.height() / 2 + 1)})
            QVERIFY2(isRed(shown.pixelColor(at)), qPrintable(shown.pixelColor(at).name()));
    }
};

QTEST_MAIN(AttachedImageTest)
#include "AttachedImageTest.moc"
