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
    // Our own windows are off the screen while the grab happens and come back afterwards; a
    // window that was hidden before stays hidden.
    void hidesOurWindowsOnlyDuringTheGrab()
    {
        QWidget main;
        main.setAutoFillBackground(true);
        main.setPalette(QPalette(QColor(255, 0, 255)));
        main.setGeometry(100, 100, 200, 120);
        main.show();
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        panel.resize(100, 40);
        panel.show();
        QWidget closed;
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        QtScreenGrabber grabber(std::chrono::milliseconds(20));
        bool hiddenDuringGrab = false;
        QTimer::singleShot(5, this,
                           [&] { hiddenDuringGrab = !main.isVisible() && !panel.isVisible(); });
        const ScreenGrabResult result = QCoro::waitFor(grabber.grabFirstScreen());

        QVERIFY(hiddenDuringGrab);
        QVERIFY(main.isVisible());
        QVERIFY(panel.isVisible());
        QVERIFY(!closed.isVisible());
        if (QGuiApplication::screens().isEmpty())
            QCOMPARE(result.kind, ScreenGrabResult::Kind::NoScreen);
        else if (result.kind == ScreenGrabResult::Kind::Captured) {
            QCOMPARE(result.image.size(),
                     QGuiApplication::screens().first()->geometry().size() *
                         QGuiApplication::screens().first()->devicePixelRatio());
            // On a real X server the grab shows what is behind our window, not the window.
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                const QPoint centre = main.geometry().center();
                QVERIFY(result.image.pixelColor(centre) != QColor(255, 0, 255));
            }
        } else
            QVERIFY(!result.error.isEmpty());
    }
};

QTEST_MAIN(ScreenGrabberTest)
#include "ScreenGrabberTest.moc"
