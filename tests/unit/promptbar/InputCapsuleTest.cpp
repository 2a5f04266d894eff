#include "promptbar/InputCapsule.h"
#include "design/Fonts.h"
#include "design/Symbols.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptBarView.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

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
        QTest::addColumn<QString>("vault"); // "-" for no menu
        QTest::addColumn<QString>("hash");  // "-" for no menu
        QTest::newRow("ends with @") << "see @"
                                     << ""
                                     << "-";
        QTest::newRow("e-mail address") << "mail bob@example.com"
                                        << "example.com"
                                        << "-";
        QTest::newRow("@ word then space") << "@report and more"
                                           << "-"
                                           << "-";
        QTest::newRow("@ word then # word") << "@report #week"
                                            << "-"
                                            << "week";
        QTest::newRow("# word then @ word") << "#week @rep"
                                            << "rep"
                                            << "-";
        QTest::newRow("line break stays in the query") << "@rep\nort"
                                                       << "rep\nort"
                                                       << "-";
        QTest::newRow("tab stays in the query") << "#a\tb"
                                                << "-"
                                                << "a\tb";
        QTest::newRow("both open") << "#we@re"
                                   << "re"
                                   << "we@re";
        QTest::newRow("nothing") << "plain text"
                                 << "-"
                                 << "-";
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
        QTest::newRow("whole text") << "#weekly_report "
                                    << "Weekly report";
        QTest::newRow("after a word") << "draft #WEEKLY_report "
                                      << "Weekly report";
        QTest::newRow("no space yet") << "#weekly_report"
                                      << "-";
        QTest::newRow("two spaces") << "#weekly_report  "
                                    << "-";
        QTest::newRow("line break before #") << "x\n#weekly_report "
                                             << "-";
        QTest::newRow("document of another category") << "#meeting_notes "
                                                      << "-";
        QTest::newRow("underscore in the title") << "#snake_case "
                                                 << "-";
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

    // The typed text, the caret and the placeholder start at one place, the placeholder's: 4 in
    // from the text column in the one-line field, 5 in and 7 down in the tall editor, whose
    // paperclip comes down to its first line and whose lines run to its right edge.
    void textCaretAndPlaceholderLineUp_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("textLeft"); // from the capsule's left edge: 40 + 6 + the inset
        QTest::addColumn<int>("lineTop");  // from the capsule's top; -1: centred in the capsule
        QTest::addColumn<int>("clipTop");  // top of the paperclip's square; -1: centred
        QTest::newRow("one-line field") << false << 50 << -1 << -1;
        QTest::newRow("tall editor") << true << 51 << 13 + 7 << 13 + 14;
    }

    void textCaretAndPlaceholderLineUp()
    {
        QFETCH(bool, expanded);
        QFETCH(int, textLeft);
        QFETCH(int, lineTop);
        QFETCH(int, clipTop);
        DesktopViewModel vm;
        InputCapsule capsule(vm);
        capsule.setExpanded(expanded);
        capsule.show();
        PromptTextEdit* input = capsule.input();
        const QPoint origin = input->viewport()->mapTo(&capsule, QPoint());
        auto ink = [&] {
            const QImage image =
                input->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 96)
                        box |= QRect(x, y, 1, 1);
            return box.translated(origin);
        };
        const QRect placeholder = ink();
        QVERIFY(!placeholder.isEmpty());
        const QRect caret = input->cursorRect().translated(origin);
        QCOMPARE(caret.left(), textLeft);
        QVERIFY2(
            placeholder.left() - caret.left() <= 1,
            qPrintable(
                QStringLiteral("caret %1, text %2").arg(caret.left()).arg(placeholder.left())));
        if (lineTop >= 0)
            QCOMPARE(caret.top(), lineTop);
        else
            QVERIFY(qAbs(caret.center().y() - capsule.height() / 2) <= 1);

        const QRect clip(capsule.attachButton()->mapTo(&capsule, QPoint()),
                         capsule.attachButton()->size());
        const int square = Symbols::boxSize(14);
        if (clipTop >= 0)
            QCOMPARE(clip.center().y() - square / 2 + 1, clipTop);
        else
            QVERIFY(qAbs(clip.center().y() - capsule.height() / 2) <= 1);

        vm.setInputText(input->placeholderText());
        QCOMPARE(ink(), placeholder);

        // A long word fills the line up to the input's right edge before it wraps.
        vm.setInputText(QString(300, QLatin1Char('x')));
        const QTextLine first = input->document()->firstBlock().layout()->lineAt(0);
        const int right = input->mapTo(&capsule, QPoint(input->width(), 0)).x();
        QCOMPARE(right, PromptInput::capsuleWidth - PromptInput::rightWidth - 4);
        QVERIFY2(origin.x() + first.naturalTextWidth() >
                     right - QFontMetrics(input->font()).horizontalAdvance(QLatin1Char('x')),
                 qPrintable(QString::number(first.naturalTextWidth())));
    }

    // A screen reader asks where the character at the caret is drawn after every keystroke and
    // once the bar has sent (and emptied) the field: the caret then ends the text, and the
    // reader must answer without reaching past it.
    void aScreenReaderReadsTheFieldWithinItsText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("sent, empty") << QString();
        QTest::newRow("one word") << QStringLiteral("hello");
        QTest::newRow("two lines") << QStringLiteral("first\nsecond");
    }

    void aScreenReaderReadsTheFieldWithinItsText()
    {
        QFETCH(QString, typed);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QTextCursor")));
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        PromptTextEdit* input = bar.capsule()->input();
        input->setPlainText(typed);
        input->moveCursor(QTextCursor::End);

        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(input);
        QVERIFY(reader);
        QAccessibleTextInterface* text = reader->textInterface();
        QVERIFY(text);
        QCOMPARE(reader->role(), QAccessible::EditableText);
        QVERIFY(reader->state().editable);
        QCOMPARE(reader->text(QAccessible::Value), typed);
        QCOMPARE(text->characterCount(), typed.size());
        QCOMPARE(text->cursorPosition(), typed.size());
        QCOMPARE(text->text(0, typed.size() + 5), typed);

        const QRect inField(input->viewport()->mapToGlobal(QPoint(0, 0)),
                            input->viewport()->size());
        const QRect caret = text->characterRect(text->cursorPosition());
        QCOMPARE(caret.width(), 0);
        QVERIFY(inField.contains(caret.topLeft()));
        if (!typed.isEmpty()) {
            const QRect first = text->characterRect(0);
            QVERIFY(first.width() > 0);
            QCOMPARE(text->offsetAtPoint(first.topLeft() + QPoint(1, first.height() / 2)), 0);
        }

        // What the reader types goes where it says, as the user's own typing would.
        reader->editableTextInterface()->insertText(0, QStringLiteral("> "));
        QCOMPARE(input->toPlainText(), QStringLiteral("> ") + typed);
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
