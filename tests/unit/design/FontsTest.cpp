#include "design/Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace zered;

class FontsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bundledFontsAreShipped()
    {
        QCOMPARE(Fonts::bundledFontFiles().size(), 3);
        for (const QString& name : Fonts::bundledFontFiles())
            QVERIFY2(QFile::exists(QStringLiteral(":/fonts/") + name), qPrintable(name));
    }

    // A launch with one font file missing and one damaged registers what it can and goes on.
    void missingOrDamagedFileIsSkipped()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList& files = Fonts::bundledFontFiles();
        // Bricolage Grotesque (first) is missing; the italic (third) is not a font at all.
        QVERIFY(QFile::copy(QStringLiteral(":/fonts/") + files.at(1), dir.filePath(files.at(1))));
        QFile damaged(dir.filePath(files.at(2)));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a font");
        damaged.close();

        QCOMPARE(Fonts::registerBundledFonts(dir.path()), 1);
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Instrument Sans")));
        QCOMPARE(QFontInfo(Fonts::instrumentSans(13)).family(), QStringLiteral("Instrument Sans"));
    }

    void emptyFolderRegistersNothing()
    {
        QTemporaryDir dir;
        QCOMPARE(Fonts::registerBundledFonts(dir.path()), 0);
    }

    void allThreeRegisterFromTheResources()
    {
        QCOMPARE(Fonts::registerBundledFonts(), 3);
        // Titles must get the bundled display face, not a system fallback.
        QVERIFY(Fonts::displayFamilyName().startsWith(QLatin1String("Bricolage Grotesque")));
        QVERIFY(QFontDatabase::families().contains(Fonts::displayFamilyName()));
        const QFont title = Fonts::named(QStringLiteral("HelveticaNowDisplay-Bold"), 15);
        QCOMPARE(QFontInfo(title).family(), Fonts::displayFamilyName());
        QCOMPARE(QFontInfo(title).pixelSize(), 15);
    }
};

QTEST_MAIN(FontsTest)
#include "FontsTest.moc"
