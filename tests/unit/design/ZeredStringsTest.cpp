#include "design/ZeredStrings.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

using namespace zered;

namespace {
const QString kLanguage = QLatin1String(SettingsKey::language);
// Asked of a child copy of this binary: QLocale::system() is fixed once per process.
constexpr const char* kPrintDefaultLanguage = "--print-default-language";
} // namespace

class ZeredStringsTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<ZeredStrings> strings_;

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        // The previous store writes itself back when destroyed: drop it before the file.
        strings_.reset();
        settings_.reset();
        QFile::remove(dir_.filePath(QStringLiteral("settings.ini")));
        settings_ = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        strings_ = std::make_unique<ZeredStrings>(*settings_);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("entries3");
        QTest::addColumn<QString>("resetLink");
        const QString en =
            QStringLiteral("We\u2019ll send a password reset link to  ada@example.org..");
        const QString fr =
            QStringLiteral("On enverra un lien de r\u00E9initialisation \u00E0  ada@example.org..");
        QTest::newRow("fr") << "fr"
                            << "3 entr\u00E9es" << fr;
        QTest::newRow("en") << "en"
                            << "3 entries" << en;
        QTest::newRow("FR in capitals") << "FR"
                                        << "3 entries" << en;
        QTest::newRow("other code") << "de"
                                    << "3 entries" << en;
        QTest::newRow("empty") << ""
                               << "3 entries" << en;
    }

    void texts()
    {
        QFETCH(QString, language);
        QFETCH(QString, entries3);
        QFETCH(QString, resetLink);
        settings_->setValue(kLanguage, language);
        QCOMPARE(strings_->language(), language);
        QCOMPARE(strings_->entriesText(3), entries3);
        // The address goes in untouched (blanks, its own full stop) and a full stop follows.
        QCOMPARE(strings_->resetLinkText(QStringLiteral(" ada@example.org.")), resetLink);
        // Plain digits: a sign when negative, no grouping.
        QVERIFY(strings_->entriesText(-12345).startsWith(QLatin1String("-12345 entr")));
        QVERIFY(strings_->entriesText(1234567).startsWith(QLatin1String("1234567 entr")));
    }

    // A count takes the number form its language gives it: English has the singular for one
    // alone, French for zero and one.
    void counts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("timeSaved");
        const auto row = [](const char* language, qint64 count, const char* entries,
                            const char* prompts) {
            QTest::addRow("%s, %lld", language, qlonglong(count))
                << QString::fromLatin1(language) << count << QString::fromUtf8(entries)
                << QStringLiteral("3 min \u00D7 ") + QString::fromUtf8(prompts);
        };
        row("en", 0, "0 entries", "0 prompts");
        row("en", 1, "1 entry", "1 prompt");
        row("en", 2, "2 entries", "2 prompts");
        row("en", 1000, "1000 entries", "1000 prompts");
        row("en", -1, "-1 entry", "-1 prompt");
        row("fr", 0, "0 entrée", "0 prompt");
        row("fr", 1, "1 entrée", "1 prompt");
        row("fr", 2, "2 entrées", "2 prompts");
        row("fr", 1000, "1000 entrées", "1000 prompts");
        row("fr", -2, "-2 entrées", "-2 prompts");
    }

    void counts()
    {
        QFETCH(QString, language);
        QFETCH(qint64, count);
        QFETCH(QString, entries);
        QFETCH(QString, timeSaved);
        strings_->setLanguage(language);
        QCOMPARE(strings_->entriesText(count), entries);
        QCOMPARE(strings_->timeSavedText(count), timeSaved);
    }

    void englishWithNothingStoredOrRegistered()
    {
        QVERIFY(!settings_->isStored(kLanguage));
        QCOMPARE(strings_->language(), QStringLiteral("en"));
        QCOMPARE(strings_->entriesText(2), QStringLiteral("2 entries"));
    }

    void registeredDefaultAnswersUntilAValueIsStored()
    {
        settings_->registerDefaults({{kLanguage, QStringLiteral("fr")}});
        QCOMPARE(strings_->entriesText(2), QStringLiteral("2 entr\u00E9es"));
        strings_->setLanguage(QStringLiteral("en"));
        QCOMPARE(strings_->entriesText(2), QStringLiteral("2 entries"));
    }

    void storedChangeShowsInTheNextTextWithoutRecreating()
    {
        QSignalSpy changed(strings_.get(), &ZeredStrings::languageChanged);
        settings_->setValue(kLanguage, QStringLiteral("fr"));
        QCOMPARE(strings_->entriesText(5), QStringLiteral("5 entr\u00E9es"));
        settings_->setValue(kLanguage, QStringLiteral("en"));
        QCOMPARE(strings_->entriesText(5), QStringLiteral("5 entries"));
        QCOMPARE(changed.count(), 2);
        strings_->setLanguage(QStringLiteral("fr"));
        QCOMPARE(settings_->stringValue(kLanguage), QStringLiteral("fr"));
    }

    void defaultLanguageFollowsTheSystemLocale_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("French") << "fr_FR.UTF-8"
                                << "fr";
        QTest::newRow("Canadian French") << "fr_CA.UTF-8"
                                         << "fr";
        QTest::newRow("C") << "C"
                           << "en";
        QTest::newRow("German") << "de_DE.UTF-8"
                                << "en";
        QTest::newRow("US English") << "en_US.UTF-8"
                                    << "en";
    }

    void defaultLanguageFollowsTheSystemLocale()
    {
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), lang);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(kPrintDefaultLanguage)});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kPrintDefaultLanguage) == 0) {
        QTextStream(stdout) << ZeredStrings::defaultLanguage() << Qt::endl;
        return 0;
    }
    QCoreApplication app(argc, argv);
    ZeredStringsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ZeredStringsTest.moc"
