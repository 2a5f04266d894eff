#include "design/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>

using namespace zered;

namespace {

// Symbol names that the sources hand to the icon layer as literals: direct Symbols:: calls and
// the empty-state view, plus dotted names ("doc.text.fill") on lines that talk about icons.
QMap<QString, QString> symbolNamesUsedInSources()
{
    static const QRegularExpression call(
        QStringLiteral("(?:Symbols::(?:pixmap|glyph|icon|has|resourcePath)|Labels::symbol|"
                       "ZeredEmptyState)\\s*\\(\\s*"
                       "(?:QStringLiteral|QLatin1String|QString|u)?\\s*\\(?\\s*\"([^\"]+)\""));
    static const QRegularExpression iconLine(QStringLiteral("icon|symbol"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dotted(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)+)\""));

    QMap<QString, QString> found; // name -> first place it was seen
    QDirIterator it(QStringLiteral(ZERED_SOURCE_DIR),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/design/Symbols.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            const QString where = path.mid(int(qstrlen(ZERED_SOURCE_DIR)) + 1) + QLatin1Char(':') +
                                  QString::number(i + 1);
            for (auto m = call.globalMatch(line); m.hasNext();)
                found.insert(m.next().captured(1), where);
            if (iconLine.match(line).hasMatch()) {
                for (auto m = dotted.globalMatch(line); m.hasNext();)
                    found.insert(m.next().captured(1), where);
            }
        }
    }
    return found;
}

bool hasTint(const QImage& image, QRgb tint)
{
    bool any = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) == 0)
                continue;
            // Straight (unpremultiplied) colour of every visible pixel is the tint.
            if (qAlpha(px) > 32 &&
                (qAbs(qRed(px) - qRed(tint)) > 8 || qAbs(qGreen(px) - qGreen(tint)) > 8 ||
                 qAbs(qBlue(px) - qBlue(tint)) > 8))
                return false;
            any = true;
        }
    }
    return any;
}

} // namespace

class SymbolsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTableEntryHasAValidIcon()
    {
        QVERIFY(!Symbols::table().isEmpty());
        for (auto it = Symbols::table().begin(); it != Symbols::table().end(); ++it) {
            const QString path = Symbols::resourcePath(it.key());
            QVERIFY2(QFile::exists(path), qPrintable(it.key() + QStringLiteral(" -> ") + path));
            QSvgRenderer renderer(path);
            QVERIFY2(renderer.isValid(), qPrintable(path));
            // ".fill" names use the fill weight, all others the regular weight (the system's
            // apple.logo is a solid mark).
            QCOMPARE(it.value().endsWith(QLatin1String("-fill")),
                     it.key().endsWith(QLatin1String(".fill")) ||
                         it.key() == QLatin1String("apple.logo"));
        }
    }

    void everySymbolUsedInTheSourcesResolves()
    {
        const auto used = symbolNamesUsedInSources();
        QStringList missing;
        for (auto it = used.begin(); it != used.end(); ++it) {
            if (!Symbols::has(it.key()))
                missing << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void pixmapIsTinted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("regular weight, pink") << "xmark" << QColor(0xF2, 0x3F, 0xC9) << 1.0;
        QTest::newRow("fill weight, white, 2x")
            << "checkmark.circle.fill" << QColor(Qt::white) << 2.0;
        QTest::newRow("half transparent black") << "tray" << QColor(0, 0, 0, 128) << 1.0;
    }

    void pixmapIsTinted()
    {
        QFETCH(QString, name);
        QFETCH(QColor, color);
        QFETCH(qreal, dpr);
        const QPixmap pm = Symbols::pixmap(name, color, 24, dpr);
        QCOMPARE(pm.width(), int(24 * dpr));
        QCOMPARE(pm.devicePixelRatio(), dpr);
        const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(hasTint(image, color.rgb()));
        int maxAlpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                maxAlpha = qMax(maxAlpha, qAlpha(image.pixel(x, y)));
        QVERIFY(qAbs(maxAlpha - color.alpha()) <= 2);
    }

    void unknownNameGivesAnEmptySquare()
    {
        QVERIFY(!Symbols::has(QStringLiteral("no.such.symbol")));
        const QImage image =
            Symbols::pixmap(QStringLiteral("no.such.symbol"), Qt::black, 16).toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
};

QTEST_MAIN(SymbolsTest)
#include "SymbolsTest.moc"
