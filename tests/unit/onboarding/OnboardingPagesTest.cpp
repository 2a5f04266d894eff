// The question pages, the calculator and the guided first prompt as a user meets them: what the
// cards do and how they look under the pointer, the tools button, the pain-points counter, the
// document question's two states, the calculator's figures and the guided page per tutorial step.
#include "OnboardingScreenFixture.h"
#include "support/UserActions.h"

#include "design/BundledImages.h"
#include "design/Color.h"
#include "design/Compositor.h"
#include "design/HoverButton.h"
#include "design/InputHold.h"
#include "design/LeavingPicture.h"
#include "design/PillButton.h"
#include "design/ShadowHost.h"
#include "design/ShadowedEffect.h"
#include "design/Tween.h"
#include "onboarding/OBAnalysisViews.h"
#include "onboarding/OBBranchQuestionPage.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingBranch1.h"
#include "onboarding/OnboardingBranch2.h"
#include "onboarding/OnboardingBranch3.h"
#include "onboarding/OnboardingCalculator.h"
#include "onboarding/OnboardingPainPoints.h"
#include "onboarding/OnboardingPromptBuild.h"
#include "onboarding/OnboardingRoleSelect.h"
#include "onboarding/OnboardingWelcome.h"
#include "onboarding/TutorialArrow.h"
#include "promptbar/BarPills.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/PromptFailureLine.h"
#include "support/RecordPrinters.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace zered;
using namespace onboardingtest;
using Step = OnboardingPromptFlow::PromptTutorialStep;

Q_DECLARE_METATYPE(zered::UserBranch)
Q_DECLARE_METATYPE(zered::UserRole)
Q_DECLARE_METATYPE(std::optional<zered::UserRole>)
Q_DECLARE_METATYPE(zered::OnboardingStep)

class OnboardingPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Motion::setEnabled(false); }
    void cleanup() { Glass::setTranslucentOverride(-1); }

    void roleGridKeepsTheRoleOrder()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::RoleSelect);
        auto* page = s.page<OnboardingRoleSelect>();
        QVERIFY(page);
        const QList<RoleCard*>& cards = page->cards();
        QCOMPARE(cards.size(), 7);
        for (int i = 0; i < cards.size(); ++i) {
            QCOMPARE(cards[i]->role(), allCases<UserRole>()[i]);
            QCOMPARE(cards[i]->height(), RoleCard::kHeight);
            // Rows of three: the same top within a row, the same left within a column.
            QCOMPARE(cards[i]->y(), cards[(i / 3) * 3]->y());
            QCOMPARE(cards[i]->x(), cards[i % 3]->x());
        }
        QVERIFY(cards[3]->y() > cards[0]->y() && cards[6]->y() > cards[3]->y());
        QTest::mouseClick(cards[3], Qt::LeftButton);
        QCOMPARE(s.vm().userRole(), std::optional(UserRole::VibeCoder));
        QCOMPARE(s.vm().step(), OnboardingStep::Branching1);
    }

    // Cards turn dark (role, whom-for) or grey (tools, pain points) under the pointer and back.
    void cardsUnderThePointer_data()
    {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<QColor>("hovered");
        QTest::addColumn<QColor>("rest");
        QTest::newRow("role card")
            << OnboardingStep::RoleSelect << Color::charcoal() << QColor(Qt::white);
        QTest::newRow("whom-for card")
            << OnboardingStep::Branching1 << Color::charcoal() << QColor(Qt::white);
        QTest::newRow("tool card")
            << OnboardingStep::Branching2 << Color::paleGray() << QColor(Qt::white);
        QTest::newRow("pain-point card")
            << OnboardingStep::PainPoints << Color::paleGray() << QColor(Qt::white);
        QTest::newRow("document card")
            << OnboardingStep::Branching3 << Color::charcoal() << QColor(Qt::white);
    }
    void cardsUnderThePointer()
    {
        QFETCH(OnboardingStep, step);
        QFETCH(QColor, hovered);
        QFETCH(QColor, rest);
        Screen s;
        s.vm().goTo(step);
        const QList<HoverButton*> cards = s.view->currentPage()->findChildren<HoverButton*>();
        QVERIFY(cards.size() >= 3);
        HoverButton* card = cards[1];
        // Near the top edge, clear of the emoji, logo and texts.
        const QPoint probe(card->width() / 2, 3);
        QVERIFY2(near(pixel(card, probe), rest), qPrintable(pixel(card, probe).name()));
        hover(card, true);
        QVERIFY(card->isHovered());
        QVERIFY2(near(pixel(card, probe), hovered), qPrintable(pixel(card, probe).name()));
        QVERIFY(near(pixel(cards[0], probe), rest)); // only the card under the pointer changes
        hover(card, false);
        QVERIFY2(near(pixel(card, probe), rest), qPrintable(pixel(card, probe).name()));
    }

    // The pages that take one answer among cards read them as radio buttons under their
    // question, the answer checked once given.
    void oneAnswerCardsReadAsRadioButtons_data()
    {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<QString>("question");
        const UserRole role = UserRole::Solopreneur; // no role chosen reads as this one
        QTest::newRow("role") << OnboardingStep::RoleSelect << QStringLiteral("What's\nyour job?");
        QTest::newRow("whom for") << OnboardingStep::Branching1
                                  << OnboardingViewModel::branchQuestion(role).question;
        QTest::newRow("document") << OnboardingStep::Branching3
                                  << OnboardingBranch3::texts(role).first;
    }
    void oneAnswerCardsReadAsRadioButtons()
    {
        QFETCH(OnboardingStep, step);
        QFETCH(QString, question);
        Screen s;
        s.vm().goTo(step);
        QList<QAbstractButton*> cards;
        for (auto* card : s.view->currentPage()->findChildren<RoleCard*>())
            cards.append(card);
        for (auto* card : s.view->currentPage()->findChildren<BranchCard*>())
            cards.append(card);
        QVERIFY(cards.size() >= 3);
        const QString heard = QString(question).replace('\n', ' ');
        QString misread = testsupport::singleChoiceMisread(cards, heard, -1);
        QVERIFY2(misread.isEmpty(), qPrintable(misread));
        testsupport::press(cards[1], QAccessibleActionInterface::pressAction());
        misread = testsupport::singleChoiceMisread(cards, heard, 1);
        QVERIFY2(misread.isEmpty(), qPrintable(misread));
    }

    void whomForCardsGiveTheThreeBranches_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<UserBranch>("branch");
        QTest::newRow("first") << 0 << UserBranch::Solo;
        QTest::newRow("second") << 1 << UserBranch::MultiClient;
        QTest::newRow("third") << 2 << UserBranch::Builder;
    }
    void whomForCardsGiveTheThreeBranches()
    {
        QFETCH(int, card);
        QFETCH(UserBranch, branch);
        Screen s;
        s.vm().goTo(OnboardingStep::Branching1);
        auto* page = s.page<OnboardingBranch1>();
        QCOMPARE(page->cards().size(), 3);
        // No role: the Solopreneur question.
        QCOMPARE(page->cards()[0]->label(), QStringLiteral("Yourself"));
        QTest::mouseClick(page->cards()[card], Qt::LeftButton);
        QCOMPARE(s.vm().branch(), std::optional(branch));
        QCOMPARE(s.vm().step(), OnboardingStep::Branching2);
    }

    void toolsButtonCountsAndWaitsForOneTool()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::Branching2);
        auto* page = s.page<OnboardingBranch2>();
        PillButton* button = page->continueButton();
        QCOMPARE(button->text(), QStringLiteral("Select at least one tool"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->look().fill, Color::paleGray());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(s.vm().step(), OnboardingStep::Branching2);

        QTest::mouseClick(page->cards()[2], Qt::LeftButton);
        QVERIFY(page->cards()[2]->isSelected());
        QCOMPARE(button->text(), QStringLiteral("Continue (1 selected) \u2192"));
        QVERIFY(button->isEnabled());
        QCOMPARE(button->look().fill, Color::zeredAccent());
        QTest::mouseClick(page->cards()[0], Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("Continue (2 selected) \u2192"));
        QTest::mouseClick(page->cards()[0], Qt::LeftButton);
        QTest::mouseClick(page->cards()[2], Qt::LeftButton);
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(page->cards()[4], Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(s.vm().step(), OnboardingStep::PainPoints);
    }

    void toolColumns_data()
    {
        QTest::addColumn<int>("tools");
        QTest::addColumn<int>("columns");
        QTest::newRow("8 tools") << 8 << 4;
        QTest::newRow("9 tools") << 9 << 5;
        QTest::newRow("all 28") << 28 << 5;
    }
    void toolColumns()
    {
        QFETCH(int, tools);
        QFETCH(int, columns);
        QCOMPARE(OnboardingBranch2::columnsFor(tools), columns);
    }

    void toolGridOfAPowerUserScrolls()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::RoleSelect);
        s.vm().selectRole(UserRole::PowerUser);
        s.vm().goTo(OnboardingStep::Branching2);
        auto* page = s.page<OnboardingBranch2>();
        QCOMPARE(page->cards().size(), 28);
        QCOMPARE(page->columnCount(), 5);
        QCOMPARE(page->cards()[5]->x(), page->cards()[0]->x());
        QVERIFY(page->scrollArea()->verticalScrollBar()->maximum() > 0);
    }

    void painPointsCounter()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::PainPoints);
        auto* page = s.page<OnboardingPainPoints>();
        QCOMPARE(page->cards().size(), 5);
        QCOMPARE(page->cards()[0]->option().id, QStringLiteral("alone")); // no role: Solopreneur's
        QCOMPARE(page->counterText(), QStringLiteral("You can continue without selecting"));
        QTest::mouseClick(page->cards()[1], Qt::LeftButton);
        QCOMPARE(page->counterText(), QStringLiteral("1 selected"));
        QVERIFY(page->cards()[1]->isSelected());
        QTest::mouseClick(page->cards()[4], Qt::LeftButton);
        QCOMPARE(page->counterText(), QStringLiteral("2 selected"));
        QTest::mouseClick(page->cards()[1], Qt::LeftButton);
        QTest::mouseClick(page->cards()[4], Qt::LeftButton);
        QCOMPARE(page->counterText(), QStringLiteral("You can continue without selecting"));
        QTest::mouseClick(page->continueButton(), Qt::LeftButton);
        QCOMPARE(s.vm().step(), OnboardingStep::Branching3);
    }

    // A screen reader reads the bar as the eye sees it: the counter or the hint, never both,
    // though the one going is still there, faded out.
    void painPointsCounterAsHeard_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<QString>("unheard");
        const QString hint = QStringLiteral("You can continue without selecting");
        QTest::newRow("nothing ticked") << QList<int>{} << hint << QStringLiteral("selected");
        QTest::newRow("one ticked") << QList<int>{2} << QStringLiteral("1 selected") << hint;
        QTest::newRow("one ticked, then unticked") << QList<int>{2, 2} << hint << "1 selected";
        QTest::newRow("three ticked, all unticked")
            << QList<int>{0, 2, 4, 4, 0, 2} << hint << QStringLiteral("selected");
        QTest::newRow("two ticked, one unticked")
            << QList<int>{0, 2, 0} << QStringLiteral("1 selected") << hint;
    }
    void painPointsCounterAsHeard()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, heard);
        QFETCH(QString, unheard);
        Screen s;
        s.vm().goTo(OnboardingStep::PainPoints);
        auto* page = s.page<OnboardingPainPoints>();
        for (int i : clicks)
            QTest::mouseClick(page->cards()[i], Qt::LeftButton);
        const QStringList texts =
            testsupport::textsHeard(QAccessible::queryAccessibleInterface(page));
        QVERIFY2(texts.contains(heard), qPrintable(texts.join(QLatin1String(" | "))));
        for (const QString& text : texts)
            QVERIFY2(!text.contains(unheard), qPrintable(text));
    }

    // A rising card is drawn below its place: the surface under it reaches that far, so the
    // last one is never cut while it rises.
    void painPointCardsRiseOnTheirSurface()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::PainPoints);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (PainPointCard* card : s.page<OnboardingPainPoints>()->cards())
            QVERIFY(card->parentWidget()->rect().contains(card->geometry().translated(0, 16)));
    }

    void documentQuestionStates()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::RoleSelect);
        s.vm().selectRole(UserRole::Freelancer);
        s.vm().goTo(OnboardingStep::Branching3);
        auto* page = s.page<OnboardingBranch3>();
        QCOMPARE(page->cards().size(), 4);
        QCOMPARE(page->cards()[0]->label(), QStringLiteral("A client brief"));
        QCOMPARE(page->cards()[0]->y(), page->cards()[1]->y()); // rows of two
        QVERIFY(page->cards()[2]->y() > page->cards()[0]->y());
        QVERIFY(!page->showsNoDocumentState());

        QTest::mouseClick(page->cards()[3], Qt::LeftButton); // "I'll create one"
        QVERIFY(page->showsNoDocumentState());
        QVERIFY(!page->questionState()->isVisible());
        QCOMPARE(s.vm().step(), OnboardingStep::Branching3);
        QTest::mouseClick(page->haveOneButton(), Qt::LeftButton);
        QVERIFY(!page->showsNoDocumentState());
        QCOMPARE(s.vm().readyFileType(), std::optional(ReadyFileType::Nothing));

        QTest::mouseClick(page->cards()[3], Qt::LeftButton);
        QTest::mouseClick(page->continueWithoutButton(), Qt::LeftButton);
        QCOMPARE(s.vm().step(), OnboardingStep::PromptBuild);
        QVERIFY(!s.vm().showNoDocumentWarning());
        QCOMPARE(s.vm().direction(), 1);
    }

    // Choosing "nothing" from the keyboard hides the card that had it: the keyboard goes on with
    // the reassurance's first button, and back with the question's first card.
    void documentQuestionStatesKeepTheKeyboard()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::RoleSelect);
        s.vm().selectRole(UserRole::Ecommerce);
        s.vm().goTo(OnboardingStep::Branching3);
        auto* page = s.page<OnboardingBranch3>();
        s.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        BranchCard* nothing = page->cards()[3];
        QCOMPARE(nothing->label(), QStringLiteral("Just starting out"));
        nothing->setFocus(Qt::TabFocusReason);
        QTest::keyClick(nothing, Qt::Key_Space);
        QVERIFY(page->showsNoDocumentState());
        QCOMPARE(QApplication::focusWidget(), page->continueWithoutButton());

        page->haveOneButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(page->haveOneButton(), Qt::Key_Space);
        QVERIFY(!page->showsNoDocumentState());
        QCOMPARE(QApplication::focusWidget(), page->cards()[0]);
    }

    // The document question's states swap in place: the second click of a double click on "I'll
    // create one" lands on the no-document state and must not answer it.
    void documentQuestionDoubleClickAnswersOnce()
    {
        Screen s;
        s.view->resize(880, 600);
        s.vm().goTo(OnboardingStep::Branching3);
        auto* page = s.page<OnboardingBranch3>();
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        auto rectOf = [&](QWidget* w) {
            return QRect(w->mapTo(s.view.get(), QPoint()), w->size());
        };
        auto show = [&](bool noDocument) {
            s.vm().setShowNoDocumentWarning(noDocument);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        };
        // A point of the card with an answer of the no-document state under it.
        QAbstractButton* card = page->cards()[3];
        show(true);
        QPoint at;
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->isVisible())
                if (const QRect both = rectOf(b) & rectOf(card); !both.isEmpty())
                    at = both.center();
        show(false);
        QVERIFY(!at.isNull());

        QTest::mouseDClick(s.view->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(page->showsNoDocumentState());
        QCOMPARE(s.vm().readyFileType(), std::optional(ReadyFileType::Nothing));
        QCOMPARE(s.vm().step(), OnboardingStep::Branching3);
    }

    void aDocumentCardLeadsToTheDropPage()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::Branching3);
        QTest::mouseClick(s.page<OnboardingBranch3>()->cards()[1], Qt::LeftButton);
        QCOMPARE(s.vm().readyFileType(), std::optional(ReadyFileType::Pdf));
        QCOMPARE(s.vm().step(), OnboardingStep::VaultDrag);
    }

    void contextCardBody_data()
    {
        QTest::addColumn<QString>("sector");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("structured");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::newRow("complete with a sector") << "Retail" << true << true << "Acme" << 4;
        QTest::newRow("complete without a sector") << "" << true << false << "Acme" << 0;
        QTest::newRow("still typing") << "Retail" << false << false << "" << 0;
    }
    void contextCardBody()
    {
        QFETCH(QString, sector);
        QFETCH(bool, complete);
        QFETCH(bool, structured);
        QFETCH(QString, name);
        QFETCH(int, rows);
        OBContextCard card(Color::zeredTextPrimary());
        const ExtractedContext context{QStringLiteral("Acme"),
                                       sector,
                                       QStringLiteral("Warm"),
                                       {QStringLiteral("launch"), QStringLiteral("pricing")},
                                       {QStringLiteral("May 1")}};
        card.setState(context, QStringLiteral("Detected: Acme"), complete);
        QCOMPARE(card.showsStructuredBody(), structured);
        QCOMPARE(card.shownName(), name);
        QCOMPARE(card.shownText(), structured ? QString() : QStringLiteral("Detected: Acme"));
        QCOMPARE(card.rows().size(), rows);
        if (structured) {
            auto* topics = qobject_cast<OBTagRow*>(card.rows()[2]);
            QVERIFY(topics);
            QCOMPARE(topics->tags(), context.topics);
        }
    }

    // The header's texts stand as one column centred on the badge: the caption alone, or the
    // caption over the detected name.
    void contextCardHeaderCentredOnItsBadge_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("complete");
        QTest::newRow("with a name") << "Acme" << true;
        QTest::newRow("without a name") << "" << true;
        QTest::newRow("still typing") << "Acme" << false;
    }
    void contextCardHeaderCentredOnItsBadge()
    {
        QFETCH(QString, name);
        QFETCH(bool, complete);
        OBContextCard card(Color::zeredTextPrimary());
        card.setState(ExtractedContext{name, QStringLiteral("Retail"), {}, {}, {}},
                      QStringLiteral("Detected"), complete);
        card.resize(420, card.sizeHint().height());
        card.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto inCard = [&card](const QWidget* w) {
            return QRectF(w->mapTo(&card, QPoint()), QSizeF(w->size()));
        };
        const QRectF badge = inCard(card.badge());
        const QRectF caption = inCard(card.caption());
        QCOMPARE(card.nameView()->isVisible(), complete && !name.isEmpty());
        const qreal bottom =
            card.nameView()->isVisible() ? inCard(card.nameView()).bottom() : caption.bottom();
        // The caption's box is no taller than its text, which stands at its top.
        QCOMPARE(caption.height(), qreal(card.caption()->sizeHint().height()));
        QVERIFY2(std::abs((caption.top() + bottom) / 2 - badge.center().y()) <= 1,
                 qPrintable(QStringLiteral("texts %1 to %2, badge centre %3")
                                .arg(caption.top())
                                .arg(bottom)
                                .arg(badge.center().y())));
    }

    void calculatorFigures_data()
    {
        QTest::addColumn<std::optional<UserRole>>("role");
        QTest::addColumn<int>("prompts"); // before the page shows; 0 takes the role's default
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("measured"); // empty: the success row instead
        QTest::newRow("solopreneur default")
            << std::optional(UserRole::Solopreneur) << 0 << 50 << 0 << "4.0"
            << "$800"
            << "";
        QTest::newRow("power user, 95 s")
            << std::optional(UserRole::PowerUser) << 0 << 50 << 95 << "8.3"
            << "$1666"
            << "~95s";
        QTest::newRow("lowest settings, 1 s") << std::optional<UserRole>() << 5 << 10 << 1 << "1.7"
                                              << "$66"
                                              << "~1s";
        QTest::newRow("highest settings") << std::optional<UserRole>() << 80 << 200 << 7 << "26.7"
                                          << "$21333"
                                          << "~7s";
    }
    void calculatorFigures()
    {
        QFETCH(std::optional<UserRole>, role);
        QFETCH(int, prompts);
        QFETCH(int, rate);
        QFETCH(int, elapsed);
        QFETCH(QString, hours);
        QFETCH(QString, money);
        QFETCH(QString, measured);
        Screen s;
        if (role) {
            s.vm().goTo(OnboardingStep::RoleSelect);
            s.vm().selectRole(*role);
        }
        s.vm().setCalcPromptsPerDay(prompts);
        s.vm().setCalcHourlyRate(rate);
        s.vm().setElapsedSeconds(elapsed);
        s.vm().goTo(OnboardingStep::Calculator);
        auto* page = s.page<OnboardingCalculator>();
        QCOMPARE(page->hoursText(), hours);
        QCOMPARE(page->moneyText(), money);
        QCOMPARE(page->showsComparison(), !measured.isEmpty());
        QCOMPARE(page->measuredTime(), measured);
        QCOMPARE(page->moneyCaption(), QStringLiteral("recovered / month (at $%1/hr)").arg(rate));
        QVERIFY(page->formulaText().startsWith(QString::number(s.vm().calcPromptsPerDay()) +
                                               " prompts"));
        QCOMPARE(page->promptsSlider()->stepValue(), s.vm().calcPromptsPerDay());
    }

    void slidersWriteWholeSteps()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::Calculator);
        auto* page = s.page<OnboardingCalculator>();
        OBStepSlider* rate = page->rateSlider();
        rate->setValue(rate->value() + 15); // fifteen steps of 5
        QCOMPARE(s.vm().calcHourlyRate(), 125);
        QCOMPARE(page->moneyCaption(), QStringLiteral("recovered / month (at $125/hr)"));
        QTest::mouseClick(rate, Qt::LeftButton, {}, QPoint(rate->width() - 1, rate->height() / 2));
        QCOMPARE(s.vm().calcHourlyRate(), 200);
        QTest::mouseClick(rate, Qt::LeftButton, {}, QPoint(rate->width() / 3, rate->height() / 2));
        QCOMPARE(s.vm().calcHourlyRate() % 5, 0);
        OBStepSlider* prompts = page->promptsSlider();
        QTest::mouseClick(prompts, Qt::LeftButton, {}, QPoint(0, prompts->height() / 2));
        QCOMPARE(s.vm().calcPromptsPerDay(), 5);
        QTest::mouseClick(page->forwardButton(), Qt::LeftButton);
        QCOMPARE(s.vm().step(), OnboardingStep::Done);
    }

    void guidedPageLayoutPerTutorialStep()
    {
        Screen s;
        s.transport.script = {
            ScriptedTransport::prompt(QStringLiteral("Write the launch e-mail."))};
        s.vm().goTo(OnboardingStep::PromptBuild);
        auto* page = s.page<OnboardingPromptBuild>();
        QVERIFY(page);
        auto hintText = [page] {
            return page->hint() && page->hint()->isVisible() ? page->hint()->label() : QString();
        };
        auto sidebarShown = [page] {
            const auto sidebar = page->findChild<OBSidebar*>();
            return sidebar && sidebar->isVisible();
        };

        // typeHere
        QCOMPARE(page->flow().tutorialStep(), Step::TypeHere);
        QVERIFY(hintText().startsWith(QStringLiteral("Type your intent here.")));
        QVERIFY(page->bar()->isVisible() && !sidebarShown() &&
                !page->progressCapsule()->isVisible());
        QCOMPARE(page->hint()->direction(), TutorialArrow::Direction::down);

        // sendIt
        page->bar()->switchToTextMode();
        QTest::keyClicks(page->bar()->textInput(), QStringLiteral("launch mail"));
        QTRY_COMPARE(page->flow().tutorialStep(), Step::SendIt);
        QTRY_COMPARE(
            hintText(),
            QStringLiteral("Ctrl+\u21A9 to send \u2014 Zered builds the complete prompt."));

        // thinking: sending empties the bar on the way, but the hint to type never comes back
        // in between; the one about sending goes
        s.transport.hold();
        QTest::keyClick(page->bar()->textInput(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(page->flow().tutorialStep(), Step::Thinking);
        QVERIFY(page->progressCapsule()->isVisible());
        QTRY_COMPARE(hintText(), QString());
        QVERIFY(page->hint() && page->hint()->label().startsWith(QStringLiteral("Ctrl+")));
        s.transport.release();

        // showPrompt: the result with the sidebar at step 6, the toast from the delivery
        QTRY_COMPARE(page->flow().tutorialStep(), Step::ShowPrompt);
        QVERIFY(page->showsResult() && sidebarShown());
        QCOMPARE(page->findChild<OBSidebar*>()->currentStep(), 6);
        QCOMPARE(page->shownPrompt(), QStringLiteral("Write the launch e-mail."));
        QCOMPARE(s.paster->delivered, QStringList{QStringLiteral("Write the launch e-mail.")});
        // The capsule belongs to the typing layout, where it shows for the toast's 3 seconds.
        QVERIFY(s.paste->showCopiedToast() && !page->copiedCapsule()->isHidden());
        QVERIFY(s.vm().elapsedSeconds() >= 1);

        // done, then the calculator
        QTest::mouseClick(page->continueButton(), Qt::LeftButton);
        QCOMPARE(page->flow().tutorialStep(), Step::Done);
        QVERIFY(!page->showsResult());
        QTRY_COMPARE(hintText(), QString());
        QTRY_COMPARE(s.vm().step(), OnboardingStep::Calculator);
    }

    // Once the page stops resending, it says in the bar's one line that no prompt was made and
    // why, in place of the hint; typing moves on from it and the hint comes back.
    void guidedPageSaysWhyNoPromptCame()
    {
        Screen s; // nothing scripted: every request is refused
        s.vm().goTo(OnboardingStep::PromptBuild);
        auto* page = s.page<OnboardingPromptBuild>();
        QVERIFY(page);
        page->bar()->switchToTextMode();
        QTest::keyClicks(page->bar()->textInput(), QStringLiteral("launch mail"));
        QTRY_COMPARE(page->flow().tutorialStep(), Step::SendIt);
        QVERIFY(page->failureLine()->isHidden());
        QTest::keyClick(page->bar()->textInput(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(page->flow().tutorialStep(), Step::Thinking);
        // The tries before the last say nothing.
        QTRY_COMPARE(s.transport.sent, 2);
        QVERIFY(page->failureLine()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(page->flow().tutorialStep(), Step::SendIt, 5000);
        QCOMPARE(s.transport.sent, 3);
        QVERIFY(page->failureLine()->isVisible());
        QCOMPARE(page->failureLine()->text(),
                 QStringLiteral("No prompt was made: the workflow could not be reached"));
        QVERIFY(!page->hint() || !page->hint()->isVisible());
        QCOMPARE(page->flow().desktopViewModel().inputText(), QStringLiteral("launch mail"));

        QTest::keyClicks(page->bar()->textInput(), QStringLiteral(" now"));
        QTRY_VERIFY(page->failureLine()->isHidden());
        QTRY_VERIFY(page->hint() && page->hint()->isVisible());
    }

    // The result comes in from the bottom edge and takes no click until it is in place; after
    // "Continue →" it leaves the same way while the typing layout fades in where it stands.
    void guidedResultComesAndGoesByTheBottom()
    {
        Screen s;
        s.delays.advance = 10s; // the calculator comes only once this test has looked
        s.transport.script = {
            ScriptedTransport::prompt(QStringLiteral("Write the launch e-mail."))};
        s.vm().goTo(OnboardingStep::PromptBuild);
        auto* page = s.page<OnboardingPromptBuild>();
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        auto layoutOf = [page](QWidget* w) {
            while (w->parentWidget() != page)
                w = w->parentWidget();
            return w;
        };
        QWidget* guided = layoutOf(page->bar());
        QWidget* result = layoutOf(page->continueButton());
        auto rise = [](QWidget* w) {
            auto* effect = qobject_cast<ShadowedEffect*>(w->graphicsEffect());
            return effect ? effect->offset().y() : 0.0;
        };
        SteppedTime time;
        Motion::setEnabled(true);
        page->flow().desktopViewModel().sendPrompt(QStringLiteral("launch mail"));
        QTRY_VERIFY(page->showsResult());
        time.advanceBy(16);
        QVERIFY(rise(result) > 0);
        QVERIFY(Transition::holdsInput(result));
        // A click where "Continue →" is going to be is not taken while it rises.
        QTest::mouseClick(
            s.view->windowHandle(), Qt::LeftButton, {},
            page->continueButton()->mapTo(s.view.get(), page->continueButton()->rect().center()));
        QVERIFY(page->showsResult());
        for (int frame = 0; frame < 40; ++frame)
            time.advanceBy(16);
        QCOMPARE(rise(result), 0.0);
        QVERIFY(!Transition::holdsInput(result));

        QTest::mouseClick(page->continueButton(), Qt::LeftButton);
        QVERIFY(!page->showsResult());
        auto* leaving = page->findChild<LeavingPicture*>();
        QVERIFY(leaving && leaving->isVisible());
        time.advanceBy(16);
        qreal lastDrop = leaving->offset().y();
        for (int frame = 0; frame < 10; ++frame) {
            time.advanceBy(16);
            QCOMPARE(rise(guided), 0.0);
            QVERIFY(leaving->offset().y() > lastDrop);
            lastDrop = leaving->offset().y();
        }
        QVERIFY(Transition::holdsInput(guided));
        for (int frame = 0; frame < 30; ++frame)
            time.advanceBy(16);
        QVERIFY(!page->findChild<LeavingPicture*>());
        QVERIFY(!Transition::holdsInput(guided));
    }

    // The bar was made for the translucent floating panel; on the page, an opaque surface, its
    // pieces cast their shadows with or without a compositing manager, and its tooltip lives on
    // the page that paints them.
    void barPiecesCastShadowsOnThePage()
    {
        Glass::setTranslucentOverride(0);
        Screen s;
        s.vm().goTo(OnboardingStep::PromptBuild);
        auto* page = s.page<OnboardingPromptBuild>();
        page->bar()->switchToTextMode();
        auto* host = page->findChild<ShadowHost*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(host);
        QTRY_VERIFY(!host->shadows().isEmpty());
        hover(page->bar()->micButton(), true);
        QTRY_VERIFY(page->bar()->tooltip());
        QCOMPARE(page->bar()->tooltip()->parentWidget(), page);
        QCOMPARE(ShadowHost::floatingHostFor(page->bar()), page);
        Glass::setTranslucentOverride(-1);
    }

    // The onboarding's window is opaque: its glows and shadows show whether or not a compositing
    // manager runs (the effect that paints them draws off the widget, into a buffer).
    void shadowsShowWithoutACompositor_data()
    {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<int>("translucent"); // the compositor: 0 none, 1 running
        for (int translucent : {0, 1}) {
            const char* compositor = translucent ? "compositor" : "no compositor";
            QTest::addRow("Get started, %s", compositor) << OnboardingStep::Welcome << translucent;
            QTest::addRow("pain points' Continue, %s", compositor)
                << OnboardingStep::PainPoints << translucent;
            QTest::addRow("progress capsule, %s", compositor)
                << OnboardingStep::PromptBuild << translucent;
        }
    }
    void shadowsShowWithoutACompositor()
    {
        QFETCH(OnboardingStep, step);
        QFETCH(int, translucent);
        Glass::setTranslucentOverride(translucent);
        Screen s;
        s.transport.delay = 10s;
        if (step != OnboardingStep::Welcome)
            s.vm().goTo(step);
        QWidget* piece = nullptr;
        if (auto* welcome = s.page<OnboardingWelcome>())
            piece = welcome->startButton();
        else if (auto* pains = s.page<OnboardingPainPoints>())
            piece = pains->continueButton();
        else if (auto* guided = s.page<OnboardingPromptBuild>()) {
            guided->flow().desktopViewModel().sendPrompt(QStringLiteral("plan my week"));
            piece = guided->progressCapsule();
        }
        QTRY_VERIFY(piece && piece->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Just under the piece's bottom edge, on the white page: the glow's colour.
        const QPoint under =
            piece->mapTo(s.view.get(), QPoint(piece->width() / 2, piece->height() + 3));
        const QColor seen = pixel(s.view.get(), under);
        QVERIFY2(seen.blue() < 240, qPrintable(seen.name()));
    }

    // The welcome page keeps its backdrop at the size shown only: the full picture decoded
    // ahead goes once the page is painted, and a new size is drawn as a page made at it.
    void welcomeBackdropIsHeldAtTheShownSizeOnly()
    {
        const QString backdrop = BundledImages::brandBackdropPath();
        BundledImages::prefetch(backdrop); // as the gate in front of the onboarding does
        Screen s;
        QVERIFY(s.page<OnboardingWelcome>());
        const auto corner = [](Screen& screen) {
            return screen.view->grab(QRect(0, 0, 40, 40)).toImage();
        };
        const QImage first = corner(s);
        QVERIFY(!BundledImages::isKept(backdrop));

        s.view->resize(1300, 720);
        Screen wide;
        wide.view->resize(1300, 720);
        QCOMPARE(corner(s), corner(wide));
        QVERIFY(corner(s) != first);
        QVERIFY(!BundledImages::isKept(backdrop));

        s.view->resize(1100, 720);
        QCOMPARE(corner(s), first);
        QVERIFY(!BundledImages::isKept(backdrop));
    }

    void guidedPageShowsTheQuestions()
    {
        Screen s;
        s.transport.script = {ScriptedTransport::questions(),
                              ScriptedTransport::prompt(QStringLiteral("P"))};
        s.vm().goTo(OnboardingStep::PromptBuild);
        auto* page = s.page<OnboardingPromptBuild>();
        page->flow().desktopViewModel().sendPrompt(QStringLiteral("a mail"));
        QTRY_VERIFY(page->questionCard() && page->questionCard()->isVisible());
        QVERIFY(!page->progressCapsule()->isVisible());
        QTRY_COMPARE(page->flow().tutorialStep(), Step::ShowPrompt);
        QVERIFY(!page->questionCard() || !page->questionCard()->isVisible());
    }
};

QTEST_MAIN(OnboardingPagesTest)
#include "OnboardingPagesTest.moc"
