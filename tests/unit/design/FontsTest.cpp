#include "design/Fonts.h"

#include "design/AnimationActivity.h"
#include "design/PacedAnimation.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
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
    // main() ran registerFontInstances before the application existed, as the real main() does.
    void variableInstancesAreListed()
    {
        QCOMPARE(instancesRegistered, 3);
        const QStringList styles = QFontDatabase::styles(QStringLiteral("Instrument Sans"));
        // Qt names the default instance "Regular" or "Normal" depending on the order fontconfig
        // lists the faces in; either is the upright regular weight.
        QVERIFY2(styles.contains(QLatin1String("Regular")) ||
                     styles.contains(QLatin1String("Normal")),
                 qPrintable(styles.join(u',')));
        for (const char* style : {"Medium", "SemiBold", "Bold"})
            QVERIFY2(styles.contains(QLatin1String(style)), qPrintable(styles.join(u',')));
        // The weight is drawn from the instance, not synthesized from Regular.
        QFont semiBold = Fonts::instrumentSans(13, QFont::DemiBold);
        QCOMPARE(QFontInfo(semiBold).styleName(), QStringLiteral("SemiBold"));
    }

    // The cache is written once: a second launch leaves the copies alone; a damaged or missing
    // source is skipped without harm to the others.
    void cacheCopiesOnceAndSkipsBadFiles()
    {
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        const QString dir = cache.filePath(QStringLiteral("fonts"));
        QCOMPARE(Fonts::registerFontInstances(QStringLiteral(":/fonts"), dir), 3);
        const QString cached = dir + QLatin1Char('/') + Fonts::bundledFontFiles().at(1);
        const QDateTime written = QFileInfo(cached).lastModified();
        // A font an earlier version left in the folder is not handed to fontconfig with ours.
        QVERIFY(QFile::copy(QStringLiteral(":/fonts/") + Fonts::bundledFontFiles().at(1),
                            dir + QStringLiteral("/Retired-Font.ttf")));
        QCOMPARE(Fonts::registerFontInstances(QStringLiteral(":/fonts"), dir), 3);
        QCOMPARE(QFileInfo(cached).lastModified(), written);
        QVERIFY(!QFile::exists(dir + QStringLiteral("/Retired-Font.ttf")));

        QTemporaryDir source;
        const QStringList& files = Fonts::bundledFontFiles();
        QVERIFY(
            QFile::copy(QStringLiteral(":/fonts/") + files.at(1), source.filePath(files.at(1))));
        QFile damaged(source.filePath(files.at(2)));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a font");
        damaged.close();
        QCOMPARE(
            Fonts::registerFontInstances(source.path(), cache.filePath(QStringLiteral("other"))),
            1);

        // A cache that cannot be created registers nothing and does not fail the launch.
        QFile blocker(cache.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(
            Fonts::registerFontInstances(QStringLiteral(":/fonts"), blocker.fileName() + "/fonts"),
            0);
    }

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
        const QFont title = Fonts::display(15, QFont::Bold);
        QCOMPARE(QFontInfo(title).family(), Fonts::displayFamilyName());
        QCOMPARE(QFontInfo(title).pixelSize(), 15);
        // Bold and Black are two instances of the display face, not one cut emboldened.
        QCOMPARE(QFontInfo(title).styleName(), QStringLiteral("Bold"));
        const QFont black = Fonts::display(22, QFont::Black);
        QCOMPARE(QFontInfo(black).styleName(), QStringLiteral("ExtraBold"));
    }

    // Fonts handed over ahead of a screen are loaded one per turn of the event loop, after the
    // call returns, and nothing is left waiting at the end; fonts added meanwhile join the queue.
    void preparedFontsLoadOnePerTurn()
    {
        QCOMPARE(Fonts::pendingPreparation(), 0);
        Fonts::prepare({Fonts::instrumentSans(21), Fonts::display(23, QFont::Bold)});
        QCOMPARE(Fonts::pendingPreparation(), 2);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(Fonts::pendingPreparation(), 1);
        Fonts::prepare({Fonts::instrumentSans(25, QFont::Medium)});
        QCOMPARE(Fonts::pendingPreparation(), 2);
        QTRY_COMPARE(Fonts::pendingPreparation(), 0);
        Fonts::prepare({});
        QCOMPARE(Fonts::pendingPreparation(), 0);
    }

    // Fonts asked for a screen a click away wait while anything moves, and each is asked once.
    void fontsAskedAtRestWaitForStillnessAndComeOnce()
    {
        PacedAnimation moving;
        moving.setStartValue(0.0);
        moving.setEndValue(1.0);
        moving.setDuration(60);
        moving.start();
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        QSignalSpy settled(&AnimationActivity::shared(), &AnimationActivity::settled);
        const QList<QFont> fonts{Fonts::instrumentSans(27), Fonts::display(29, QFont::Bold)};
        Fonts::prepareAtRest(fonts);
        QCOMPARE(Fonts::pendingPreparation(), 0);
        QVERIFY(settled.wait());
        QCOMPARE(Fonts::pendingPreparation(), 2);
        Fonts::prepareAtRest(fonts + QList<QFont>{Fonts::instrumentSans(27)});
        QCOMPARE(Fonts::pendingPreparation(), 2);
        QTRY_COMPARE(Fonts::pendingPreparation(), 0);
    }

public:
    static inline int instancesRegistered = 0;
};

int main(int argc, char* argv[])
{
    QTemporaryDir cache;
    FontsTest::instancesRegistered = Fonts::registerFontInstances(
        QStringLiteral(":/fonts"), cache.filePath(QStringLiteral("fonts")));
    QApplication app(argc, argv);
    FontsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "FontsTest.moc"
