// The PDF engine and the sound output load on first use: their libraries are not mapped before,
// a module that is missing, broken or of another kind says so once and leaves its callers
// without it (no PDF text, no sound), and a loaded one is kept.
#include "platform/PluginModule.h"
#include "platform/Log.h"
#include "platform/PdfEngine.h"
#include "platform/PdfText.h"
#include "platform/Sound.h"
#include "platform/SoundOutput.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;

namespace {

// The folder the program finds its modules in (the build's output folder, for a test).
QString moduleFolder()
{
    for (const QString& dir : PluginModule::defaultDirectories()) {
        if (QFile::exists(QDir(dir).filePath(QStringLiteral("zered-pdf.so"))))
            return dir;
    }
    return {};
}

bool mapped(const QString& library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library.toUtf8());
}

QString writePdf(const QString& path, const QString& text)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), text);
    return path;
}

} // namespace

class PluginModuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, while nothing has asked for them.
    void librariesAreMappedOnFirstUseOnly()
    {
        QVERIFY(!moduleFolder().isEmpty());
        QVERIFY(!mapped(QStringLiteral("libQt6Pdf")));
        QVERIFY(!mapped(QStringLiteral("libQt6Multimedia")));

        QTemporaryDir dir;
        const QString pdf =
            writePdf(dir.filePath(QStringLiteral("a.pdf")), QStringLiteral("Launch plan"));
        QVERIFY(pdfTextAsync(pdf).result().contains(QStringLiteral("Launch plan")));
        QVERIFY(mapped(QStringLiteral("libQt6Pdf")));
        QVERIFY(!mapped(QStringLiteral("libQt6Multimedia")));
        // Made on the worker that asked first, then handed to the application.
        QCOMPARE(PluginModule::pdf().instance()->thread(), qApp->thread());

        // An unknown sound loads nothing; a known one loads the output (silent here or not).
        SystemSoundPlayer::shared().play(QStringLiteral("NoSuchSound"));
        QVERIFY(!mapped(QStringLiteral("libQt6Multimedia")));
        SystemSoundPlayer::shared().play(QStringLiteral("Blow"));
        QVERIFY(PluginModule::sound().get<SoundOutput>());
        QVERIFY(mapped(QStringLiteral("libQt6Multimedia")));
    }

    void aModuleThatDoesNotLoadSaysWhyOnce_data()
    {
        QTest::addColumn<QByteArray>("file"); // what stands at zered-pdf.so; empty: nothing
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << "zered-pdf.so is not in ";
        QTest::newRow("not a library") << QByteArray("not a shared object") << "";
        QTest::newRow("another module")
            << QByteArray("zered-sound.so") << "is a module of " ZeredSoundOutput_iid;
    }
    void aModuleThatDoesNotLoadSaysWhyOnce()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zered-pdf.so"));
        if (file == "zered-sound.so")
            QVERIFY(QFile::copy(QDir(moduleFolder()).filePath(QString::fromLatin1(file)), path));
        else if (!file.isEmpty()) {
            QFile garbage(path);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(file);
        }
        PluginModule module(QStringLiteral("zered-pdf"), QStringLiteral(ZeredPdfEngine_iid),
                            QStringList{dir.path()});
        LogCapture log;
        const QString pdf =
            writePdf(dir.filePath(QStringLiteral("a.pdf")), QStringLiteral("Launch plan"));
        QCOMPARE(pdfText(pdf, -1, module), QString());
        QVERIFY(!module.get<PdfEngine>());
        QVERIFY(!module.errorString().isEmpty());
        QVERIFY2(module.errorString().contains(reason), qPrintable(module.errorString()));
        QCOMPARE(log.lines(),
                 QStringList{"[Modules] zered-pdf could not be loaded: " + module.errorString()});

        // Asked again, it answers the same without trying again.
        QVERIFY(!module.instance());
        QCOMPARE(log.lines().size(), 1);
    }

    void withoutTheSoundOutputNothingPlays()
    {
        QTemporaryDir empty;
        PluginModule output(QStringLiteral("zered-sound"), QStringLiteral(ZeredSoundOutput_iid),
                            QStringList{empty.path()});
        SystemSoundPlayer player(output);
        LogCapture log;
        player.play(QStringLiteral("Blow"));
        player.play(QStringLiteral("Blow"));
        QVERIFY(!output.instance());
        QCOMPARE(
            log.countStartingWith(QStringLiteral("[Modules] zered-sound could not be loaded: ")),
            1);
    }
};

QTEST_MAIN(PluginModuleTest)
#include "PluginModuleTest.moc"
