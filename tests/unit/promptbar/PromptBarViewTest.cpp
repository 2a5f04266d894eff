#include "promptbar/PromptBarView.h"

#include "../../support/FixedBarUser.h"

#include "design/AnimationActivity.h"
#include "design/Fonts.h"
#include "design/Motion.h"
#include "design/Transition.h"
#include "design/ZeredStrings.h"
#include "promptbar/AttachmentMenu.h"
#include "promptbar/BarPills.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/SelectedTagsRow.h"

#include <QCursor>
#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>

using namespace zered;

namespace {
// Typed as a person types: each key goes to whatever has the keyboard when it is pressed.
void typeAtFocus(const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// The bar in a window that has the keyboard, the keyboard on one of its controls.
struct ActiveBar
{
    DesktopViewModel model;
    QWidget window;
    PromptBarView* bar = new PromptBarView(model, &window);

    // "mic", "keyboard" or "reset".
    bool show(const QString& control)
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        QWidget* focused = control == QLatin1String("mic")     ? bar->micButton()
                           : control == QLatin1String("reset") ? bar->resetButton()
                                                               : bar->keyboardButton();
        focused->setFocus(Qt::TabFocusReason);
        return QApplication::focusWidget() == focused;
    }
};

void hover(QWidget* w, bool inside)
{
    if (inside) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
}
} // namespace

class PromptBarViewTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir config_;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        Fonts::registerBundledFonts();
        QCursor::setPos(5000, 5000);
    }

    // The next user's Ctrl+Z brings back nothing the last one typed, whether the field still
    // held it at the change, or it had been typed and deleted already.
    void aNewUserGetsNoUndoHistory_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("typed and deleted") << true;
        QTest::newRow("still in the field") << false;
    }
    void aNewUserGetsNoUndoHistory()
    {
        QFETCH(bool, deleted);
        testsupport::SwitchableBarUser user;
        user.id = QUuid::createUuid();
        DesktopViewModelServices services;
        services.user = &user;
        DesktopViewModel vm(services);
        PromptBarView bar(vm);
        bar.show();
        QTRY_COMPARE(vm.userId(), user.id);
        QTest::mouseClick(bar.keyboardButton(), Qt::LeftButton);
        QPlainTextEdit* input = bar.capsule()->input();
        input->setFocus();
        QTest::keyClicks(input, "secret words");
        if (deleted) {
            input->selectAll();
            QTest::keyClick(input, Qt::Key_Backspace);
        }
        QVERIFY(input->document()->isUndoAvailable());

        user.change(QUuid::createUuid());
        QVERIFY(!input->document()->isUndoAvailable());
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input->toPlainText(), QString());
    }

    void modes()
    {
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        QSignalSpy voice(&bar, &PromptBarView::voiceModeChanged);
        QCOMPARE(bar.uiState(), FloatingUIState::idle);
        QVERIFY(!bar.capsule()->isVisible());

        QTest::mouseClick(bar.keyboardButton(), Qt::LeftButton);
        QCOMPARE(bar.uiState(), FloatingUIState::textMode);
        vm.setInputText("kept");
        QTest::mouseClick(bar.keyboardButton(), Qt::LeftButton);
        QCOMPARE(bar.uiState(), FloatingUIState::idle);
        QTest::mouseClick(bar.keyboardButton(), Qt::LeftButton);
        QCOMPARE(bar.capsule()->input()->toPlainText(), QStringLiteral("kept"));

        // From text mode the mic goes straight to voice mode, and back to idle.
        QTest::mouseClick(bar.micButton(), Qt::LeftButton);
        QCOMPARE(bar.uiState(), FloatingUIState::voiceMode);
        QCOMPARE(voice.last().first().toBool(), true);
        QVERIFY(bar.findChild<WaveformPillView*>()->isTicking());
        QTest::mouseClick(bar.micButton(), Qt::LeftButton);
        QCOMPARE(bar.uiState(), FloatingUIState::idle);
        QCOMPARE(voice.last().first().toBool(), false);
        // The listening row fades out; once gone its meter stops.
        QTRY_VERIFY(!bar.findChild<WaveformPillView*>()->isTicking());

        QTest::mouseClick(bar.micButton(), Qt::LeftButton);
        QTest::mouseClick(bar.stopButton(), Qt::LeftButton);
        QCOMPARE(bar.uiState(), FloatingUIState::idle);

        bar.resetAction();
        bar.resetAction();
        QCOMPARE(bar.resetDegrees(), 720.0);
        QCOMPARE(bar.uiState(), FloatingUIState::idle);
    }

    void tooltips_data()
    {
        QTest::addColumn<int>("mode"); // 0 idle, 1 text, 2 voice
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("label"); // "-" for none
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("mic in idle") << 0 << int(FloatingBtnID::mic) << "Start speaking"
                                     << "Ctrl+T";
        QTest::newRow("keyboard in idle") << 0 << int(FloatingBtnID::keyboard) << "Start writing"
                                          << "Ctrl+K";
        QTest::newRow("reset in idle") << 0 << int(FloatingBtnID::reset) << "Reset context"
                                       << "-";
        QTest::newRow("mic in voice mode") << 2 << int(FloatingBtnID::mic) << "-"
                                           << "-";
        QTest::newRow("keyboard in text mode") << 1 << int(FloatingBtnID::keyboard) << "-"
                                               << "-";
        QTest::newRow("reset in voice mode") << 2 << int(FloatingBtnID::reset) << "Reset context"
                                             << "-";
    }

    void tooltips()
    {
        QFETCH(int, mode);
        QFETCH(int, button);
        QFETCH(QString, label);
        QFETCH(QString, shortcut);
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        if (mode == 1)
            bar.switchToTextMode();
        if (mode == 2)
            bar.toggleVoiceMode();
        QWidget* target = button == int(FloatingBtnID::mic) ? static_cast<QWidget*>(bar.micButton())
                          : button == int(FloatingBtnID::keyboard)
                              ? static_cast<QWidget*>(bar.keyboardButton())
                              : static_cast<QWidget*>(bar.resetButton());
        hover(target, true);
        FloatingTooltip* tip = bar.tooltip();
        QCOMPARE(tip ? tip->label() : QStringLiteral("-"), label);
        QCOMPARE(tip && tip->shortcut() ? *tip->shortcut() : QStringLiteral("-"), shortcut);
        hover(target, false);
        QVERIFY(!bar.tooltip());
    }

    // Hosted in a window's content view (as in the floating panel), the tooltip lives on that
    // view, whose painting the panel's shape follows, and rests above the buttons once shown.
    void tooltipLivesOnTheContentView()
    {
        DesktopViewModel vm;
        QWidget window;
        auto* content = new QWidget(&window);
        auto* bar = new PromptBarView(vm, content);
        content->resize(800, 400);
        bar->move(20, 200);
        window.resize(800, 400);
        window.show();
        hover(bar->keyboardButton(), true);
        FloatingTooltip* tip = bar->tooltip();
        QVERIFY(tip);
        QCOMPARE(tip->parentWidget(), content);
        QTRY_VERIFY(!Transition::isRunning(tip));
        QVERIFY(tip->isVisible() && !tip->graphicsEffect());
        const QRect row = bar->keyboardButton()->parentWidget()->geometry().translated(bar->pos());
        QCOMPARE(tip->y() + int(tip->capsuleRect().top()), row.top() - 46);
    }

    // The tooltip follows the control row when the bar lays itself out again (text mode makes
    // it wider), and after a press stays away until the pointer has really left the button: a
    // new layout under a still pointer re-sends crossings.
    void tooltipFollowsTheRowAndWaitsForThePointer()
    {
        DesktopViewModel vm;
        QWidget window;
        auto* content = new QWidget(&window);
        auto* bar = new PromptBarView(vm, content);
        content->resize(900, 500);
        window.resize(900, 500);
        window.show();
        QWidget* row = bar->resetButton()->parentWidget();
        auto tipSitsOverTheRow = [&] {
            FloatingTooltip* tip = bar->tooltip();
            QVERIFY(tip);
            const QRect r(row->mapTo(content, QPoint()), row->size());
            QCOMPARE(tip->geometry().center().x(), r.center().x());
            QCOMPARE(tip->y(), r.top() - 46);
        };
        hover(bar->resetButton(), true);
        tipSitsOverTheRow();
        const QPoint before = row->mapTo(content, QPoint());
        bar->switchToTextMode();
        hover(bar->resetButton(), true);
        bar->move(100, 40);
        QTRY_VERIFY(row->mapTo(content, QPoint()) != before);
        tipSitsOverTheRow();

        QCursor::setPos(bar->resetButton()->mapToGlobal(bar->resetButton()->rect().center()));
        bar->resetAction();
        QVERIFY(!bar->tooltip());
        hover(bar->resetButton(), false);
        hover(bar->resetButton(), true);
        QVERIFY(!bar->tooltip());
        QCursor::setPos(5000, 5000);
        hover(bar->resetButton(), false);
        hover(bar->resetButton(), true);
        tipSitsOverTheRow();
    }

    // The reset symbol's turn moves as the design's other movements do: at once with motion
    // off, and otherwise counted among what moves until it has come to rest at a whole turn.
    void resetSpinIsOneOfTheMovements_data()
    {
        QTest::addColumn<bool>("motion");
        QTest::newRow("motion on") << true;
        QTest::newRow("motion off") << false;
    }
    void resetSpinIsOneOfTheMovements()
    {
        QFETCH(bool, motion);
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTRY_VERIFY(!AnimationActivity::shared().isAnyRunning());
        Motion::setEnabled(motion);
        bar.resetAction();
        const qreal turned = bar.resetButton()->symbolRotation();
        const bool moving = AnimationActivity::shared().isAnyRunning();
        QTRY_VERIFY(!AnimationActivity::shared().isAnyRunning());
        const qreal rested = bar.resetButton()->symbolRotation();
        Motion::setEnabled(true);
        QCOMPARE(moving, motion);
        QCOMPARE(turned == 360.0, !motion);
        QCOMPARE(rested, 360.0);
    }

    void everyButtonHasAName()
    {
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        vm.setInputText("x");
        for (QAbstractButton* b : bar.findChildren<QAbstractButton*>())
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
    }

    void attachmentMenuClosesOnTypingAndOnChoice()
    {
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        bar.switchToTextMode();
        QTest::mouseClick(bar.capsule()->attachButton(), Qt::LeftButton);
        QVERIFY(bar.showAttachMenu());
        QVERIFY(bar.attachmentPopover()->isVisible());
        QCOMPARE(vm.inputText(), QString());
        // The menu never takes the keyboard: the input keeps it and typing closes the menu.
        bar.capsule()->input()->setFocus();
        QTest::keyClicks(bar.capsule()->input(), "a");
        QVERIFY(!bar.showAttachMenu());
        QVERIFY(!bar.attachmentPopover()->isVisible());

        QTest::mouseClick(bar.capsule()->attachButton(), Qt::LeftButton);
        QTest::mouseClick(bar.capsule()->attachButton(), Qt::LeftButton);
        QVERIFY(!bar.showAttachMenu());

        // Escape (the input keeps the keyboard) and a click anywhere else close it.
        QTest::mouseClick(bar.capsule()->attachButton(), Qt::LeftButton);
        QTest::keyClick(bar.capsule()->input(), Qt::Key_Escape);
        QVERIFY(!bar.showAttachMenu());
        QVERIFY(!bar.attachmentPopover()->isVisible());
        QTest::mouseClick(bar.capsule()->attachButton(), Qt::LeftButton);
        QTest::mouseClick(bar.capsule()->input()->viewport(), Qt::LeftButton);
        QVERIFY(!bar.showAttachMenu());
        QCOMPARE(vm.inputText(), QStringLiteral("a"));

        QTest::mouseClick(bar.capsule()->attachButton(), Qt::LeftButton);
        QTest::mouseClick(bar.attachmentPopover()->screenshotRow(), Qt::LeftButton);
        QVERIFY(!bar.showAttachMenu());
    }

    void keysTypedWhileTheFieldOpensGoIntoIt_data()
    {
        QTest::addColumn<int>("press"); // 0 a click, 1 Space, 2 Return
        QTest::newRow("click on Start writing") << 0;
        // The Space that presses the button is no first letter of the prompt.
        QTest::newRow("Space on Start writing") << 1;
        QTest::newRow("Return on Start writing") << 2;
    }

    // The field takes the keyboard as soon as it is asked for: what is typed while it comes in
    // lands in it, in order, and nothing in between is lost.
    void keysTypedWhileTheFieldOpensGoIntoIt()
    {
        QFETCH(int, press);
        ActiveBar b;
        QVERIFY(b.show(QStringLiteral("keyboard")));
        GlassButton* startWriting = b.bar->keyboardButton();
        if (press == 0)
            QTest::mouseClick(startWriting, Qt::LeftButton);
        else
            QTest::keyClick(startWriting, press == 1 ? Qt::Key_Space : Qt::Key_Return);
        QCOMPARE(b.bar->uiState(), FloatingUIState::textMode);
        // At once, while the field is still coming in.
        typeAtFocus(QStringLiteral("abc"));
        QCOMPARE(b.model.inputText(), QStringLiteral("abc"));
        QCOMPARE(QApplication::focusWidget(), b.bar->textInput());
        typeAtFocus(QStringLiteral(" def"));
        QTest::qWait(300); // the entrance is over: nothing moves the keyboard afterwards
        typeAtFocus(QStringLiteral("g"));
        QCOMPARE(b.model.inputText(), QStringLiteral("abc defg"));
    }

    // The keys the tooltips and Settings teach do what they say, from any control of the bar,
    // the field included (which would otherwise take Ctrl+K for a line edit of its own).
    void tooltipShortcutsWork()
    {
        ActiveBar b;
        QVERIFY(b.show(QStringLiteral("reset")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(b.bar->uiState(), FloatingUIState::textMode);
        QCOMPARE(QApplication::focusWidget(), b.bar->textInput());
        typeAtFocus(QStringLiteral("abc"));
        b.bar->capsule()->input()->moveCursor(QTextCursor::Start);
        // Again in the field: the field stays, with its text and the keyboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(b.bar->uiState(), FloatingUIState::textMode);
        QCOMPARE(b.model.inputText(), QStringLiteral("abc"));
        QCOMPARE(QApplication::focusWidget(), b.bar->textInput());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(b.bar->uiState(), FloatingUIState::voiceMode);
        QTest::keyClick(b.bar->stopButton(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(b.bar->uiState(), FloatingUIState::voiceMode);
        QTest::keyClick(b.bar->stopButton(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(b.bar->uiState(), FloatingUIState::textMode);

        // What the tooltips name is what works.
        QCOMPARE(PromptBarView::startWritingKeys().toString(QKeySequence::NativeText),
                 QStringLiteral("Ctrl+K"));
        QCOMPARE(PromptBarView::startSpeakingKeys().toString(QKeySequence::NativeText),
                 QStringLiteral("Ctrl+T"));
    }

    void typingAtTheIdleBarOpensTheFieldWithTheKey_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::newRow("on Start writing") << "keyboard"
                                          << "abcdefghij hotkey intent";
        // A letter is no press of the focused button: "Start speaking" records nothing.
        QTest::newRow("on Start speaking") << "mic"
                                           << "hello world";
        QTest::newRow("on Reset context") << "reset"
                                          << "Weekly report, 3 items";
        QTest::newRow("one key") << "keyboard"
                                 << "x";
    }

    void typingAtTheIdleBarOpensTheFieldWithTheKey()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        ActiveBar b;
        QVERIFY(b.show(control));
        QSignalSpy voice(b.bar, &PromptBarView::voiceModeChanged);
        typeAtFocus(typed);
        QCOMPARE(b.model.inputText(), typed);
        QCOMPARE(b.bar->uiState(), FloatingUIState::textMode);
        QCOMPARE(QApplication::focusWidget(), b.bar->textInput());
        QVERIFY(!voice.contains(QVariantList{true}));
    }

    // Commands and moves are no typing: the idle bar stays as it is.
    void keysThatTypeNothingLeaveTheIdleBar()
    {
        ActiveBar b;
        QVERIFY(b.show(QStringLiteral("keyboard")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(b.bar->uiState(), FloatingUIState::idle);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b.bar->resetButton());
        QCOMPARE(b.bar->uiState(), FloatingUIState::idle);
        QCOMPARE(b.model.inputText(), QString());
    }

    void frenchTexts()
    {
        ZeredStrings::shared().setLanguage("fr");
        DesktopViewModel vm;
        PromptBarView bar(vm);
        bar.show();
        QCOMPARE(bar.capsule()->input()->placeholderText(), QStringLiteral("Demande à Zered…"));
        QCOMPARE(bar.resetButton()->accessibleName(), QStringLiteral("Réinitialiser le contexte"));
        ZeredStrings::shared().setLanguage("en");
    }

    // The bar lives as long as the process: a language chosen later must still reach its texts.
    void languageChangeReachesALiveBar()
    {
        ZeredStrings::shared().setLanguage("en");
        DesktopViewModel vm;
        VaultDocument attached;
        attached.id = QUuid::createUuid();
        attached.title = QStringLiteral("Brief");
        vm.setSelectedDocuments({attached});
        KeyablePanel panel;
        PromptBarView bar(vm);
        bar.show();
        QVERIFY(bar.tagsRow());
        auto* remove = bar.tagsRow()->findChild<QWidget*>(QStringLiteral("removeButton"));
        QVERIFY(remove);
        auto* waveform = bar.findChild<WaveformPillView*>();
        // Every piece that shows no text, with its names in English and in French.
        const QList<std::tuple<QWidget*, QString, QString>> textless{
            {&bar, "Prompt bar", "Barre flottante"},
            {bar.dragHandle(), "Move", "Déplacer"},
            {bar.stopButton(), "Stop", "Arrêter"},
            {waveform, "Voice level", "Niveau de la voix"},
            {bar.attachmentPopover(), "Attachment menu", "Menu des pièces jointes"},
            {bar.tagsRow(), "Attached to the next prompt", "Joints au prochain prompt"},
            {remove, "Remove Brief", "Retirer Brief"},
            {&panel, "Zered prompt bar", "Barre flottante de Zered"}};
        const auto wrongNames = [&textless](bool french) {
            QStringList wrong;
            for (const auto& [piece, english, inFrench] : textless)
                if (piece->accessibleName() != (french ? inFrench : english))
                    wrong << piece->accessibleName();
            return wrong;
        };
        QCOMPARE(wrongNames(false), QStringList());
        ZeredStrings::shared().setLanguage("fr");
        QCOMPARE(wrongNames(true), QStringList());
        QCOMPARE(bar.capsule()->input()->placeholderText(), QStringLiteral("Demande à Zered…"));
        QCOMPARE(bar.capsule()->attachButton()->toolTip(), QStringLiteral("Ajouter un screenshot"));
        QCOMPARE(
            bar.attachmentPopover()->screenshotRow()->findChild<QLabel*>("rowSubtitle")->text(),
            QStringLiteral("Capturer l’écran"));
        QCOMPARE(bar.keyboardButton()->accessibleName(), QStringLiteral("Commencer à écrire"));
        ZeredStrings::shared().setLanguage("en");
        QCOMPARE(bar.capsule()->input()->placeholderText(), QStringLiteral("Ask Zered…"));
        QCOMPARE(wrongNames(false), QStringList());
        QCOMPARE(
            bar.attachmentPopover()->screenshotRow()->findChild<QLabel*>("rowSubtitle")->text(),
            QStringLiteral("Capture the screen"));
    }
};

QTEST_MAIN(PromptBarViewTest)
#include "PromptBarViewTest.moc"
