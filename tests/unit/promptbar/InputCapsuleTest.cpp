#include "design/Fonts.h"
#include "design/Glass.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/PromptBarView.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zered;

namespace {
VaultDocument doc(const QString& title, VaultCategory category)
{
    VaultDocument d;
    d.id = QUuid::createUuid();
    d.title = title;
    d.category = category;
    return d;
}
} // namespace

class InputCapsuleTest : public QObject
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

    void menuTrigger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("vault");    // "-" for no menu
        QTest::addColumn<QString>("hash"); // "-" for no menu
        QTest::newRow("ends with @") << "see @" << "" << "-";
        QTest::newRow("e-mail address") << "mail bob@example.com" << "example.com" << "-";
        QTest::newRow("@ word then space") << "@report and more" << "-" << "-";
        QTest::newRow("@ word then # word") << "@report #week" << "-" << "week";
        QTest::newRow("# word then @ word") << "#week @rep" << "rep" << "-";
        QTest::newRow("line break stays in the query") << "@rep\nort" << "rep\nort" << "-";
        QTest::newRow("tab stays in the query") << "#a\tb" << "-" << "a\tb";
        QTest::newRow("both open") << "#we@re" << "re" << "we@re";
        QTest::newRow("nothing") << "plain text" << "-" << "-";
    }

    void menuTrigger()
    {
        QFETCH(QString, text);
        QFETCH(QString, vault);
        QFETCH(QString, hash);
        auto show = [](std::optional<QString> q) { return q ? *q : QStringLiteral("-"); };
        QCOMPARE(show(PromptInput::menuQuery(text, QLatin1Char('@'))), vault);
        QCOMPARE(show(PromptInput::menuQuery(text, QLatin1Char('#'))), hash);
    }

    void lineEstimate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("228 characters") << QString(228, QLatin1Char('x')) << 3;
        QTest::newRow("229 characters") << QString(229, QLatin1Char('x')) << 4;
        QTest::newRow("four short lines") << "a\nb\nc\nd" << 4;
        QTest::newRow("one character and three line feeds") << "a\n\n\n" << 4;
    }

    void lineEstimate()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QCOMPARE(PromptInput::estimatedLineCount(text), lines);
    }

    void templateShortcut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // "-" for none
        QTest::newRow("whole text") << "#weekly_report " << "Weekly report";
        QTest::newRow("after a word") << "draft #WEEKLY_report " << "Weekly report";
        QTest::newRow("no space yet") << "#weekly_report" << "-";
        QTest::newRow("two spaces") << "#weekly_report  " << "-";
        QTest::newRow("line break before #") << "x\n#weekly_report " << "-";
        QTest::newRow("document of another category") << "#meeting_notes " << "-";
        QTest::newRow("underscore in the title") << "#snake_case " << "-";
    }

    void templateShortcut()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        const QList<VaultDocument> items = {doc("Meeting notes", VaultCategory::Note),
                                            doc("snake_case", VaultCategory::Template),
                                            doc("Weekly report", VaultCategory::Template)};
        const auto hit = PromptInput::templateForShortcut(text, items);
        QCOMPARE(hit ? hit->title : QStringLiteral("-"), found);
    }

    void returnSendsAndShiftReturnBreaksTheLine()
    {
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        QSignalSpy sent(&bar, &PromptBarView::sendRequested);
        auto* input = bar.capsule()->input();
        input->setFocus();

        QTest::keyClicks(input, "first");
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(input, "second");
        QCOMPARE(sent.count(), 0);
        QCOMPARE(vm.inputText(), QStringLiteral("first\nsecond"));
        QCOMPARE(bar.uiState(), FloatingUIState::textMode);

        QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(bar.uiState(), FloatingUIState::idle);

        // Return on an empty field still returns the bar to idle.
        vm.setInputText(QString());
        bar.switchToTextMode();
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(sent.count(), 2);
        QCOMPARE(bar.uiState(), FloatingUIState::idle);
    }

    void sendButtonShowsForAnyCharacterAndLongTextExpands()
    {
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        QVERIFY(bar.capsule()->sendButton()->isHidden());
        vm.setInputText(QStringLiteral(" "));
        QVERIFY(!bar.capsule()->sendButton()->isHidden());
        vm.setInputText(QString(229, QLatin1Char('x')));
        QVERIFY(bar.isExpanded());
        vm.setInputText(QStringLiteral("short"));
        QVERIFY(bar.isExpanded()); // deleting never collapses
        QSignalSpy sent(&bar, &PromptBarView::sendRequested);
        QTest::mouseClick(bar.capsule()->sendButton(), Qt::LeftButton);
        QCOMPARE(sent.count(), 1);
        QVERIFY(!bar.isExpanded());
    }

    void typedTemplateShortcutAttachesTheTemplate()
    {
        DesktopViewModel vm;
        const VaultDocument weekly = doc("Weekly report", VaultCategory::Template);
        vm.setAllVaultItems({doc("Weekly report", VaultCategory::Note), weekly});
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        bar.capsule()->input()->setFocus();
        QTest::keyClicks(bar.capsule()->input(), "#weekly_report ");
        QTRY_COMPARE(vm.selectedDocuments().size(), 1);
        QCOMPARE(vm.selectedDocuments().first().id, weekly.id);
        QCOMPARE(vm.inputText(), QString());
    }
};

QTEST_MAIN(InputCapsuleTest)
#include "InputCapsuleTest.moc"
