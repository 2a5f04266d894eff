#include "design/Motion.h"
#include "design/Compositor.h"
#include "design/Glass.h"
#include "design/InputHold.h"
#include "design/PacedAnimation.h"
#include "design/PictureFade.h"
#include "design/Shadow.h"
#include "design/ShadowHost.h"
#include "design/Transition.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <functional>

using namespace zered;

class MotionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pieces move as on a desktop with a compositor; without one, see the last test.
    void init() { Glass::setTranslucentOverride(1); }
    void cleanup() { Glass::setTranslucentOverride(-1); }

    void springSettlesOnItsTarget_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<bool>("overshoots");
        QTest::newRow("bouncy") << 0.35 << 0.6 << true;
        QTest::newRow("soft") << 0.5 << 0.825 << true;
        QTest::newRow("critically damped") << 0.3 << 1.0 << false;
    }

    void springSettlesOnItsTarget()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(bool, overshoots);
        SpringAnimation animation({response, damping});
        animation.setStartValue(0.0);
        animation.setEndValue(100.0);

        double highest = 0;
        for (int ms = 0; ms <= animation.duration(); ms += 5) {
            animation.setCurrentTime(ms);
            highest = std::max(highest, animation.currentValue().toDouble());
        }
        animation.setCurrentTime(animation.duration());
        QCOMPARE(animation.currentValue().toDouble(), 100.0);
        QCOMPARE(highest > 100.0, overshoots);
        QVERIFY(highest < 200.0);
    }

    // A frame that comes late (the window busy building what it shows) moves the motion on by
    // one long frame at most: what was to be seen meanwhile is seen next, not skipped.
    void aLateFrameDoesNotSkipTheMotion()
    {
        SpringAnimation animation({1.0, 1.0});
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        QList<int> frames;
        connect(&animation, &QVariantAnimation::valueChanged, this,
                [&] { frames.append(animation.currentTime()); });
        animation.start();
        QTRY_VERIFY(frames.size() >= 2);
        const int before = frames.last();
        QThread::msleep(300); // busy
        QTRY_VERIFY(frames.last() != before);
        QVERIFY2(frames.last() - before <= PacedAnimation::maxFrameMs,
                 qPrintable(QStringLiteral("from %1 ms to %2 ms").arg(before).arg(frames.last())));
        QVERIFY(animation.state() == QAbstractAnimation::Running);
    }

    void easeInOutIsTheStandardCurve()
    {
        QCOMPARE(Motion::easeInOut(0.0), 0.0);
        QVERIFY(std::abs(Motion::easeInOut(1.0) - 1.0) < 1e-6);
        QVERIFY(std::abs(Motion::easeInOut(0.5) - 0.5) < 1e-6);
        QVERIFY(Motion::easeInOut(0.1) < 0.1 && Motion::easeInOut(0.9) > 0.9); // slow in, slow out
    }

    // Inside a transaction a piece is painted through an effect while it moves and ends at rest:
    // shown with no effect, or hidden with its completion run once. Outside one, at once.
    void transitionsEndAtRest()
    {
        QWidget host;
        host.resize(200, 200);
        auto* piece = new QWidget(&host);
        piece->setGeometry(10, 10, 100, 40);
        piece->hide();
        host.show();

        Motion::withAnimation({0.2, 0.8}, [&] {
            Transition::setShown(piece, true, TransitionStyle::moveAndFade(),
                                 TransitionStyle::fadeOnly());
        });
        QVERIFY(piece->isVisible());
        auto* effect = qobject_cast<TransitionEffect*>(piece->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), 0.0);
        QCOMPARE(effect->offset(), QPointF(0, 40)); // from its own height below
        QTRY_VERIFY(!Transition::isRunning(piece));
        QVERIFY(piece->isVisible());
        QVERIFY(!piece->graphicsEffect());

        int done = 0;
        Motion::withAnimation({0.2, 0.8}, [&] {
            Transition::setShown(piece, false, TransitionStyle::moveAndFade(),
                                 TransitionStyle::fadeOnly(), [&] { ++done; });
        });
        QVERIFY(piece->isVisible());
        QTRY_VERIFY(piece->isHidden());
        QCOMPARE(done, 1);
        QVERIFY(!piece->graphicsEffect());

        // No transaction: the change is immediate.
        Transition::setShown(piece, true, TransitionStyle::moveAndFade(),
                             TransitionStyle::fadeOnly());
        QVERIFY(piece->isVisible() && !piece->graphicsEffect());
    }

    // A piece rising into place is drawn once for its whole transition when nothing in it
    // changes; a piece that moves by itself meanwhile (here repainting at every frame) is drawn
    // at every frame, so its own motion goes on.
    void aPieceIsDrawnAgainOnlyWhenItChanges_data()
    {
        QTest::addColumn<bool>("movesByItself");
        QTest::newRow("still") << false;
        QTest::newRow("moving by itself") << true;
    }
    void aPieceIsDrawnAgainOnlyWhenItChanges()
    {
        QFETCH(bool, movesByItself);
        struct Content : QWidget
        {
            using QWidget::QWidget;
            int drawn = 0;
            void paintEvent(QPaintEvent*) override { ++drawn; }
        };
        QWidget host;
        host.resize(300, 300);
        auto* piece = new QWidget(&host);
        piece->setGeometry(10, 10, 200, 200);
        auto* content = new Content(piece);
        content->setGeometry(0, 0, 200, 200);
        piece->hide();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        struct Frames : QObject
        {
            int count = 0;
            std::function<void()> onFrame;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == Transition::frameEventType()) {
                    ++count;
                    onFrame();
                }
                return false;
            }
        } frames;
        frames.onFrame = [&] {
            if (movesByItself)
                content->update();
        };
        piece->installEventFilter(&frames);
        Transition::show(piece, TransitionStyle::moveAndFade(), Spring{0.4, 1.0});
        content->drawn = 0;
        QTRY_VERIFY(!Transition::isRunning(piece));
        QVERIFY2(frames.count >= 4, qPrintable(QString::number(frames.count)));
        if (movesByItself)
            QVERIFY2(content->drawn >= frames.count / 2,
                     qPrintable(QStringLiteral("%1 of %2").arg(content->drawn).arg(frames.count)));
        else
            QVERIFY2(content->drawn <= 2,
                     qPrintable(QStringLiteral("%1 of %2").arg(content->drawn).arg(frames.count)));
    }

    // A fade readied ahead draws a picture taken again (a piece of its widget moved) into the
    // memory of the one before: it shows the widget as it now is, on a clear ground.
    void aReadiedFadeShowsTheWidgetAsItChanges()
    {
        QWidget host;
        host.resize(100, 120);
        auto* page = new QWidget(&host);
        page->setGeometry(0, 0, 100, 100);
        auto* block = new QWidget(page);
        block->setAutoFillBackground(true);
        QPalette blockPalette = block->palette();
        blockPalette.setColor(QPalette::Window, Qt::red);
        block->setPalette(blockPalette);
        block->setGeometry(0, 0, 50, 100);
        auto* fade = new PictureFade(page);
        fade->setOpacity(0.5);
        page->setGraphicsEffect(fade);
        fade->prepare();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.grab();
        const int taken = fade->picturesTaken();
        QVERIFY(taken >= 1);
        block->move(50, 0);
        const QImage after = host.grab().toImage();
        QCOMPARE(fade->picturesTaken(), taken + 1);
        // Where the block was, the window's own ground, as below the page; where it went, red.
        const QColor ground = after.pixelColor(50, 110);
        QCOMPARE(after.pixelColor(25, 50), ground);
        QVERIFY(after.pixelColor(75, 50) != ground);
    }

    // A picture taken ahead of a fade, in a turn of its own, is what the fade's frames show: the
    // same pixels as a picture taken in the frame, taken once; a widget changed meanwhile is
    // drawn again.
    void aPictureTakenAheadIsWhatTheFadeShows()
    {
        struct Page : QWidget
        {
            using QWidget::QWidget;
            void paintEvent(QPaintEvent*) override
            {
                QPainter(this).fillRect(QRect(10, 10, width() / 2, 60), QColor(200, 40, 90));
            }
        };
        enum class Taken { inTheFrame, ahead, aheadThenChanged };
        QImage shown[3];
        for (const Taken taken : {Taken::inTheFrame, Taken::ahead, Taken::aheadThenChanged}) {
            QWidget host;
            host.resize(100, 120);
            auto* page = new Page(&host);
            page->setGeometry(0, 0, 100, 100);
            auto* fade = new PictureFade(page);
            fade->setOpacity(1);
            page->setGraphicsEffect(fade);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            host.grab();
            QCOMPARE(fade->picturesTaken(), 0);
            if (taken != Taken::inTheFrame) {
                fade->takePictureAhead();
                QCOMPARE(fade->picturesTaken(), 1);
                // At full strength, before the fade, the widget shows as itself.
                host.grab();
                QCOMPARE(fade->picturesTaken(), 1);
            }
            if (taken == Taken::aheadThenChanged)
                page->resize(80, 100);
            fade->setOpacity(0.5);
            shown[int(taken)] = host.grab().toImage();
            QCOMPARE(fade->picturesTaken(), taken == Taken::aheadThenChanged ? 2 : 1);
        }
        QCOMPARE(shown[int(Taken::ahead)], shown[int(Taken::inTheFrame)]);
        QVERIFY(shown[int(Taken::aheadThenChanged)] != shown[int(Taken::inTheFrame)]);
    }

    // A new state while a piece moves starts from what is painted: a removal turned back half
    // way continues from its current opacity, and the removal's completion never runs.
    // A tall piece is drawn once where nobody sees it before its transition, every part of it:
    // what its first frames show is then in the caches.
    void preparingDrawsEveryPartOfATallPiece()
    {
        struct Part : QWidget
        {
            using QWidget::QWidget;
            QRegion drawn;
            void paintEvent(QPaintEvent* event) override { drawn += event->region(); }
        };
        QWidget piece;
        piece.resize(700, 1500);
        QList<Part*> parts;
        for (const QRect& place :
             {QRect(0, 0, 700, 40), QRect(20, 700, 300, 190), QRect(0, 1460, 700, 40)}) {
            auto* part = new Part(&piece);
            part->setGeometry(place);
            parts.append(part);
        }
        Transition::prepare(&piece);
        for (Part* part : parts)
            QCOMPARE(part->drawn, QRegion(part->rect()));
    }

    void interruptedTransitionStartsWhereItStands()
    {
        QWidget host;
        host.resize(200, 200);
        auto* piece = new QWidget(&host);
        piece->setGeometry(10, 10, 100, 40);
        host.show();
        bool removed = false;
        const auto scale = TransitionStyle::scaleAndFade(0.5);
        Transition::hide(piece, scale, Spring{0.5, 1.0}, [&] { removed = true; });
        auto* effect = qobject_cast<TransitionEffect*>(piece->graphicsEffect());
        QVERIFY(effect);
        QTRY_VERIFY(effect->opacity() < 0.7);
        const double opacity = effect->opacity();
        const double shrunk = effect->scale();
        QVERIFY(shrunk < 1.0);
        Transition::show(piece, scale, Spring{0.5, 1.0});
        QVERIFY(std::abs(effect->opacity() - opacity) < 0.05);
        QVERIFY(std::abs(effect->scale() - shrunk) < 0.05);
        QTRY_VERIFY(!Transition::isRunning(piece));
        QVERIFY(piece->isVisible() && !piece->graphicsEffect());
        QVERIFY(!removed);
    }

    // A piece fades out as it was when it began to leave, in the room it had, with the shadows
    // of its parts where they were: what changes in it meanwhile (a reset emptying the text and
    // the chips of the bar) is never seen.
    void leavingPieceFadesAsItWas()
    {
        QWidget host;
        host.resize(300, 200);
        ShadowHost shadows(&host);
        auto* leaving = new QWidget(&host);
        leaving->setGeometry(10, 10, 200, 60);
        QPalette unpainted = leaving->palette(); // its own, never filled: what lies behind shows
        unpainted.setColor(QPalette::Window, Qt::green);
        leaving->setPalette(unpainted);
        // A red card casting a shadow.
        struct Card : QWidget, ShadowCaster
        {
            using QWidget::QWidget;
            QPainterPath shadowShape() const override
            {
                return Glass::roundedRect(QRectF(rect()), 16);
            }
            Shadow castShadow() const override { return Shadow{Qt::black, 10, QPointF(0, 4)}; }
            void paintEvent(QPaintEvent*) override
            {
                QPainter p(this);
                Glass::fillOutline(p, shadowShape(), Qt::red);
            }
        };
        auto* part = new Card(leaving);
        part->setGeometry(0, 0, 80, 40);
        host.show();

        Motion::withAnimation({0.5, 1.0}, [&] {
            Transition::setShown(leaving, false, TransitionStyle::fadeOnly(),
                                 TransitionStyle::fadeOnly());
        });
        part->move(110, 10);
        leaving->resize(100, 30);
        QCOMPARE(leaving->size(), QSize(200, 60));
        const QImage frame = host.grab().toImage();
        auto red = [&frame](int x, int y) {
            return qRed(frame.pixel(x, y)) > qGreen(frame.pixel(x, y)) + 60;
        };
        auto green = [&frame](int x, int y) {
            return qGreen(frame.pixel(x, y)) > qRed(frame.pixel(x, y)) + 60;
        };
        QVERIFY(red(50, 30));
        QVERIFY(!red(160, 40));
        QVERIFY(!green(160, 40));
        const auto cast = shadows.shadows();
        QCOMPARE(cast.size(), 1);
        QCOMPARE(cast.first().first.boundingRect(), QRectF(10, 10, 80, 40));

        QTRY_VERIFY(leaving->isHidden());
        QCOMPARE(leaving->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    // Where nothing blends the window with what lies behind it, a half-faded piece would show
    // dark: every change applies at once. The same holds inside a settled scope (a card or the
    // thinking row came or went in the same change).
    void noMovementWithoutCompositorOrInsideASettledScope_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<bool>("settled");
        QTest::newRow("no compositor") << false << false;
        QTest::newRow("settled scope") << true << true;
    }

    void noMovementWithoutCompositorOrInsideASettledScope()
    {
        QFETCH(bool, compositor);
        QFETCH(bool, settled);
        Glass::setTranslucentOverride(compositor ? 1 : 0);
        QWidget host;
        host.setAttribute(Qt::WA_TranslucentBackground); // as the floating panel
        host.resize(200, 200);
        auto* leaving = new QWidget(&host);
        auto* coming = new QWidget(&host);
        coming->hide();
        host.show();
        // A removal already under way ends where it was going when the scope settles.
        Motion::withAnimation({0.3, 0.8}, [&] {
            Transition::setShown(leaving, false, TransitionStyle::fadeOnly(),
                                 TransitionStyle::fadeOnly());
        });
        if (settled)
            Transition::settleWithin(&host);
        Motion::withAnimation({0.3, 0.8}, [&] {
            Transition::setShown(coming, true, TransitionStyle::moveAndFade(),
                                 TransitionStyle::fadeOnly());
        });
        QVERIFY(leaving->isHidden() && !leaving->graphicsEffect());
        QVERIFY(coming->isVisible() && !coming->graphicsEffect());
        QVERIFY(!Transition::isRunning(coming));
    }

    // An opaque window paints its own backdrop, so a fade blends there with or without a
    // compositor: the main window keeps its motion and its shadows.
    void opaqueWindowMovesAndCastsShadowsWithoutCompositor()
    {
        Glass::setTranslucentOverride(0);
        QWidget host;
        host.resize(200, 200);
        auto* coming = new QWidget(&host);
        coming->hide();
        host.show();
        Motion::withAnimation({0.3, 0.8}, [&] {
            Transition::setShown(coming, true, TransitionStyle::moveAndFade(),
                                 TransitionStyle::fadeOnly());
        });
        QVERIFY(Transition::isRunning(coming));
        QVERIFY(Glass::blends(&host));
        QWidget panel;
        panel.setAttribute(Qt::WA_TranslucentBackground);
        QVERIFY(!Glass::blends(&panel));
        Glass::setTranslucentOverride(-1);
    }

    // A held widget takes no pointer input, whatever its children do with their own stacking,
    // and what lies under it gets none either; released, or gone, the pointer reaches what is
    // there again.
    void heldWidgetTakesNoPointerInput()
    {
        QWidget window;
        window.resize(200, 200);
        auto* under = new QPushButton(&window);
        under->setGeometry(0, 0, 200, 200);
        auto* page = new QWidget(&window);
        page->setGeometry(0, 0, 200, 200);
        auto* button = new QPushButton(page);
        button->setGeometry(50, 50, 100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy underClicks(under, &QPushButton::clicked);
        QSignalSpy clicks(button, &QPushButton::clicked);
        auto click = [&window](QPoint at) {
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
        };

        Transition::holdInput(page);
        QVERIFY(Transition::holdsInput(page));
        auto* late = new QPushButton(page);
        late->setGeometry(0, 0, 40, 40);
        late->show();
        late->raise();
        QSignalSpy lateClicks(late, &QPushButton::clicked);
        page->raise();
        page->move(0, 10);
        click(QPoint(100, 100));
        click(QPoint(20, 30));
        QCOMPARE(clicks.size() + lateClicks.size() + underClicks.size(), 0);

        Transition::releaseInput(page);
        QVERIFY(!Transition::holdsInput(page));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(clicks.size(), 1);

        // A press that came before the hold gets its release (the button is not left down); a
        // press taken by the hold is answered by nothing, even when let go after the hold ends.
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        Transition::holdInput(page);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(clicks.size(), 2);
        QVERIFY(!button->isDown());
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        Transition::releaseInput(page);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(clicks.size(), 2);

        Transition::holdInput(page);
        delete page;
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(underClicks.size(), 1);
    }
};

QTEST_MAIN(MotionTest)
#include "MotionTest.moc"
