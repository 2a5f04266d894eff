#include "promptbar/FloatingRootView.h"
#include "../../support/FakePasteSink.h"
#include "../../support/FixedBarUser.h"
#include "../../support/UserActions.h"
#include "design/AnimationActivity.h"
#include "design/Motion.h"
#include "design/ZeredStrings.h"
#include "platform/Settings.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingQuestionCard.h"
#include "promptbar/FloatingRootParts.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/PromptFailureLine.h"
#include "promptbar/PromptTransport.h"
#include "promptbar/QuestionRows.h"
#include "promptbar/WindowManager.h"
#include "support/RecordPrinters.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace zered;
using zered::testsupport::FakePasteSink;
using zered::testsupport::textsHeard;

namespace {
QWidget* fixedWidget(int w, int h, const QString& name = {})
{
    auto* widget = new QWidget;
    widget->setFixedSize(w, h);
    widget->setObjectName(name);
    return widget;
}

// Answers every request with the next scripted result, a moment later.
class ScriptedTransport final : public PromptTransport
{
public:
    QList<PromptTransportResult> script;
    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest) override
    {
        PromptTransportResult next =
            script.isEmpty() ? PromptTransportResult{} : script.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return next;
    }
};

// Delivers through the paste service the root view shows the toast of.
class ServicePaster final : public BarPromptPaster
{
public:
    explicit ServicePaster(AutoPasteService& service)
        : service_(service)
    {}
    void copyAndPasteFromPanel(const QString& text) override
    {
        service_.copyAndPasteFromPanel(text);
    }
    void dropPending() override { service_.dropPending(); }

private:
    AutoPasteService& service_;
};

InteractiveElement question()
{
    InteractiveElement e;
    e.id = QStringLiteral("q1");
    e.type = InteractiveElementType::Toggle;
    e.label = QStringLiteral("Formal tone?");
    return e;
}
} // namespace

class FloatingRootViewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir configDir_;

    // The paste service whose toast the root view shows, over fakes, with settings of its own.
    struct PasteHost
    {
        QTemporaryDir dir;
        Settings settings{std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat)};
        FakePasteSink sink;
        AutoPasteService paste{settings, sink, sink, sink, sink, nullptr};

        PasteHost() { settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), false}}); }
    };

    struct Fixture : PasteHost
    {
        DesktopViewModel model;
        // Calls that reached the card callbacks, and the answers each card started with.
        int submits = 0;
        int skips = 0;
        InteractiveResponse lastSubmitted;
        std::function<void()> dismissSummary;
        FloatingRootView::Components components;
        std::unique_ptr<FloatingRootView> root;

        Fixture()
        {
            components.bar = [](DesktopViewModel&, FloatingRootView&) {
                return fixedWidget(300, 52, QStringLiteral("bar"));
            };
            components.questionCard = [this](const QString&, const QList<InteractiveElement>&,
                                             const InteractiveResponse& start,
                                             std::function<void(const InteractiveResponse&)> submit,
                                             std::function<void()> skip) {
                auto* card = fixedWidget(360, 200, QStringLiteral("question"));
                connect(card, &QObject::objectNameChanged, card, [=, this](const QString& n) {
                    if (n == QLatin1String("submit"))
                        submit(start);
                    else if (n == QLatin1String("skip"))
                        skip();
                });
                return card;
            };
            components.summaryCard = [this](const PromptSummary&, std::function<void()> dismiss) {
                dismissSummary = dismiss;
                return fixedWidget(340, 120, QStringLiteral("summary"));
            };
            root = std::make_unique<FloatingRootView>(&model, paste, components);
        }

        QStringList order() const
        {
            QStringList names;
            for (int i = 0; i < root->layout()->count(); ++i) {
                QWidget* w = root->layout()->itemAt(i)->widget();
                if (w && w->isVisibleTo(root.get()))
                    names << (w->objectName().isEmpty()
                                  ? QString::fromLatin1(w->metaObject()->className())
                                  : w->objectName());
            }
            return names;
        }
    };

    // The root view with the real bar and cards over a model with scripted services.
    struct LiveBar : PasteHost
    {
        ScriptedTransport transport;
        testsupport::SwitchableBarUser user;
        ServicePaster paster{paste};
        std::unique_ptr<DesktopViewModel> model;
        std::unique_ptr<FloatingRootView> root;

        LiveBar()
        {
            user.id = QUuid::createUuid();
            DesktopViewModelServices services;
            services.transport = &transport;
            services.user = &user;
            services.paster = &paster;
            services.webhookUrl = QUrl(QStringLiteral("http://127.0.0.1:9/webhook/t"));
            services.retryDelay = std::chrono::milliseconds(5);
            model = std::make_unique<DesktopViewModel>(services);
            FloatingRootView::Components components;
            components.bar = FloatingRootView::defaultComponents().bar;
            root = std::make_unique<FloatingRootView>(model.get(), paste, components);
            root->show();
            QApplication::setActiveWindow(root.get());
        }
        PromptBarView* bar() const { return qobject_cast<PromptBarView*>(root->barView()); }
        // The user opens the field, types and sends, as with the mouse.
        void send(const QString& text)
        {
            if (bar()->uiState() != FloatingUIState::textMode)
                bar()->switchToTextMode();
            model->setInputText(text);
            bar()->sendAction();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // The language is read from the shared settings: keep them away from the user's.
        qputenv("XDG_CONFIG_HOME", configDir_.path().toLocal8Bit());
    }

    // A request that made no prompt: the bar opens again on its field with the user's text,
    // and one line over it says, in the user's language, that no prompt was made and why. It
    // goes as soon as the user types.
    void aFailedRequestSaysWhyOverTheReopenedField_data()
    {
        using O = PromptTransportResult::Outcome;
        QTest::addColumn<QString>("language");
        QTest::addColumn<QList<PromptTransportResult>>("script");
        QTest::addColumn<QString>("line");
        const PromptTransportResult quota{
            O::Response, 200, R"({"status":"error","message":"quota exceeded"})", {}};
        QTest::newRow("the workflow's words")
            << "en" << QList<PromptTransportResult>{quota}
            << QStringLiteral("No prompt was made: quota exceeded");
        QTest::newRow("the workflow's words, in French")
            << "fr" << QList<PromptTransportResult>{quota}
            << QStringLiteral("Aucun prompt n’a été créé\u00A0: quota exceeded");
        QTest::newRow("HTTP 500") << "en"
                                  << QList<PromptTransportResult>{{O::Response, 500, {}, {}}}
                                  << QStringLiteral(
                                         "No prompt was made: the server answered with error 500");
        QTest::newRow("connection lost twice, in French")
            << "fr"
            << QList<PromptTransportResult>{{O::ConnectionLost, 0, {}, {}},
                                            {O::ConnectionLost, 0, {}, {}}}
            << QStringLiteral("Aucun prompt n’a été créé\u00A0: la connexion a été interrompue");
        QTest::newRow("no answer in time")
            << "en"
            << QList<PromptTransportResult>{{O::TimedOut, 0, {}, {}}, {O::TimedOut, 0, {}, {}}}
            << QStringLiteral("No prompt was made: no answer came in time");
        QTest::newRow("an answer without a prompt")
            << "en"
            << QList<PromptTransportResult>{{O::Response, 200, R"({"status":"success"})", {}}}
            << QStringLiteral("No prompt was made: the answer held no prompt");
    }
    void aFailedRequestSaysWhyOverTheReopenedField()
    {
        QFETCH(QString, language);
        QFETCH(QList<PromptTransportResult>, script);
        QFETCH(QString, line);
        ZeredStrings::shared().setLanguage(language);
        const auto english = qScopeGuard([] { ZeredStrings::shared().setLanguage("en"); });
        LiveBar live;
        live.transport.script = script;
        live.send(QStringLiteral("my careful intent"));
        QCOMPARE(live.bar()->uiState(), FloatingUIState::idle);
        QTRY_VERIFY(!live.model->isThinking());

        PromptFailureLine* shown = live.root->failureLine();
        QVERIFY(shown);
        QCOMPARE(shown->text(), line);
        QCOMPARE(live.bar()->uiState(), FloatingUIState::textMode);
        QCOMPARE(live.bar()->capsule()->input()->toPlainText(),
                 QStringLiteral("my careful intent"));
        QVERIFY(live.sink.clipboard.isEmpty() && live.sink.pastes.isEmpty());
        QVERIFY(!live.root->copiedToast());
        // Just over the bar, and read by a screen reader as a notification of those words.
        const QStringList order{QStringLiteral("PromptFailureLine"),
                                QStringLiteral("PromptBarView")};
        QList<QString> visible;
        for (int i = 0; i < live.root->layout()->count(); ++i) {
            QWidget* w = live.root->layout()->itemAt(i)->widget();
            if (w && w->isVisibleTo(live.root.get()))
                visible << w->objectName();
        }
        QCOMPARE(visible, order);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(shown);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::Notification);
        QCOMPARE(node->text(QAccessible::Name), line);
        // Once: not again as its description, nor by the label in it.
        QCOMPARE(testsupport::timesRead(node, line), 1);

        // Typing moves on: the line goes.
        QTest::keyClick(live.bar()->capsule()->input(), '!');
        QCOMPARE(live.model->inputText(), QStringLiteral("my careful intent!"));
        QVERIFY(!live.root->failureLine());
    }

    // A delivered prompt folds the bar as before: no line, the field closed.
    void aDeliveredPromptLeavesTheBarFolded()
    {
        LiveBar live;
        live.transport.script = {{PromptTransportResult::Outcome::Response, 200, "The prompt", {}}};
        live.send(QStringLiteral("intent"));
        QTRY_VERIFY(!live.model->isThinking());
        QCOMPARE(live.sink.clipboard, QStringLiteral("The prompt"));
        QVERIFY(!live.root->failureLine());
        QCOMPARE(live.bar()->uiState(), FloatingUIState::idle);
    }

    // Bob's bar in use: his questions up, a summary, the toast of his last prompt, the field
    // open and expanded with his words, the attachment menu open. Alice signs in: she finds the
    // bar folded, with nothing of his, not even in the field's undo.
    void aNewUserFindsTheBarAsNew()
    {
        LiveBar live;
        QTRY_VERIFY(live.model->userId());
        live.transport.script = {{PromptTransportResult::Outcome::Response,
                                  200,
                                  R"({"status":"question","message":"Tone?","data":{"fields":[
                                      {"id":"q1","type":"toggle","label":"Formal?"}]}})",
                                  {}}};
        live.send(QStringLiteral("Bob's intent"));
        QTRY_VERIFY(live.root->questionCard());
        PromptSummary summary;
        summary.prompt = QStringLiteral("Bob's prompt");
        live.model->setPromptSummary(summary);
        live.paste.showToast();
        QTRY_VERIFY(live.root->copiedToast());
        PromptBarView* bar = live.bar();
        bar->switchToTextMode();
        QTest::keyClicks(bar->capsule()->input(), QStringLiteral("Bob's draft"));
        QCOMPARE(live.model->inputText(), QStringLiteral("Bob's draft"));
        bar->toggleExpanded();
        bar->toggleAttachMenu();
        QVERIFY(bar->showAttachMenu() && bar->isExpanded());

        live.user.change(QUuid::createUuid());
        QVERIFY(!live.root->questionCard());
        QVERIFY(!live.root->summaryCard());
        QVERIFY(!live.paste.showCopiedToast());
        QVERIFY(!live.root->copiedToast());
        QCOMPARE(bar->uiState(), FloatingUIState::idle);
        QVERIFY(!bar->isExpanded() && !bar->capsule()->isExpanded());
        QVERIFY(!bar->showAttachMenu());
        QVERIFY(bar->capsule()->input()->toPlainText().isEmpty());
        QVERIFY(!bar->capsule()->input()->document()->isUndoAvailable());
        // Opened again, the field is empty.
        bar->switchToTextMode();
        QVERIFY(bar->capsule()->input()->toPlainText().isEmpty());
    }

    void barAloneReportsItsSizePlusTheInsets()
    {
        Fixture f;
        QSignalSpy reports(f.root.get(), &FloatingRootView::sizeReported);
        f.root->reportSize(true);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().first().toSize(), QSize(300 + 40, 52 + 157));
        QCOMPARE(f.order(), QStringList{QStringLiteral("bar")});
    }

    void childrenKeepTheirOrderAndSpacing()
    {
        Fixture f;
        QSignalSpy reports(f.root.get(), &FloatingRootView::sizeReported);
        f.model.setIsThinking(true);
        PromptSummary summary;
        summary.prompt = QStringLiteral("p");
        f.model.setPromptSummary(summary);
        f.model.setLastAIMessage(QStringLiteral("A few details?"));
        f.model.setInteractiveElements({question()});
        f.paste.showToast();
        QTRY_VERIFY(f.root->copiedToast());

        QCOMPARE(f.order(), QStringList({QStringLiteral("CopiedToast"), QStringLiteral("question"),
                                         QStringLiteral("summary"), QStringLiteral("ThinkingRow"),
                                         QStringLiteral("bar")}));
        const QSize toast = f.root->copiedToast()->sizeHint();
        const QSize thinking = f.root->thinkingRow()->sizeHint();
        const int stackHeight = toast.height() + 200 + 120 + thinking.height() + 52 + 4 * 6;
        const int stackWidth = std::max({toast.width(), 360, 340, thinking.width(), 300});
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.last().first().toSize(), QSize(stackWidth + 40, stackHeight + 157));

        // Back to the bar alone: the last report is the bar's size again, never zero.
        f.model.setIsThinking(false);
        f.model.setPromptSummary(std::nullopt);
        f.model.setInteractiveElements({});
        QTRY_VERIFY_WITH_TIMEOUT(!f.root->copiedToast(), 4000);
        QCOMPARE(reports.last().first().toSize(), QSize(340, 209));
        for (const auto& r : reports)
            QVERIFY(!r.first().toSize().isEmpty());
    }

    // A new message for the same questions keeps the card and the answers being given; new
    // questions bring a fresh card with empty answers.
    // The questions take the keyboard as they come (a screen reader reads the first of them);
    // answered, the keyboard goes back to the bar's keyboard button, not to the next control
    // in the window's order.
    void questionsTakeTheKeyboardAndGiveItBackToTheBar()
    {
        Fixture f;
        f.components.questionCard = {};
        f.components.bar = FloatingRootView::defaultComponents().bar;
        f.root = std::make_unique<FloatingRootView>(&f.model, f.paste, f.components);
        f.root->show();
        QApplication::setActiveWindow(f.root.get());
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        auto* bar = qobject_cast<PromptBarView*>(f.root->barView());
        QVERIFY(bar);
        f.model.setInteractiveElements({question()});
        auto* card = qobject_cast<FloatingQuestionCard*>(f.root->questionCard());
        QVERIFY(card);
        QCOMPARE(QApplication::focusWidget(), card->findChild<SwitchToggle*>());
        f.model.setInteractiveElements({});
        QCOMPARE(QApplication::focusWidget(), bar->keyboardButton());
    }

    void cardKeepsItsAnswersAcrossANewMessage()
    {
        Fixture f;
        f.components.questionCard = {};
        f.root = std::make_unique<FloatingRootView>(&f.model, f.paste, f.components);
        f.model.setLastAIMessage(QStringLiteral("A few details?"));
        f.model.setInteractiveElements({question()});
        auto* card = qobject_cast<FloatingQuestionCard*>(f.root->questionCard());
        QVERIFY(card);
        card->findChild<SwitchToggle*>()->click();
        f.model.setLastAIMessage(QStringLiteral("Just one more thing"));
        QCOMPARE(f.root->questionCard(), card);
        QCOMPARE(card->message(), QStringLiteral("Just one more thing"));
        QCOMPARE(card->responses().toggleValues->value(QStringLiteral("q1")), true);

        InteractiveElement other = question();
        other.id = QStringLiteral("q2");
        f.model.setInteractiveElements({other});
        auto* fresh = qobject_cast<FloatingQuestionCard*>(f.root->questionCard());
        QVERIFY(fresh && fresh != card);
        QVERIFY(fresh->responses().toggleValues->isEmpty());
    }

    void toastAndThinkingTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("thinking");
        const QString enToast = QStringLiteral("Prompt copied — Ctrl+V to paste");
        const QString enThinking = QStringLiteral("Zered is thinking…");
        QTest::newRow("fr") << "fr" << QStringLiteral("Prompt copié — Ctrl+V pour coller")
                            << QStringLiteral("Zered réfléchit…");
        QTest::newRow("en") << "en" << enToast << enThinking;
        QTest::newRow("other") << "de" << enToast << enThinking;
        QTest::newRow("unset") << "" << enToast << enThinking;
    }

    void toastAndThinkingTextsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, toast);
        QFETCH(QString, thinking);
        Settings& shared = Settings::shared();
        if (language.isEmpty())
            shared.remove(QLatin1String(SettingsKey::language));
        else
            shared.setValue(QLatin1String(SettingsKey::language), language);

        Fixture f;
        f.paste.showToast();
        f.model.setIsThinking(true);
        QTRY_VERIFY(f.root->copiedToast());
        QCOMPARE(static_cast<CopiedToast*>(f.root->copiedToast())->text(), toast);
        // The sentence is shown as it reads, the key in bold, no marks around it.
        auto* label = f.root->copiedToast()->findChild<QLabel*>(QStringLiteral("copiedText"));
        QVERIFY(label && label->textFormat() == Qt::RichText);
        QTextDocument shown;
        shown.setHtml(label->text());
        QCOMPARE(shown.toPlainText(), toast);
        QVERIFY(shown.find(QStringLiteral("Ctrl+V")).charFormat().fontWeight() >= QFont::Bold);
        QVERIFY(shown.find(QStringLiteral("to paste")).charFormat().fontWeight() < QFont::Bold);
        // A screen reader reads the words: neither the toast nor anything in it says more.
        const QString& words = toast;
        QCOMPARE(f.root->copiedToast()->accessibleName(), words);
        const QStringList heard =
            textsHeard(QAccessible::queryAccessibleInterface(f.root->copiedToast()));
        QVERIFY2(heard.contains(words), qPrintable(heard.join(" | ")));
        QVERIFY2(!heard.join(' ').contains(QLatin1String("**")), qPrintable(heard.join(" | ")));
        QCOMPARE(static_cast<ThinkingRow*>(f.root->thinkingRow())->text(), thinking);
    }

    // The bar's question card says Skip, Continue and its name in the user's language, also
    // after a change while it is up; the onboarding's card, built alone, stays English.
    void questionCardFollowsTheLanguage()
    {
        ZeredStrings::shared().setLanguage(QStringLiteral("fr"));
        const auto english = qScopeGuard([] { ZeredStrings::shared().setLanguage("en"); });
        const auto says = [](QAbstractButton* button, const QString& text) {
            const QList<QLabel*> labels = button->findChildren<QLabel*>();
            return button->accessibleName() == text &&
                   std::any_of(labels.begin(), labels.end(),
                               [&text](const QLabel* label) { return label->text() == text; });
        };
        Fixture f;
        f.components.questionCard = {};
        f.root = std::make_unique<FloatingRootView>(&f.model, f.paste, f.components);
        f.model.setInteractiveElements({question()});
        auto* card = qobject_cast<FloatingQuestionCard*>(f.root->questionCard());
        QVERIFY(card);
        QCOMPARE(card->accessibleName(), QStringLiteral("Questions de clarification"));
        QVERIFY(says(card->skipButton(), QStringLiteral("Passer")));
        QVERIFY(says(card->continueButton(), QStringLiteral("Continuer")));

        ZeredStrings::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(card->accessibleName(), QStringLiteral("Clarifying questions"));
        QVERIFY(says(card->skipButton(), QStringLiteral("Skip")));
        QVERIFY(says(card->continueButton(), QStringLiteral("Continue")));

        ZeredStrings::shared().setLanguage(QStringLiteral("fr"));
        FloatingQuestionCard onboarding(QString(), {question()}, {}, {});
        QVERIFY(says(onboarding.skipButton(), QStringLiteral("Skip")));
        QVERIFY(says(onboarding.continueButton(), QStringLiteral("Continue")));
    }

    void cardCallbacksReachTheModelAndDoNotRemoveTheCard()
    {
        Fixture f;
        f.model.setInteractiveElements({question()});
        QWidget* card = f.root->questionCard();
        QVERIFY(card);
        // Skip reaches the model, which closes the questions and waits for the prompt; the card
        // stays exactly as long as the questions do.
        card->setObjectName(QStringLiteral("skip"));
        QVERIFY(f.model.isThinking());
        QVERIFY(f.model.interactiveElements().isEmpty());
        QVERIFY(!f.root->questionCard());
    }

    void summaryDismissalClearsTheModel()
    {
        Fixture f;
        PromptSummary summary;
        summary.prompt = QStringLiteral("final");
        f.model.setPromptSummary(summary);
        QVERIFY(f.root->summaryCard());
        QVERIFY(f.dismissSummary);
        f.dismissSummary();
        QVERIFY(!f.model.promptSummary().has_value());
        QVERIFY(!f.root->summaryCard());
    }

    void sizeReportsDriveThePanel()
    {
        Fixture f;
        FloatingRootView* root = f.root.release();
        WindowManager wm;
        wm.setupPanel(root);
        QTRY_COMPARE(wm.panel()->size(), QSize(340, 209));
        f.model.setIsThinking(true);
        const int grown = 209 + root->thinkingRow()->sizeHint().height() + 6;
        QTRY_COMPARE_WITH_TIMEOUT(wm.panel()->height(), grown, 300);
    }

    void dotsAdvanceEveryTickAndWrap()
    {
        BouncingDotsView dots;
        dots.show();
        QCOMPARE(dots.phase(), 0);
        QList<int> seen;
        for (int i = 0; i < 4; ++i) {
            const int before = dots.phase();
            QTRY_VERIFY_WITH_TIMEOUT(dots.phase() != before, BouncingDotsView::kTickMs * 3);
            seen << dots.phase();
        }
        QCOMPARE(seen, QList<int>({1, 2, 0, 1}));
        // A new row starts again at the first dot.
        dots.hide();
        dots.show();
        QCOMPARE(dots.phase(), 0);
    }

    // With motion off the highlight steps from dot to dot at once: nothing moves between ticks
    // for what waits until all is at rest.
    void dotsStepAtOnceWithMotionOff()
    {
        Motion::setEnabled(false);
        const auto on = qScopeGuard([] { Motion::setEnabled(true); });
        BouncingDotsView dots;
        dots.show();
        QTRY_VERIFY_WITH_TIMEOUT(dots.phase() == 1, BouncingDotsView::kTickMs * 3);
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
    }
};

QTEST_MAIN(FloatingRootViewTest)
#include "FloatingRootViewTest.moc"
