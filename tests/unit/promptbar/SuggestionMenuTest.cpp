#include "design/Fonts.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/SelectedTagsRow.h"
#include "promptbar/SuggestionMenus.h"

#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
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

// A document, a template without a usage note and one saved from the history.
QList<VaultDocument> threeItems()
{
    return {doc("Quarterly report"), doc("Weekly report", VaultCategory::Template, "manual"),
            doc("Retro", VaultCategory::Template, "saved_from_history")};
}

// In a list of keys: the pointer comes onto the "@" menu's second row.
constexpr int kPointerOnSecondRow = -1;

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
        QCOMPARE(titles(VaultSuggestionMenu::filteredItems(all, "")),
                 (QStringList{"Report 1", "Report 2", "Report 3", "Report 4", "Report 5"}));
        QCOMPARE(titles(VaultSuggestionMenu::filteredItems(all, "REP")).size(), 5);
        QCOMPARE(titles(VaultSuggestionMenu::filteredItems(all, "bud")), QStringList{"Budget"});
        QVERIFY(VaultSuggestionMenu::filteredItems(all, "zzz").isEmpty());
        QVERIFY(VaultSuggestionMenu::filteredItems({}, "").isEmpty());
    }

    void templateFilter()
    {
        const QList<VaultDocument> all = {doc("Weekly report", VaultCategory::Template),
                                          doc("Weekly report"),
                                          doc("Daily stand-up", VaultCategory::Template)};
        QCOMPARE(titles(PromptSuggestionMenu::filteredTemplates(all, "weekly_r")),
                 QStringList{"Weekly report"});
        QCOMPARE(titles(PromptSuggestionMenu::filteredTemplates(all, "")),
                 (QStringList{"Weekly report", "Daily stand-up"}));
        QCOMPARE(PromptSuggestionMenu::displayTitle("Weekly report"),
                 QStringLiteral("Weekly_report"));
    }

    void menusFollowTheTypedText()
    {
        DesktopViewModel vm;
        vm.setAllVaultItems(threeItems());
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

    // The menus answer the keyboard from the field: Up and Down light a row (wrapping), Return
    // picks the row the keys lit instead of sending and sends when they lit none (a menu opens on
    // its own as "@" or "#" is typed), Escape puts the menus away until the text changes.
    void menusAnswerTheKeyboard_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("attached");
        QTest::addColumn<QString>("textAfter"); // when sent, the text sent
        QTest::addColumn<int>("sends");
        const QList<int> ret{Qt::Key_Return};
        QTest::newRow("no row lit: Return sends")
            << "see @" << ret << QStringList{} << "see @" << 1;
        QTest::newRow("a # ending a word: Return sends")
            << "Write hello world in C#" << ret << QStringList{} << "Write hello world in C#" << 1;
        QTest::newRow("an @ ending the text: Return sends")
            << "Draft a reply to ping @" << ret << QStringList{} << "Draft a reply to ping @" << 1;
        QTest::newRow("Down Return picks the first row")
            << "see @" << QList<int>{Qt::Key_Down, Qt::Key_Return}
            << QStringList{"Quarterly report"} << "see " << 0;
        QTest::newRow("Down Down Return")
            << "see @" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
            << QStringList{"Weekly report"} << "see " << 0;
        QTest::newRow("Up wraps to the last row")
            << "@" << QList<int>{Qt::Key_Up, Qt::Key_Return} << QStringList{"Retro"} << "" << 0;
        QTest::newRow("Down past the last row wraps")
            << "@" << QList<int>{Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}
            << QStringList{"Quarterly report"} << "" << 0;
        QTest::newRow("a template from the # menu")
            << "use #ret" << QList<int>{Qt::Key_Down, Qt::Key_Return} << QStringList{"Retro"}
            << "use " << 0;
        QTest::newRow("Enter on the keypad") << "@qua" << QList<int>{Qt::Key_Down, Qt::Key_Enter}
                                             << QStringList{"Quarterly report"} << "" << 0;
        QTest::newRow("Escape, then Return sends")
            << "mail me@" << QList<int>{Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return}
            << QStringList{} << "mail me@" << 1;
        QTest::newRow("no menu: Return sends")
            << "plain text" << ret << QStringList{} << "plain text" << 1;
        // The pointer's highlight is no choice of the keyboard's (a click still picks).
        QTest::newRow("the pointer lit a row after the keys: Return sends")
            << "see @" << QList<int>{Qt::Key_Down, kPointerOnSecondRow, Qt::Key_Return}
            << QStringList{} << "see @" << 1;
    }
    void menusAnswerTheKeyboard()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, attached);
        QFETCH(QString, textAfter);
        QFETCH(int, sends);
        DesktopViewModel vm;
        vm.setAllVaultItems(threeItems());
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        QSignalSpy sent(&bar, &PromptBarView::sendRequested);
        QTest::keyClicks(bar.textInput(), typed);
        QCOMPARE(vm.inputText(), typed);
        QString textWhenSent;
        connect(&bar, &PromptBarView::sendRequested, this, [&] { textWhenSent = vm.inputText(); });
        for (int key : keys) {
            if (key == kPointerOnSecondRow) {
                QWidget* row = bar.vaultMenu()->rows().at(1);
                const QPointF at = row->mapToGlobal(QPointF(5, 5));
                QEnterEvent enter(QPointF(5, 5), at, at);
                QCoreApplication::sendEvent(row, &enter);
                QCOMPARE(bar.vaultMenu()->currentRow(), 1);
                continue;
            }
            QTest::keyClick(bar.textInput(), Qt::Key(key),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(titles(vm.selectedDocuments()), attached);
        QCOMPARE(sent.count(), sends);
        QCOMPARE(sends ? textWhenSent : vm.inputText(), textAfter);
    }

    void escapeKeepsMenusAwayUntilTheTextChanges()
    {
        DesktopViewModel vm;
        vm.setAllVaultItems({doc("Quarterly report")});
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        QTest::keyClicks(bar.textInput(), "@q");
        QVERIFY(bar.vaultMenu());
        QTest::keyClick(bar.textInput(), Qt::Key_Escape);
        QVERIFY(!bar.vaultMenu());
        // Up and Down move the caret again while no menu is shown.
        QTest::keyClick(bar.textInput(), Qt::Key_Down);
        QVERIFY(!bar.vaultMenu());
        QTest::keyClicks(bar.textInput(), "u");
        QVERIFY(bar.vaultMenu() && bar.vaultMenu()->isVisible());
        // Shift+Return breaks the line, menu or not.
        QTest::keyClick(bar.textInput(), Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(vm.selectedDocuments().isEmpty());
        QCOMPARE(vm.inputText(), QStringLiteral("@qu\n"));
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
        const VaultDocument a = doc("Alpha"), t = doc("Weekly report", VaultCategory::Template),
                            c = doc("Gamma");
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

        auto removeOf = [&](int index) {
            return bar.tagsRow()->chips().at(index)->findChild<QWidget*>("removeButton");
        };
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
