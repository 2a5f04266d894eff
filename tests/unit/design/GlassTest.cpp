#include "design/Glass.h"
#include "design/Compositor.h"
#include "design/FrostedGlass.h"
#include "design/GlassCaching.h"
#include "design/PacedAnimation.h"
#include "design/Shadow.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace zered;

namespace {
// A piece of frosted glass over a backdrop, as the main window's floating controls are.
class FrostedPiece : public QWidget
{
public:
    FrostedPiece(QWidget* backdrop, QWidget* parent)
        : QWidget(parent)
        , backdrop_(backdrop)
    {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Glass::paintFrostedGlass(p, this, backdrop_, Glass::capsule(QRectF(rect())));
    }

private:
    QWidget* backdrop_;
};

QImage shadowImage(const QPainterPath& shape, const Shadow& shadow)
{
    QImage image(240, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xF5, 0xF2, 0xEA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Glass::paintShadow(p, shape, shadow);
    return image;
}

// A window whose page shows strong colours and text under a frosted piece in its top bar.
struct Scene
{
    QWidget window;
    QWidget* page = new QWidget(&window);
    QLabel* label = new QLabel(QStringLiteral("Under the glass"), page);
    QWidget* block = new QWidget(page);
    FrostedPiece* piece = new FrostedPiece(page, &window);

    Scene()
    {
        window.resize(320, 200);
        page->setGeometry(window.rect());
        page->setAutoFillBackground(true);
        page->setPalette(QPalette(QColor(0xFA, 0xF7, 0xF0)));
        label->setGeometry(30, 10, 200, 30);
        label->setStyleSheet(QStringLiteral("color: #2040c0; font-size: 20px;"));
        block->setGeometry(150, 20, 40, 30);
        block->setAutoFillBackground(true);
        block->setPalette(QPalette(QColor(0xE0, 0x30, 0x30)));
        piece->setGeometry(20, 8, 220, 44);
        window.show();
    }

    QImage uncached()
    {
        Glass::setCachingEnabled(false);
        const QImage image = piece->grab().toImage();
        Glass::setCachingEnabled(true);
        return image;
    }
};

// Keeps the app's animation clock running, as a transition or a sheet does.
struct Moving
{
    PacedAnimation animation;
    Moving()
    {
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        animation.setDuration(600000);
        animation.start();
    }
};
} // namespace

class GlassTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Glass::setTranslucentOverride(1); }
    void cleanup() { Glass::setCachingEnabled(true); }

    void keptShadowsPaintTheSamePixels_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("toggle highlight")
            << QRectF(40, 40, 90, 34) << 17.0 << QColor(0, 0, 0, 26) << 4.0 << QPointF(0, 2);
        QTest::newRow("card") << QRectF(30.5, 20.25, 150, 110) << 16.0 << QColor(0, 0, 0, 20)
                              << 20.0 << QPointF(0, 8);
        QTest::newRow("tinted glow")
            << QRectF(80, 60, 60, 60) << 14.0 << QColor(60, 120, 240, 46) << 30.0 << QPointF();
        QTest::newRow("fading, odd alpha")
            << QRectF(60, 50, 100, 40) << 8.0 << QColor(0, 0, 0, 7) << 6.0 << QPointF(-1, 3);
    }

    void keptShadowsPaintTheSamePixels()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        QFETCH(QColor, color);
        QFETCH(qreal, blur);
        QFETCH(QPointF, offset);
        const QPainterPath shape = Glass::roundedRect(rect, radius);
        const Shadow shadow{color, blur, offset};
        Glass::setCachingEnabled(false);
        const QImage expected = shadowImage(shape, shadow);
        Glass::setCachingEnabled(true);
        // Blurred ahead on a worker for the same shape elsewhere: the mask alone (tinted at the
        // first two paints, kept from the second on), or tinted there too (kept from the first).
        for (const bool tintedAhead : {false, true}) {
            Glass::releaseShadow(shape, blur);
            if (tintedAhead)
                Glass::prepareShadow(shape.translated(37.5, -11.25), shadow);
            else
                Glass::prepareShadow(shape.translated(37.5, -11.25), blur);
            for (int paint = 0; paint < 3; ++paint)
                QCOMPARE(shadowImage(shape, shadow), expected);
        }
        QVERIFY(expected != shadowImage(shape, Shadow{})); // something is drawn at all
        // The same mask in another colour is tinted anew, not served the first colour.
        Shadow other = shadow;
        other.color = QColor(200, 0, 0, 90);
        Glass::setCachingEnabled(false);
        const QImage otherExpected = shadowImage(shape, other);
        Glass::setCachingEnabled(true);
        QCOMPARE(shadowImage(shape, other), otherExpected);
        // Nor is a tint made ahead in one colour served first to another.
        Glass::releaseShadow(shape, blur);
        Glass::prepareShadow(shape, shadow);
        QCOMPARE(shadowImage(shape, other), otherExpected);
        QCOMPARE(shadowImage(shape, shadow), expected);
    }

    // A long piece's shadow is kept with the straight middle of its sides held once and drawn in
    // pieces: wherever it lands, clipped, faded or scaled, the pixels are those of the whole.
    void foldedShadowsPaintTheSamePixels_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<QString>("painter");
        const QRectF card(30.5, 20.25, 420, 300);
        QTest::newRow("card, half pixels") << card << 24.0 << 24.0 << QString();
        QTest::newRow("card, whole pixels")
            << QRectF(40, 30, 420, 300) << 24.0 << 24.0 << QString();
        QTest::newRow("card, clipped and faded") << card << 24.0 << 24.0 << QStringLiteral("clip");
        QTest::newRow("card, scaled") << card << 24.0 << 24.0 << QStringLiteral("scale");
        QTest::newRow("card, moved by a fraction")
            << card << 24.0 << 24.0 << QStringLiteral("shift");
        QTest::newRow("card, off the edge")
            << card.translated(-120.5, -90.75) << 24.0 << 24.0 << QString();
        // Places half a pixel below zero round away from it: the pieces must round as the whole.
        const QRectF halfBelowZero(-90.5, -70.5, 420, 300);
        QTest::newRow("card, half pixels below zero") << halfBelowZero << 24.0 << 24.0 << QString();
        QTest::newRow("card, below zero, moved by a fraction")
            << halfBelowZero.translated(0.125, 0.625) << 24.0 << 24.0 << QStringLiteral("shift");
        QTest::newRow("wide pill") << QRectF(12.75, 150.5, 400, 40) << 20.0 << 8.0 << QString();
        QTest::newRow("tall bar") << QRectF(200.25, 10, 50, 360) << 10.0 << 16.0 << QString();
        // A sheet's card over a window, with the sheet's wide blur.
        QTest::newRow("sheet card") << QRectF(16, 16, 848, 568) << 20.0 << 40.0 << QString();
        QTest::newRow("sheet card, odd fractions")
            << QRectF(15.3, 17.7, 771.9, 603.1) << 20.0 << 40.0 << QString();
        QTest::newRow("sheet card, below zero, moved by a fraction")
            << QRectF(-30.5, -20.25, 848, 568) << 20.0 << 40.0 << QStringLiteral("shift");
        QTest::newRow("sheet card, scaled")
            << QRectF(16, 16, 848, 568) << 20.0 << 40.0 << QStringLiteral("scale");
        // Outlines whose middle is not a straight line along the other axis, or that are more
        // than one piece.
        QTest::newRow("ellipse") << QRectF(20.5, 30.5, 460, 320) << -1.0 << 24.0 << QString();
        QTest::newRow("slanted card") << QRectF(20.5, 30.5, 460, 320) << -2.0 << 24.0 << QString();
        QTest::newRow("two cards apart")
            << QRectF(20.5, 30.5, 460, 320) << -3.0 << 24.0 << QString();
    }

    void foldedShadowsPaintTheSamePixels()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        QFETCH(qreal, blur);
        QFETCH(QString, painter);
        QPainterPath shape;
        if (radius == -1.0) {
            shape.addEllipse(rect);
        } else if (radius == -2.0) {
            shape.moveTo(rect.topLeft() + QPointF(40, 0));
            shape.lineTo(rect.topRight());
            shape.lineTo(rect.bottomRight() - QPointF(40, 0));
            shape.lineTo(rect.bottomLeft());
            shape.closeSubpath();
        } else if (radius == -3.0) {
            shape.addRoundedRect(rect.adjusted(0, 0, -rect.width() * 0.7, 0), 12, 12);
            shape.addRoundedRect(rect.adjusted(rect.width() * 0.7, 0, 0, 0), 12, 12);
        } else {
            shape = Glass::roundedRect(rect, radius);
        }
        const QSize size =
            QSize(520, 400).expandedTo(QSize(int(rect.right()) + 60, int(rect.bottom()) + 60));
        const auto paint = [&](const Shadow& shadow) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0xF5, 0xF2, 0xEA));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            if (painter == QLatin1String("clip")) {
                p.setClipPath(Glass::roundedRect(QRectF(60.5, 45.5, 300, 260), 30));
                p.setOpacity(0.7);
            } else if (painter == QLatin1String("scale")) {
                p.scale(0.75, 0.8);
            } else if (painter == QLatin1String("shift")) {
                p.translate(0.375, -0.625);
            }
            Glass::paintShadow(p, shape, shadow);
            return image;
        };
        for (const QColor& color : {QColor(0, 0, 0, 15), QColor(60, 120, 240, 120)}) {
            const Shadow shadow{color, blur, QPointF(0, 8)};
            Glass::setCachingEnabled(false);
            const QImage expected = paint(shadow);
            Glass::setCachingEnabled(true);
            for (int round = 0; round < 3; ++round)
                QCOMPARE(paint(shadow), expected);
            QVERIFY(expected != paint(Shadow{}));
        }
    }

    // A screen's own shadow let go is made again the same when it is drawn again.
    void releasedShadowIsMadeAgain()
    {
        const QPainterPath shape = Glass::roundedRect(QRectF(30.5, 20.25, 180, 120), 16);
        const Shadow shadow{QColor(0, 0, 0, 30), 20, QPointF(0, 6)};
        Glass::setCachingEnabled(false);
        const QImage expected = shadowImage(shape, shadow);
        Glass::setCachingEnabled(true);
        Glass::prepareShadow(shape, shadow.radius);
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(shadowImage(shape, shadow), expected);
            QCOMPARE(shadowImage(shape, shadow), expected);
            Glass::releaseShadow(shape.translated(5, 5), shadow.radius);
        }
    }

    void keptBackdropPaintsTheSamePixels()
    {
        Scene scene;
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        Moving moving;
        const QImage expected = scene.uncached();
        QCOMPARE(scene.piece->grab().toImage(), expected); // taken
        QCOMPARE(scene.piece->grab().toImage(), expected); // kept
        QCOMPARE(expected, scene.uncached());
    }

    void changedBackdropIsPickedUp_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("whileMoving");
        // A change that moves, shows or hides something is seen on the next frame; one that only
        // repaints (a new text) once everything has come to rest.
        QTest::newRow("piece of the page moved") << QStringLiteral("move") << true;
        QTest::newRow("piece of the page hidden") << QStringLiteral("hide") << true;
        QTest::newRow("piece added to the page") << QStringLiteral("add") << true;
        QTest::newRow("page fading") << QStringLiteral("opacity") << true;
        QTest::newRow("text changed while moving") << QStringLiteral("text") << false;
        QTest::newRow("text changed at rest") << QStringLiteral("rest") << false;
    }

    void changedBackdropIsPickedUp()
    {
        QFETCH(QString, change);
        QFETCH(bool, whileMoving);
        Scene scene;
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        auto moving = std::make_unique<Moving>();
        if (change == QLatin1String("rest"))
            moving.reset();
        const QImage before = scene.piece->grab().toImage();

        if (change == QLatin1String("move")) {
            scene.block->move(60, 18);
        } else if (change == QLatin1String("hide")) {
            scene.block->hide();
        } else if (change == QLatin1String("add")) {
            auto* added = new QWidget(scene.page);
            added->setGeometry(100, 12, 50, 30);
            added->setAutoFillBackground(true);
            added->setPalette(QPalette(QColor(0x10, 0xA0, 0x40)));
            added->show();
        } else if (change == QLatin1String("opacity")) {
            auto* effect = new QGraphicsOpacityEffect(scene.page);
            effect->setOpacity(0.9);
            scene.page->setGraphicsEffect(effect);
            scene.piece->grab();
            effect->setOpacity(0.3);
        } else {
            scene.label->setText(QStringLiteral("Something else entirely"));
        }
        const QImage expected = scene.uncached();
        QVERIFY(expected != before);

        if (!whileMoving && moving) {
            // Kept while the animation runs; the piece paints afresh once it ends.
            QCOMPARE(scene.piece->grab().toImage(), before);
            const int paints = scene.piece->paints;
            moving.reset();
            QTRY_VERIFY(scene.piece->paints > paints);
        }
        QCOMPARE(scene.piece->grab().toImage(), expected);
    }
};

QTEST_MAIN(GlassTest)
#include "GlassTest.moc"
