#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <sys/stat.h>

using namespace zered;

namespace {
const QString kAutoPaste = QLatin1String(SettingsKey::autoPaste);
const QString kSound = QLatin1String(SettingsKey::soundEnabled);
const QString kLanguage = QLatin1String(SettingsKey::language);

std::unique_ptr<Settings> openSettings(const QString& file)
{
    return std::make_unique<Settings>(std::make_unique<QSettings>(file, QSettings::IniFormat));
}

void registerLaunchDefaults(Settings& settings)
{
    settings.registerDefaults(
        {{kAutoPaste, true}, {kSound, true}, {kLanguage, QStringLiteral("fr")}});
}
} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What the user stored before (in an earlier run) wins over every default registered at
    // launch, and the defaults never reach the file.
    void storedValuesWinOverRegisteredDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("auto-paste turned off") << kAutoPaste << QVariant(false) << QVariant(false);
        QTest::newRow("sound turned off") << kSound << QVariant(false) << QVariant(false);
        QTest::newRow("language chosen")
            << kLanguage << QVariant(QStringLiteral("en")) << QVariant(QStringLiteral("en"));
        QTest::newRow("auto-paste never set") << kAutoPaste << QVariant() << QVariant(true);
        QTest::newRow("language never set")
            << kLanguage << QVariant() << QVariant(QStringLiteral("fr"));
    }

    void storedValuesWinOverRegisteredDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Zered.conf"));
        if (stored.isValid()) {
            auto earlier = openSettings(file);
            earlier->setValue(key, stored);
            earlier->sync();
        }

        {
            auto settings = openSettings(file);
            registerLaunchDefaults(*settings);
            QCOMPARE(settings->isStored(key), stored.isValid());
            if (expected.typeId() == QMetaType::Bool)
                QCOMPARE(settings->boolValue(key, !expected.toBool()), expected.toBool());
            else
                QCOMPARE(settings->stringValue(key), expected.toString());
            settings->sync();
        }

        // Only what was stored is in the file: the registered defaults stay in memory.
        QSettings onDisk(file, QSettings::IniFormat);
        QCOMPARE(onDisk.allKeys(), stored.isValid() ? QStringList{key} : QStringList{});
    }

    void unknownKeyFallsBack()
    {
        QTemporaryDir dir;
        auto settings = openSettings(dir.filePath(QStringLiteral("Zered.conf")));
        QVERIFY(!settings->value(QStringLiteral("zered_missing")).isValid());
        QCOMPARE(settings->boolValue(QStringLiteral("zered_missing"), true), true);
        QCOMPARE(settings->stringValue(QStringLiteral("zered_missing"), QStringLiteral("x")),
                 QStringLiteral("x"));
    }

    void writesAndRemovalsAreAnnounced()
    {
        QTemporaryDir dir;
        auto settings = openSettings(dir.filePath(QStringLiteral("Zered.conf")));
        registerLaunchDefaults(*settings);
        QSignalSpy changed(settings.get(), &Settings::changed);
        settings->setValue(kSound, false);
        QCOMPARE(settings->boolValue(kSound, true), false);
        settings->remove(kSound);
        // Removing the stored value brings the registered default back.
        QCOMPARE(settings->boolValue(kSound, false), true);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toString(), kSound);
    }

    // Nobody else on the computer reads the user's settings, new or kept from before.
    void theFileIsTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("existedBefore");
        QTest::newRow("new") << false;
        QTest::newRow("kept from before") << true;
    }
    void theFileIsTheOwnersAlone()
    {
        QFETCH(bool, existedBefore);
        const auto mode = [](const QString& path) {
            struct stat status
            {
            };
            return ::stat(QFile::encodeName(path).constData(), &status) == 0
                       ? int(status.st_mode & 0777)
                       : -1;
        };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("RudivUD/Zered.ini"));
        if (existedBefore) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("RudivUD"))));
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[General]\nzered_language=fr\n");
            old.close();
            QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        auto settings = openSettings(file);
        settings->setValue(kSound, false);
        settings->sync();
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(dir.filePath(QStringLiteral("RudivUD"))), 0700);
        QCOMPARE(settings->stringValue(QStringLiteral("zered_language")),
                 existedBefore ? QStringLiteral("fr") : QString());
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"
