#include "promptbar/WindowManager.h"
#include "promptbar/KeyablePanel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace zered;

namespace {
// A content view of fixed size: the geometry rules do not depend on what the panel hosts.
QWidget* plainContent()
{
    auto* w = new QWidget;
    w->setFixedSize(120, 40);
    return w;
}

// Records where it stood, and how large its window was, each time it was painted.
class PaintRecorder : public QWidget
{
public:
    struct Paint
    {
        QRect geometry;
        QSize window;
    };
    QList<Paint> paints;

protected:
    void paintEvent(QPaintEvent*) override { paints.append({geometry(), window()->size()}); }
};

void verifyAnchored(const WindowManager& wm)
{
    const QRect frame = wm.panel()->geometry();
    const QPointF anchor = wm.bottomCenterPoint();
    QVERIFY2(qAbs(frame.y() + frame.height() - anchor.y()) <= 1,
             qPrintable(QStringLiteral("bottom %1 vs anchor %2")
                            .arg(frame.y() + frame.height())
                            .arg(anchor.y())));
    QVERIFY(qAbs(frame.x() + frame.width() / 2.0 - anchor.x()) <= 1);
}
} // namespace

class WindowManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setupAnchorsNearTheBottomCentreOnce()
    {
        WindowManager wm;
        QVERIFY(!wm.panel());
        wm.setupPanel(plainContent());
        QVERIFY(wm.panel());
        const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(wm.bottomCenterPoint(),
                 QPointF(visible.x() + visible.width() / 2.0, visible.bottom() + 1 - 60.0));
        QCOMPARE(wm.panel()->size(), QSize(250, 100));
        verifyAnchored(wm);
        QVERIFY(!wm.panel()->isVisible());

        KeyablePanel* first = wm.panel();
        wm.setupPanel(plainContent());
        QCOMPARE(wm.panel(), first);
    }

    void applySizeClampsAndIgnoresTinyChanges_data()
    {
        QTest::addColumn<QSizeF>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("below the minimum") << QSizeF(100, 20) << QSize(210, 50);
        QTest::newRow("narrow but tall") << QSizeF(150, 300) << QSize(210, 300);
        QTest::newRow("larger") << QSizeF(420, 260) << QSize(420, 260);
        QTest::newRow("within one point in both") << QSizeF(251, 99) << QSize(250, 100);
        QTest::newRow("one point and two points") << QSizeF(251, 102) << QSize(251, 102);
    }

    void applySizeClampsAndIgnoresTinyChanges()
    {
        QFETCH(QSizeF, requested);
        QFETCH(QSize, expected);
        WindowManager wm;
        wm.setupPanel(plainContent());
        wm.applySize(requested.width(), requested.height());
        QCOMPARE(wm.panel()->size(), expected);
        verifyAnchored(wm);
    }

    void shrinkingWaitsGrowingFollows_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("slow");
        QTest::newRow("ten points smaller") << qreal(90) << true;
        QTest::newRow("three points smaller") << qreal(97) << false;
        QTest::newRow("exactly four smaller") << qreal(96) << false;
        QTest::newRow("larger") << qreal(180) << false;
    }

    void shrinkingWaitsGrowingFollows()
    {
        QFETCH(qreal, height);
        QFETCH(bool, slow);
        WindowManager wm;
        wm.setupPanel(plainContent());
        QElapsedTimer clock;
        clock.start();
        wm.scheduleResize(300, height);
        // Nothing happens synchronously, whatever the direction.
        QCOMPARE(wm.panel()->size(), QSize(250, 100));
        // A growth is not held back as a shrink is (asked of the timer, not measured: a busy
        // machine may take longer than the shrink's delay to get there).
        auto* work = wm.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(work && work->isActive());
        QCOMPARE(work->interval(),
                 slow ? WindowManager::kShrinkDelayMs : WindowManager::kGrowDelayMs);
        QTRY_COMPARE_WITH_TIMEOUT(wm.panel()->size(), QSize(300, int(height)), 2000);
        const qint64 took = clock.elapsed();
        if (slow)
            QVERIFY2(took >= WindowManager::kShrinkDelayMs, qPrintable(QString::number(took)));
        verifyAnchored(wm);
    }

    void aBurstOfReportsGivesOneResizeWithTheLastSize()
    {
        WindowManager wm;
        wm.setupPanel(plainContent());
        wm.panel()->orderFront();
        QList<int> resizes;
        KeyablePanel* panel = wm.panel();
        connect(panel, &KeyablePanel::didResize, this,
                [&resizes, panel] { resizes.append(panel->height()); });
        QElapsedTimer clock;
        clock.start();
        wm.scheduleResize(250, 80);
        QTest::qWait(100);
        wm.scheduleResize(250, 70);
        QTRY_COMPARE_WITH_TIMEOUT(wm.panel()->height(), 70, 2000);
        // The first request never ran (it would have come first), and the last one waited its
        // full delay from when it came.
        QCOMPARE(resizes, QList<int>{70});
        QVERIFY(clock.elapsed() >= 100 + WindowManager::kShrinkDelayMs);
    }

    void scheduledResizeWithoutPanelIsHarmless()
    {
        WindowManager wm;
        wm.scheduleResize(300, 200);
        wm.moveBy(10, 10);
        wm.applySize(300, 200);
        QTest::qWait(40);
        QVERIFY(!wm.panel());
    }

    void dragMovesTheAnchorAndKeepsTheSize()
    {
        WindowManager wm;
        wm.setupPanel(plainContent());
        wm.applySize(320, 180);
        const QPointF before = wm.bottomCenterPoint();
        wm.moveBy(30, 20);
        QCOMPARE(wm.bottomCenterPoint(), before + QPointF(30, 20)); // right and down
        QCOMPARE(wm.panel()->size(), QSize(320, 180));
        verifyAnchored(wm);
        // Later resizes grow around the moved anchor.
        wm.applySize(400, 240);
        verifyAnchored(wm);
    }

    // The bar comes forward wholly on a screen: where the user dragged it while that still fits,
    // else at its first place again.
    void aDraggedPlaceIsKeptWhileItFitsOnTheScreen_data()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTest::addColumn<QPointF>("drag");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a little up and left") << QPointF(-200, -300) << true;
        QTest::newRow("to the right edge") << QPointF(screen.width() / 2.0 - 160, 0) << true;
        QTest::newRow("past the right edge") << QPointF(screen.width() / 2.0, 0) << false;
        QTest::newRow("below the bottom") << QPointF(0, 61) << false;
        QTest::newRow("above the top") << QPointF(0, -screen.height()) << false;
    }
    void aDraggedPlaceIsKeptWhileItFitsOnTheScreen()
    {
        QFETCH(QPointF, drag);
        QFETCH(bool, kept);
        WindowManager wm;
        wm.setupPanel(plainContent());
        wm.applySize(300, 100);
        const QPointF first = wm.bottomCenterPoint();
        wm.moveBy(drag.x(), drag.y());
        // Dragging itself is free; the check comes when the bar is next shown.
        QCOMPARE(wm.bottomCenterPoint(), first + drag);
        wm.panel()->orderFront();
        QCOMPARE(wm.bottomCenterPoint(), kept ? first + drag : first);
        verifyAnchored(wm);
        QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(wm.panel()->geometry()));
        wm.panel()->orderOut();
    }

    void framesFromOutsideTheManagerAreDropped()
    {
        WindowManager wm;
        wm.setupPanel(plainContent());
        const QRect before = wm.panel()->geometry();
        wm.panel()->setFrame(QRect(5, 5, 600, 600), true, true);
        QCOMPARE(wm.panel()->geometry(), before);
        QVERIFY(!wm.panel()->allowsExternalFrameChanges());
        QVERIFY(!wm.isUpdatingFrame());
    }

    void aPanelResizedBehindTheManagersBackIsReanchored()
    {
        WindowManager wm;
        wm.setupPanel(plainContent());
        wm.panel()->orderFront();
        // As a window manager or a stray geometry call would.
        wm.panel()->setGeometry(10, 10, 300, 140);
        QTRY_VERIFY(qAbs(wm.panel()->y() + wm.panel()->height() - wm.bottomCenterPoint().y()) <= 1);
        QCOMPARE(wm.panel()->size(), QSize(300, 140));
        verifyAnchored(wm);
    }

    // Geometry first, then paint: a content that outgrows the panel is not painted before the
    // panel has grown around it, and one that shrinks is painted at its new place only.
    void contentIsPaintedOnlyWhereItStays()
    {
        WindowManager wm;
        auto* content = new PaintRecorder;
        content->setFixedSize(120, 40);
        wm.setupPanel(content);
        wm.applySize(300, 100);
        wm.panel()->orderFront();
        QTRY_VERIFY(!content->paints.isEmpty());
        auto bottomCentre = [](QSize window, QSize size) {
            return QRect((window.width() - size.width()) / 2, window.height() - size.height(),
                         size.width(), size.height());
        };

        for (const QSize size : {QSize(200, 160), QSize(100, 30)}) {
            content->paints.clear();
            content->setFixedSize(size);
            wm.scheduleResize(size.width(), size.height());
            QTRY_VERIFY(!content->paints.isEmpty());
            QTest::qWait(50);
            for (const PaintRecorder::Paint& paint : std::as_const(content->paints)) {
                QCOMPARE(paint.geometry, bottomCentre(paint.window, size));
                QVERIFY(QRect(QPoint(), paint.window).contains(paint.geometry));
            }
        }
        wm.panel()->orderOut();
    }

    void contentSitsAtTheBottomCentre()
    {
        WindowManager wm;
        QWidget* content = plainContent();
        wm.setupPanel(content);
        wm.applySize(400, 300);
        QTRY_COMPARE(content->geometry(), QRect((400 - 120) / 2, 300 - 40, 120, 40));
    }
};

QTEST_MAIN(WindowManagerTest)
#include "WindowManagerTest.moc"
