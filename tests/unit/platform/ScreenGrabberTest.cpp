#include "platform/ScreenGrabber.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QtTest>

using namespace zered;

class ScreenGrabberTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only what steps aside leaves the picture, for the grab alone; every other window of ours
    // stays shown, and is in the picture.
    void onlyWhatStepsAsideLeavesThePicture()
    {
        QWidget main;
        main.setAutoFillBackground(true);
        main.setPalette(QPalette(QColor(255, 0, 255)));
        main.setGeometry(100, 100, 200, 120);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        int aside = 0, back = 0;
        bool asideDuringGrab = false, mainShownDuringGrab = false;
        QtScreenGrabber grabber(
            [&]() -> std::function<void()> {
                ++aside;
                return [&] { ++back; };
            },
            std::chrono::milliseconds(20));
        QTimer::singleShot(5, this, [&] {
            asideDuringGrab = aside == 1 && back == 0;
            mainShownDuringGrab = main.isVisible();
        });
        const ScreenGrabResult result = QCoro::waitFor(grabber.grabFirstScreen());

        QVERIFY(asideDuringGrab);
        QVERIFY(mainShownDuringGrab);
        QCOMPARE(aside, 1);
        QCOMPARE(back, 1);
        QVERIFY(main.isVisible());
        if (QGuiApplication::screens().isEmpty()) {
            QCOMPARE(result.kind, ScreenGrabResult::Kind::NoScreen);
        } else if (result.kind == ScreenGrabResult::Kind::Captured) {
            QCOMPARE(result.image.size(),
                     QGuiApplication::screens().first()->geometry().size() *
                         QGuiApplication::screens().first()->devicePixelRatio());
            // On a real X server the main window is in the picture.
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QCOMPARE(result.image.pixelColor(main.geometry().center()), QColor(255, 0, 255));
        } else {
            QVERIFY(!result.error.isEmpty());
        }

        // Nothing stepped aside: nothing to bring back.
        QtScreenGrabber nothingAside([]() -> std::function<void()> { return {}; },
                                     std::chrono::milliseconds(1));
        QCoro::waitFor(nothingAside.grabFirstScreen());
    }
};

QTEST_MAIN(ScreenGrabberTest)
#include "ScreenGrabberTest.moc"
