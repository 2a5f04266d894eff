#include "design/Color.h"

#include <QTest>

using namespace zered;

class ColorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hex_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QColor>("expected");
        const QColor green = QColor::fromRgb(0xA8, 0xF2, 0x6B);
        const QColor invisible = QColor::fromRgbF(1 / 255.0f, 1 / 255.0f, 0, 1 / 255.0f);
        QTest::newRow("six digits") << "#A8F26B" << green;
        QTest::newRow("no sign") << "A8F26B" << green;
        QTest::newRow("two signs and a semicolon") << "##A8F26B;" << green;
        QTest::newRow("lower case with blanks") << "  #a8f26b  " << green;
        QTest::newRow("three digits white") << "#fff" << QColor(Qt::white);
        QTest::newRow("three digits green") << "#0f0" << QColor::fromRgb(0, 255, 0);
        QTest::newRow("eight digits alpha first") << "#80FF0000" << QColor::fromRgb(255, 0, 0, 128);
        QTest::newRow("five digits") << "#12345" << invisible;
        QTest::newRow("empty") << "" << invisible;
        QTest::newRow("lone sign") << "#" << invisible;
        QTest::newRow("six non-hex letters scan nothing") << "#GGGGGG" << QColor::fromRgb(0, 0, 0);
        QTest::newRow("0x prefix counts eight")
            << "0xA8F26B" << QColor::fromRgb(0xA8, 0xF2, 0x6B, 0);
    }

    // A look without a shadow colour blends from nothing, not from opaque black.
    void mixCountsAnInvalidColourAsTransparent()
    {
        const QColor from = Color::mix(QColor(), QColor(255, 0, 0), 0.5);
        QCOMPARE(from.red(), 128);
        QCOMPARE(from.alpha(), 128);
        const QColor to = Color::mix(QColor(0, 0, 255), QColor(), 0.25);
        QCOMPARE(to.blue(), 191);
        QCOMPARE(to.alpha(), 191);
        QCOMPARE(Color::mix(QColor(), QColor(), 1).alpha(), 0);
    }

    void hex()
    {
        QFETCH(QString, input);
        QFETCH(QColor, expected);
        const QColor c = Color::hex(input);
        QCOMPARE(c.red(), expected.red());
        QCOMPARE(c.green(), expected.green());
        QCOMPARE(c.blue(), expected.blue());
        QCOMPARE(c.alpha(), expected.alpha());
    }

    void palette()
    {
        // An alias read first still resolves its source.
        QCOMPARE(Color::zeredPinkAlias(), Color::hex(QStringLiteral("#F23FC9")));
        QCOMPARE(Color::zeredSmoke().red(), 0x1C);
        QCOMPARE(Color::zeredSmoke().blue(), 0x24);
        QVERIFY(qAbs(Color::zeredSmoke().alphaF() - 0.42) < 0.005);
        QCOMPARE(Color::zeredTextPrimary(), QColor(Qt::black));
        const auto& brand = LinearGradient::zeredBrand();
        QCOMPARE(brand.stops.size(), 5);
        QCOMPARE(brand.stops.at(2).first, 0.55);
        QCOMPARE(brand.stops.at(2).second, Color::zeredPink());
        QCOMPARE(LinearGradient::zeredNight().stops.size(), 2);
    }
};

QTEST_APPLESS_MAIN(ColorTest)
#include "ColorTest.moc"
