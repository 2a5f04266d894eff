#include "design/SharedViews.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/ZeredLogoView.h"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace zered;

namespace {
bool near(QColor a, QColor b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

class SharedViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Fonts::registerBundledFonts(); }

    void sectionLabelAlwaysShowsItsAccentBar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("caption") << QStringLiteral("SETTINGS");
    }

    void sectionLabelAlwaysShowsItsAccentBar()
    {
        QFETCH(QString, text);
        ZeredSectionLabel label(text);
        label.resize(label.sizeHint());
        QVERIFY(label.width() >= 14);
        const QImage image = label.grab().toImage();
        QVERIFY(near(image.pixelColor(7, label.height() / 2), Color::zeredAccent()));
        QVERIFY(near(image.pixelColor(13, label.height() / 2), Color::zeredAccent()));
        if (text.isEmpty())
            QCOMPARE(label.width(), 14);
        else
            QVERIFY(label.width() > 14 + 8 + 20);
    }

    void pageBackgroundIsPaperWithGrain()
    {
        ZeredPageBackground page;
        page.resize(64, 64);
        const QImage image = page.grab().toImage();
        QSet<QRgb> distinct;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The 6 % multiply only ever darkens the paper colour a little.
                const QColor c = image.pixelColor(x, y);
                QVERIFY(c.red() <= 0xF5 && c.red() >= 0xF5 - 12);
                distinct.insert(c.rgb());
            }
        QVERIFY2(distinct.size() > 3, "the noise texture is not drawn");
    }

    // Pages paint the background from a kept tile: the same pixels as blending the noise anew,
    // wherever the rectangle and the painter stand.
    void pageBackgroundPaintsTheBlendsPixels_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QTransform>("transform");
        QTest::addColumn<qreal>("opacity");
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            const char* name = format == QImage::Format_RGB32 ? "opaque" : "alpha";
            QTest::addRow("%s whole", name)
                << format << QRect(0, 0, 300, 280) << QTransform() << 1.0;
            QTest::addRow("%s off the tile's grid", name)
                << format << QRect(37, 5, 259, 271) << QTransform::fromTranslate(3, -7) << 1.0;
            QTest::addRow("%s scaled", name)
                << format << QRect(10, 10, 140, 130) << QTransform::fromScale(2, 2) << 1.0;
            QTest::addRow("%s half a pixel over", name)
                << format << QRect(0, 0, 200, 200) << QTransform::fromTranslate(0.5, 0) << 1.0;
            QTest::addRow("%s faded", name)
                << format << QRect(0, 0, 200, 200) << QTransform() << 0.5;
        }
    }

    void pageBackgroundPaintsTheBlendsPixels()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QRect, rect);
        QFETCH(QTransform, transform);
        QFETCH(qreal, opacity);
        const auto painted = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(320, 300, format);
            image.fill(QColor(40, 90, 160));
            QPainter p(&image);
            p.setTransform(transform);
            p.setOpacity(opacity);
            paint(p);
            return image;
        };
        const QImage kept = painted([&](QPainter& p) { ZeredPageBackground::paint(p, rect); });
        const QImage blended = painted([&](QPainter& p) {
            p.fillRect(rect, Color::zeredBackground());
            p.setOpacity(0.06);
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.drawTiledPixmap(rect, QPixmap(QStringLiteral(":/images/Noise.png")));
        });
        QCOMPARE(kept, blended);
    }

    void pageBackgroundLeavesClicksToItsChildren()
    {
        ZeredPageBackground page;
        auto* layout = new QVBoxLayout(&page);
        auto* child = new QLabel(QStringLiteral("x"), &page);
        layout->addWidget(child);
        page.resize(200, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.childAt(child->geometry().center()), child);
    }

    // A short title sits centred as a block; a long one fills the row and wraps; the subtitle's
    // lines are centred inside the 40-point side padding.
    void emptyStateWrapsInsideItsPadding()
    {
        const QString longText = QStringLiteral("a fairly long line of words ").repeated(8);
        ZeredEmptyState shortTitle(QStringLiteral("tray"), QStringLiteral("Empty"), longText);
        ZeredEmptyState longTitle(QStringLiteral("tray"), longText, QStringLiteral("Short"));
        for (ZeredEmptyState* state : {&shortTitle, &longTitle}) {
            state->resize(420, state->heightForWidth(420) > 0 ? state->heightForWidth(420) : 400);
            state->show();
            QVERIFY(QTest::qWaitForWindowExposed(state));
        }
        const auto labelsOf = [](ZeredEmptyState& s) { return s.findChildren<QLabel*>(); };

        const auto shortLabels = labelsOf(shortTitle); // icon, title, subtitle
        QCOMPARE(shortLabels.size(), 3);
        QLabel* title = shortLabels.at(1);
        QLabel* subtitle = shortLabels.at(2);
        QVERIFY(qAbs(title->geometry().center().x() - shortTitle.width() / 2) <= 2);
        QVERIFY(subtitle->alignment() & Qt::AlignHCenter);
        QCOMPARE(subtitle->geometry().left(), 40);
        QCOMPARE(subtitle->geometry().right(), shortTitle.width() - 41);
        QVERIFY(subtitle->height() > 2 * subtitle->fontMetrics().height());

        QLabel* wrapped = labelsOf(longTitle).at(1);
        QCOMPARE(wrapped->geometry().left(), 40);
        QCOMPARE(wrapped->geometry().right(), longTitle.width() - 41);
        QVERIFY(wrapped->alignment() & Qt::AlignLeading);
        QVERIFY(wrapped->height() > 2 * wrapped->fontMetrics().height());
    }

    // The logo is made ahead at the size it shows; drawn, it is the full picture drawn into the
    // view's rounded rectangle, at each size the screens use and again once repainted.
    void logoPaintsTheFullPicturesPixels_data()
    {
        QTest::addColumn<qreal>("side");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("splash") << 80.0 << 16.0;
        QTest::newRow("sign-in") << 64.0 << 14.0;
        QTest::newRow("sidebar") << 36.0 << 8.0;
    }

    void logoPaintsTheFullPicturesPixels()
    {
        QFETCH(qreal, side);
        QFETCH(qreal, radius);
        QWidget host;
        auto* view = new ZeredLogoView(side, radius, &host);
        view->move(7, 5);
        const auto drawn = [&](const std::function<void(QPainter&)>& paint) {
            QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(40, 90, 160));
            QPainter p(&image);
            paint(p);
            return image;
        };
        const QImage full = ZeredLogoView::logo().toImage();
        const QImage expected = drawn([&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QRectF target(7, 5, side, side);
            p.setClipPath(Glass::roundedRect(target, radius));
            p.drawImage(target, full, QRectF(full.rect()));
        });
        for (int paint = 0; paint < 2; ++paint)
            QCOMPARE(
                drawn([&](QPainter& p) { host.render(&p, {}, QRegion(), QWidget::DrawChildren); }),
                expected);
    }
};

QTEST_MAIN(SharedViewsTest)
#include "SharedViewsTest.moc"
