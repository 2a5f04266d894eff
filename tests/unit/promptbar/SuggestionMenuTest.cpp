#include "design/Fonts.h"
#include "design/Glass.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/SelectedTagsRow.h"
#include "promptbar/SuggestionMenus.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace zered;

namespace {
VaultDocument doc(const QString& title, VaultCategory category = VaultCategory::Document,
                  std::optional<QString> source = std::nullopt)
{
    VaultDocument d;
    d.id = QUuid::createUuid();
    d.title = title;
    d.category = category;
    d.source = source;
    return d;
}

QStringList titles(const QList<VaultDocument>& docs)
{
    QStringList out;
    for (const auto& d : docs)
        out.append(d.title);
    return out;
}
} // namespace

class SuggestionMenuTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir config_;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        Fonts::registerBundledFonts();
    }

    void vaultFilter()
    {
        QList<VaultDocument> all;
        for (int i = 1; i <= 7; ++i)
            all.append(doc(QStringLiteral("Report %1").arg(i)));
        all.append(doc("Budget"));
        QCOMPARE(titles(VaultSuggestionMenu::filteredItems(all, "")), (QStringList{"Report 1", "Report 2", "Report 3", "Report 4", "Report 5"}));
        QCOMPARE(titles(VaultSuggestionMenu::filteredItems(all, "REP")).size(), 5);
        QCOMPARE(titles(VaultSuggestionMenu::filteredItems(all, "bud")), QStringList{"Budget"});
        QVERIFY(VaultSuggestionMenu::filteredItems(all, "zzz").isEmpty());
        QVERIFY(VaultSuggestionMenu::filteredItems({}, "").isEmpty());
    }

    void templateFilter()
    {
        const QList<VaultDocument> all = {doc("Weekly report", VaultCategory::Template), doc("Weekly report"),
                                          doc("Daily stand-up", VaultCategory::Template)};
        QCOMPARE(titles(PromptSuggestionMenu::filteredTemplates(all, "weekly_r")), QStringList{"Weekly report"});
        QCOMPARE(titles(PromptSuggestionMenu::filteredTemplates(all, "")), (QStringList{"Weekly report", "Daily stand-up"}));
        QCOMPARE(PromptSuggestionMenu::displayTitle("Weekly report"), QStringLiteral("Weekly_report"));
    }

    void menusFollowTheTypedText()
    {
        DesktopViewModel vm;
        vm.setAllVaultItems({doc("Quarterly report"), doc("Weekly report", VaultCategory::Template, "manual"),
                             doc("Retro", VaultCategory::Template, "saved_from_history")});
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();

        vm.setInputText("@");
        QVERIFY(bar.vaultMenu() && bar.vaultMenu()->isVisible());
        QCOMPARE(bar.vaultMenu()->rows().size(), 3); // templates too
        vm.setInputText("@zzz");
        QVERIFY(!bar.vaultMenu()->isVisible()); // nothing matches: no empty frame
        vm.setInputText("@rep and");
        QVERIFY(!bar.vaultMenu());

        vm.setInputText("#");
        QVERIFY(bar.templateMenu());
        QStringList rows;
        for (QLabel* l : bar.templateMenu()->findChildren<QLabel*>("rowSource"))
            rows.append(l->text());
        QCOMPARE(rows, QStringList{"saved_from_history"}); // "manual" shows no second line
        vm.setInputText("#weekly ");
        QVERIFY(!bar.templateMenu());
    }

    void vaultPickRemovesTheMentionAndAttachesOnce()
    {
        DesktopViewModel vm;
        const VaultDocument report = doc("Quarterly report");
        vm.setAllVaultItems({report});
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();

        vm.setInputText("see @qua");
        QTest::mouseClick(bar.vaultMenu()->rows().first(), Qt::LeftButton);
        QCOMPARE(vm.inputText(), QStringLiteral("see "));
        QCOMPARE(vm.selectedDocuments().size(), 1);
        QVERIFY(!bar.vaultMenu());

        vm.setInputText("again @q @qu");
        QTest::mouseClick(bar.vaultMenu()->rows().first(), Qt::LeftButton);
        QCOMPARE(vm.inputText(), QStringLiteral("again @q "));
        QCOMPARE(vm.selectedDocuments().size(), 1);
    }

    void chipsRemoveInOrder()
    {
        DesktopViewModel vm;
        const VaultDocument a = doc("Alpha"), t = doc("Weekly report", VaultCategory::Template), c = doc("Gamma");
        vm.setSelectedDocuments({a, t, c});
        DesktopViewModel::AttachedImage image;
        image.image = QImage(40, 20, QImage::Format_RGB32);
        image.image.fill(Qt::red);
        image.name = QStringLiteral("Screenshot");
        vm.setAttachedImage(image);

        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        QVERIFY(bar.tagsRow());
        auto chipTitles = [&] {
            QStringList out;
            for (QWidget* chip : bar.tagsRow()->chips())
                out.append(chip->accessibleName());
            return out;
        };
        QCOMPARE(chipTitles(), (QStringList{"Alpha", "Weekly_report", "Gamma", "Screenshot"}));

        auto removeOf = [&](int index) { return bar.tagsRow()->chips().at(index)->findChild<QWidget*>("removeButton"); };
        QTest::mouseClick(removeOf(1), Qt::LeftButton);
        QCOMPARE(titles(vm.selectedDocuments()), (QStringList{"Alpha", "Gamma"}));
        QCOMPARE(chipTitles(), (QStringList{"Alpha", "Gamma", "Screenshot"}));

        QTest::mouseClick(removeOf(2), Qt::LeftButton);
        QVERIFY(!vm.attachedImage());
        QTest::mouseClick(removeOf(0), Qt::LeftButton);
        QTest::mouseClick(removeOf(0), Qt::LeftButton);
        QVERIFY(vm.selectedDocuments().isEmpty());
        QVERIFY(!bar.tagsRow()); // nothing left: the row goes
    }
};

QTEST_MAIN(SuggestionMenuTest)
#include "SuggestionMenuTest.moc"
