#include "MainWindowFakes.h"

#include "design/Color.h"
#include "design/PillButton.h"
#include "design/Transition.h"
#include "mainwindow/SettingsView.h"
#include "mainwindow/SiteLinks.h"
#include "mainwindow/ZeredToggleStyle.h"
#include "platform/AppConfig.h"
#include "support/UserActions.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

class SettingsViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowWorld> world;
    std::unique_ptr<SettingsView> page;
    int backs = 0;

    // The settings and language the page reads; the world's unless a test brings its own.
    Settings* settings = nullptr;
    ZeredStrings* strings = nullptr;
    // Empty: Alt+Space reaches the bar.
    QString toggleCommand;

    void makePage()
    {
        page = std::make_unique<SettingsView>(
            [this] { ++backs; }, strings ? *strings : *world->strings, *world->updates,
            settings ? *settings : *world->settings, toggleCommand);
        page->resize(900, 1400);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    // The key caps of the shortcut list, in order.
    QStringList keyCaps() const
    {
        QStringList keys;
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->metaObject() == &QWidget::staticMetaObject && !w->accessibleName().isEmpty() &&
                w->objectName() != QLatin1String("languageChoice"))
                keys.append(w->accessibleName());
        return keys;
    }

    QStringList labelTexts() const
    {
        QStringList out;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                out.append(label->text());
        return out;
    }

    void setSiteRoot(const QString& root)
    {
        AppConfig config = AppConfig::current();
        config.siteUrl = root;
        AppConfig::setCurrent(config);
    }

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void init()
    {
        world = std::make_unique<MainWindowWorld>();
        QVERIFY(world->start());
        backs = 0;
    }
    void cleanup()
    {
        page.reset();
        settings = nullptr;
        strings = nullptr;
        toggleCommand.clear();
        world.reset();
    }

    void chips_data()
    {
        QTest::addColumn<QString>("stored"); // "unset": nothing stored or registered
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("title");
        QTest::newRow("fr") << "fr"
                            << "Français"
                            << "Préférences";
        QTest::newRow("en") << "en"
                            << "English"
                            << "Preferences";
        QTest::newRow("another program's value") << "de"
                                                 << ""
                                                 << "Preferences";
        // The page's own default picks French while the texts stay English.
        QTest::newRow("nothing at all") << "unset"
                                        << "Français"
                                        << "Preferences";
    }
    void chips()
    {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        QFETCH(QString, title);
        Settings bare(
            std::make_unique<QSettings>(world->dir.filePath("bare.ini"), QSettings::IniFormat));
        ZeredStrings bareStrings(bare);
        if (stored == "unset") {
            settings = &bare;
            strings = &bareStrings;
        } else {
            world->strings->setLanguage(stored);
        }
        makePage();
        Settings& written = settings ? *settings : *world->settings;
        QCOMPARE(page->selectedChip() ? page->selectedChip()->text() : QString(), selected);
        QVERIFY(labelTexts().contains(title));
        // Pressing a chip stores its code, selects it and switches every text.
        page->languageChip("fr")->click();
        QCOMPARE(written.stringValue(QLatin1String(SettingsKey::language)), QStringLiteral("fr"));
        QCOMPARE(page->selectedChip(), page->languageChip("fr"));
        QCOMPARE(page->languageChip("fr")->look().fill, Color::zeredAccent());
        QCOMPARE(page->languageChip("en")->look().fill, Color::hex("#F2F2F7"));
        QVERIFY(labelTexts().contains("Préférences"));
        QVERIFY(labelTexts().contains("Coller automatiquement"));
        // Read as one answer of two, under the row's title in the language shown.
        const QList<PillButton*> both{page->languageChip("fr"), page->languageChip("en")};
        QString misread = testsupport::singleChoiceMisread(both, "Langue", 0);
        QVERIFY2(misread.isEmpty(), qPrintable(misread));
        page->languageChip("en")->click();
        misread = testsupport::singleChoiceMisread(both, "Language", 1);
        QVERIFY2(misread.isEmpty(), qPrintable(misread));
        QCOMPARE(written.stringValue(QLatin1String(SettingsKey::language)), QStringLiteral("en"));
        QVERIFY(labelTexts().contains("Preferences"));
        QVERIFY(labelTexts().contains("Use a template"));
        page.reset(); // before the settings it reads
    }

    // A screen reader's Toggle (or Press) writes the setting as a click does.
    void switchesWriteTheirSettings_data() { addWaysToPress(); }
    void switchesWriteTheirSettings()
    {
        QFETCH(QString, how);
        makePage();
        QSignalSpy writes(world->settings.get(), &Settings::changed);
        QVERIFY(page->autoPasteSwitch()->isChecked());
        QVERIFY(page->soundSwitch()->isChecked());
        press(page->autoPasteSwitch(), how);
        QCOMPARE(world->settings->value(QLatin1String(SettingsKey::autoPaste)), QVariant(false));
        press(page->soundSwitch(), how);
        QCOMPARE(world->settings->value(QLatin1String(SettingsKey::soundEnabled)), QVariant(false));
        QCOMPARE(writes.size(), 2);
        QVERIFY(!page->autoPasteSwitch()->isChecked() && !page->soundSwitch()->isChecked());
        QVERIFY(!heardChecked(page->autoPasteSwitch()) && !heardChecked(page->soundSwitch()));
        QCOMPARE(page->autoPasteSwitch()->knobOffset(), -8.0);
        QCOMPARE(page->autoPasteSwitch()->trackColor(), Color::hex("#D1D1D6"));
        press(page->soundSwitch(), how);
        QCOMPARE(page->soundSwitch()->knobOffset(), 8.0);
        QCOMPARE(page->soundSwitch()->trackColor(), Color::zeredAccent());

        // A write made elsewhere shows on the page.
        world->settings->setValue(QLatin1String(SettingsKey::autoPaste), true);
        QVERIFY(page->autoPasteSwitch()->isChecked());

        const bool automatic = world->updates->automaticallyChecksForUpdates();
        QCOMPARE(page->updatesSwitch()->isChecked(), automatic);
        press(page->updatesSwitch(), how);
        QCOMPARE(world->updates->automaticallyChecksForUpdates(), !automatic);
        QCOMPARE(world->controller->automaticallyChecksForUpdates(), !automatic);
    }

    void checkRowFollowsTheUpdaterLive()
    {
        // Without a feed the updater can never check: the row stays disabled and greyed.
        makePage();
        QTest::qWait(20);
        QVERIFY(!page->checkForUpdatesRow()->isEnabled());
        page->checkForUpdatesRow()->click();
        QTest::qWait(20);
        QCOMPARE(world->driver.told, 0);

        page.reset();
        world = std::make_unique<MainWindowWorld>();
        QVERIFY(world->start("/feed.xml"));
        world->permissions.backend.script("GET", "/feed.xml",
                                          RecordingBackend::Reply{404, {}, "text/plain", true});
        makePage();
        QTRY_VERIFY(page->checkForUpdatesRow()->isEnabled());
        // A press starts the updater's own check; while it runs the row is disabled, and it
        // comes back without reopening the page.
        page->checkForUpdatesRow()->click();
        QTRY_COMPARE(world->permissions.backend.requestsTo("GET", "/feed.xml").size(), 1);
        QTRY_VERIFY(!page->checkForUpdatesRow()->isEnabled());
        world->permissions.backend.releaseHeld();
        QTRY_VERIFY(page->checkForUpdatesRow()->isEnabled());
        QCOMPARE(world->driver.told, 1);
    }

    void versionFallbacks_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << "2.3"
                              << "417"
                              << "Version 2.3 (417)";
        QTest::newRow("no build") << "2.3"
                                  << ""
                                  << "Version 2.3 (1)";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "Version 1.0 (1)";
    }
    void versionFallbacks()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, text);
        QCOMPARE(SettingsView::appVersionText(version, build), text);
    }

    void pageShowsTheInstalledVersion()
    {
        makePage();
        QCOMPARE(page->versionText(),
                 SettingsView::appVersionText(UpdateService::installedVersion(),
                                              UpdateService::buildNumber()));
        QVERIFY(
            page->versionText().startsWith("Version " + UpdateService::installedVersion() + " ("));
        page->backButton()->click();
        QCOMPARE(backs, 1);
    }

    void links_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("opened"); // website, privacy, terms, contact, FAQ
        QTest::newRow("https root")
            << "https://zered.example"
            << QStringList{"https://zered.example", "https://zered.example/privacy",
                           "https://zered.example/terms", "https://zered.example/contact",
                           "https://zered.example/faq"};
        QTest::newRow("root with a slash and a path")
            << "http://localhost:8080/en/"
            << QStringList{"http://localhost:8080/en/", "http://localhost:8080/en/privacy",
                           "http://localhost:8080/en/terms", "http://localhost:8080/en/contact",
                           "http://localhost:8080/en/faq"};
        QTest::newRow("no root") << "" << QStringList{};
        QTest::newRow("not a web address") << "file:///etc" << QStringList{};
        QTest::newRow("no host") << "https://" << QStringList{};
        QTest::newRow("a command") << "zered.example; rm -rf ~" << QStringList{};
    }
    void links()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, opened);
        const AppConfig saved = AppConfig::current();
        setSiteRoot(root);
        OpenedUrls urls;
        makePage();
        page->websiteButton()->click();
        for (QAbstractButton* link : page->linkButtons())
            link->click();
        QStringList seen;
        for (const QUrl& url : urls.urls)
            seen.append(url.toString());
        AppConfig::setCurrent(saved);
        QCOMPARE(seen, opened);
        QCOMPARE(page->linkButtons().size(), 4);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fr") << "fr"
                            << QStringList{"Préférences",
                                           "Retour",
                                           "Effets sonores",
                                           "Langue de l\u2019interface",
                                           "Vérifier maintenant",
                                           "Ouvrir / fermer l\u2019overlay Zered",
                                           "Utiliser un template",
                                           "Confidentialité",
                                           "Chercher chaque jour une nouvelle version et proposer "
                                           "d\u2019ouvrir sa page"};
        QTest::newRow("en") << "en"
                            << QStringList{"Preferences",
                                           "Back",
                                           "Sound effects",
                                           "Interface language",
                                           "Check for updates now",
                                           "Open / close Zered overlay",
                                           "Use a template",
                                           "Privacy",
                                           "Check daily for a new version and offer to open "
                                           "its page"};
    }
    void texts()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        world->strings->setLanguage(language);
        makePage();
        QStringList seen = labelTexts();
        seen.append(page->backButton()->text());
        seen.append(page->linkButtons().at(0)->text());
        for (const QString& text : expected)
            QVERIFY2(seen.contains(text), qPrintable(text));
        // The updater only offers a release's page: nothing says it installs one.
        for (const QString& text : std::as_const(seen))
            QVERIFY2(!text.contains(QLatin1String("install")), qPrintable(text));
        // The shortcuts in this desktop's terms; "#" picks a template.
        QCOMPARE(keyCaps(),
                 (QStringList{"Alt+Space", "Ctrl+K", "Ctrl+T", "Ctrl+\u21A9", "@", "#"}));
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("toggleCommand")));
    }

    // Where the desktop kept Alt+Space, the list shows the binding that reaches the bar, as the
    // onboarding does: the user's own shortcut and the command to bind it to.
    void shortcutListShowsTheBindingThatWorks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("command"); // empty: the grab held
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("otherKeys"); // after a change to the other language
        QTest::newRow("grab held") << "en"
                                   << ""
                                   << "Alt+Space"
                                   << ""
                                   << "Alt+Space";
        QTest::newRow("grab refused")
            << "en"
            << "/opt/zered/zered --toggle"
            << "Your shortcut"
            << "Alt+Space is taken on this desktop. Bind a shortcut of your desktop to:"
            << "Ton raccourci";
        QTest::newRow("grab refused, French")
            << "fr"
            << "'/home/ada/my apps/zered' --toggle"
            << "Ton raccourci"
            << "Alt+Espace est pris sur ce bureau. Associe un raccourci de ton bureau \u00E0\u00A0:"
            << "Your shortcut";
    }
    void shortcutListShowsTheBindingThatWorks()
    {
        QFETCH(QString, language);
        QFETCH(QString, command);
        QFETCH(QString, keys);
        QFETCH(QString, note);
        QFETCH(QString, otherKeys);
        world->strings->setLanguage(language);
        toggleCommand = command;
        makePage();
        const QStringList others{"Ctrl+K", "Ctrl+T", "Ctrl+\u21A9", "@", "#"};
        QCOMPARE(keyCaps(), QStringList{keys} + others);
        auto* shown = page->findChild<QLabel*>(QStringLiteral("toggleCommand"));
        if (command.isEmpty()) {
            QVERIFY(!shown);
            QVERIFY(!labelTexts().join('|').contains(QLatin1String("Alt+")));
        } else {
            QVERIFY(shown && shown->isVisible());
            QCOMPARE(shown->text(), command);
            QVERIFY(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
            QVERIFY2(labelTexts().contains(note), qPrintable(labelTexts().join('|')));
        }
        world->strings->setLanguage(language == QLatin1String("fr") ? QStringLiteral("en")
                                                                    : QStringLiteral("fr"));
        QCOMPARE(keyCaps(), QStringList{otherKeys} + others);
    }
};

QTEST_MAIN(SettingsViewTest)
#include "SettingsViewTest.moc"
