// The onboarding screen: the page and sidebar of each step, the sidebar's indicators, the
// direction pages slide in from, and the closing button that completes once.
#include "OnboardingScreenFixture.h"

#include "design/Color.h"
#include "design/Surface.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingBranch3.h"
#include "onboarding/OnboardingColors.h"
#include "onboarding/OnboardingDone.h"
#include "onboarding/OnboardingPainPoints.h"
#include "onboarding/OnboardingPromptBuild.h"
#include "onboarding/OnboardingRoleSelect.h"
#include "onboarding/OnboardingWelcome.h"
#include "platform/Log.h"
#include "platform/OnboardingFlag.h"
#include "promptbar/PromptBarView.h"

#include <QAbstractScrollArea>
#include <QBackingStore>
#include <QLayout>

using namespace zered;
using namespace onboardingtest;

namespace {
// What the window shows now: its backing store after a paint.
QImage shownFrame(QWidget* window)
{
    window->repaint();
    return static_cast<QImage*>(window->backingStore()->paintDevice())->copy();
}
} // namespace

Q_DECLARE_METATYPE(zered::OnboardingStep)

class OnboardingViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Motion::setEnabled(false); }

    void pageAndSidebarPerStep_data()
    {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("sidebarStep"); // 0: no sidebar
        QTest::newRow("welcome") << OnboardingStep::Welcome << "OnboardingWelcome" << 0;
        QTest::newRow("role") << OnboardingStep::RoleSelect << "OnboardingRoleSelect" << 1;
        QTest::newRow("whom for") << OnboardingStep::Branching1 << "OnboardingBranch1" << 2;
        QTest::newRow("tools") << OnboardingStep::Branching2 << "OnboardingBranch2" << 3;
        QTest::newRow("pain points") << OnboardingStep::PainPoints << "OnboardingPainPoints" << 4;
        QTest::newRow("document question")
            << OnboardingStep::Branching3 << "OnboardingBranch3" << 5;
        QTest::newRow("drop") << OnboardingStep::VaultDrag << "OnboardingVaultDrag" << 5;
        QTest::newRow("guided prompt, typing")
            << OnboardingStep::PromptBuild << "OnboardingPromptBuild" << 0;
        QTest::newRow("calculator") << OnboardingStep::Calculator << "OnboardingCalculator" << 0;
        QTest::newRow("closing") << OnboardingStep::Done << "OnboardingDone" << 0;
    }
    void pageAndSidebarPerStep()
    {
        QFETCH(OnboardingStep, step);
        QFETCH(QString, page);
        QFETCH(int, sidebarStep);
        Screen s;
        if (step != OnboardingStep::Welcome)
            s.vm().goTo(step);
        QWidget* shown = s.view->currentPage();
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), page);
        QVERIFY(shown->isVisible());
        QCOMPARE(s.view->findChildren<QWidget*>().count(shown), 1);
        int shownSidebar = 0;
        for (OBSidebar* sidebar : shown->findChildren<OBSidebar*>())
            if (sidebar->isVisible())
                shownSidebar = sidebar->currentStep();
        QCOMPARE(shownSidebar, sidebarStep);
        if (sidebarStep)
            QCOMPARE(shown->findChild<OBSidebar*>()->width(), OBSidebar::kWidth);
    }

    void firstDisplayHandsTheUserToTheModel()
    {
        Screen s;
        QCOMPARE(s.vm().userId, std::optional<QUuid>(userA));
        QCOMPARE(s.view->currentPage()->objectName(), QStringLiteral("OnboardingWelcome"));
    }

    void sidebarIndicators_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("done");
        QTest::newRow("step 1") << 1 << QList<int>{};
        QTest::newRow("step 5") << 5 << QList<int>{1, 2, 3, 4};
        QTest::newRow("step 6") << 6 << QList<int>{1, 2, 3, 4, 5};
    }
    void sidebarIndicators()
    {
        QFETCH(int, current);
        QFETCH(QList<int>, done);
        OBSidebar sidebar(current);
        sidebar.resize(OBSidebar::kWidth, 600);
        const QImage picture = sidebar.grab().toImage();
        for (const OBSidebar::SStep& step : OBSidebar::standardSteps()) {
            const QRectF circle = sidebar.indicatorRect(step.id);
            // Inside the circle, clear of the number or tick at its centre.
            const QColor inside =
                picture.pixelColor(QPointF(circle.left() + 4, circle.center().y()).toPoint());
            const QColor expected = done.contains(step.id) ? Color::charcoal()
                                    : step.id == current   ? Color::zeredPink()
                                                           : ob::panel();
            QVERIFY2(near(inside, expected),
                     qPrintable(QStringLiteral("step %1: %2").arg(step.id).arg(inside.name())));
        }
        // The list sits at the bottom: 28 points below the last circle's row.
        QCOMPARE(sidebar.height() - sidebar.indicatorRect(6).bottom(), 28.0 + 7);
    }

    void pagesSlideInFromTheTrailingEdgeGoingForward_data()
    {
        QTest::addColumn<OnboardingStep>("from");
        QTest::addColumn<OnboardingStep>("to");
        QTest::addColumn<int>("side"); // +1 from the right, -1 from the left
        QTest::newRow("welcome to role")
            << OnboardingStep::Welcome << OnboardingStep::RoleSelect << 1;
        QTest::newRow("document question to guided prompt")
            << OnboardingStep::Branching3 << OnboardingStep::PromptBuild << 1;
        QTest::newRow("back to an earlier step")
            << OnboardingStep::Branching2 << OnboardingStep::RoleSelect << -1;
    }
    void pagesSlideInFromTheTrailingEdgeGoingForward()
    {
        QFETCH(OnboardingStep, from);
        QFETCH(OnboardingStep, to);
        QFETCH(int, side);
        Screen s;
        s.vm().goTo(from);
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        SteppedTime time;
        Motion::setEnabled(true);
        s.vm().goTo(to);
        QVERIFY(s.view->isTransitioning());
        QVERIFY(s.view->leavingPage());
        time.advanceBy(60);
        QVERIFY(s.view->incomingOffset() * side > 0);
        for (int frame = 0; frame < 100 && s.view->isTransitioning(); ++frame)
            time.advanceBy(16);
        QVERIFY(!s.view->isTransitioning());
        QCOMPARE(s.view->incomingOffset(), 0.0);
        QVERIFY(!s.view->leavingPage());
    }

    // The first click of a double click moves on; the second lands where the next page will be,
    // on one of its answers, and must not give it.
    void doubleClickDuringAPageChangeAnswersOnce_data()
    {
        QTest::addColumn<OnboardingStep>("from");
        QTest::addColumn<OnboardingStep>("to");
        // Two clicks too far apart in time to make a double click, both inside the page change.
        QTest::addColumn<bool>("twoClicks");
        for (bool twoClicks : {false, true}) {
            const char* how = twoClicks ? ", two clicks" : ", double click";
            QTest::addRow("Get started%s", how)
                << OnboardingStep::Welcome << OnboardingStep::RoleSelect << twoClicks;
            QTest::addRow("a role card%s", how)
                << OnboardingStep::RoleSelect << OnboardingStep::Branching1 << twoClicks;
            QTest::addRow("pain points' Continue%s", how)
                << OnboardingStep::PainPoints << OnboardingStep::Branching3 << twoClicks;
        }
    }
    void doubleClickDuringAPageChangeAnswersOnce()
    {
        QFETCH(OnboardingStep, from);
        QFETCH(OnboardingStep, to);
        QFETCH(bool, twoClicks);
        Screen s;
        s.view->resize(880, 600);
        if (from != OnboardingStep::Welcome)
            s.vm().goTo(from);
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QAbstractButton* button = nullptr;
        if (auto* welcome = s.page<OnboardingWelcome>())
            button = welcome->startButton();
        else if (auto* roles = s.page<OnboardingRoleSelect>())
            button = roles->cards().at(5);
        else if (auto* pains = s.page<OnboardingPainPoints>())
            button = pains->continueButton();
        QVERIFY(button);
        const QPoint at = button->mapTo(s.view.get(), button->rect().center());
        const std::optional<UserRole> role = s.vm().userRole();

        Motion::setEnabled(true);
        if (twoClicks) {
            QTest::mouseClick(s.view->windowHandle(), Qt::LeftButton, {}, at);
            QVERIFY(s.view->isTransitioning());
            QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
            QTest::mouseClick(s.view->windowHandle(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseDClick(s.view->windowHandle(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(s.vm().step(), to);
        QTRY_VERIFY(!s.view->isTransitioning());
        QCOMPARE(s.vm().step(), to);
        QCOMPARE(s.vm().userRole(),
                 from == OnboardingStep::RoleSelect ? std::optional(UserRole::Marketer) : role);
        QCOMPARE(s.vm().branch(), std::nullopt);
        QCOMPARE(s.vm().readyFileType(), std::nullopt);
        // Where the second click landed, the page now in place has an answer.
        QWidget* under = s.view->childAt(at);
        while (under && !qobject_cast<QAbstractButton*>(under))
            under = under->parentWidget();
        QVERIFY2(under, "the second click must land on an answer of the next page");
    }

    // At the smallest window every page lays its rows out at the heights they need (text that
    // wraps, a card's padding, a figure's captions): the window grows instead, and only what the
    // page lets scroll (the tools grid) may be shorter than its content.
    void nothingIsSqueezedAtTheSmallestWindow_data()
    {
        QTest::addColumn<OnboardingStep>("step");
        QTest::addColumn<int>("elapsed");
        QTest::newRow("welcome") << OnboardingStep::Welcome << 0;
        QTest::newRow("role") << OnboardingStep::RoleSelect << 0;
        QTest::newRow("whom for") << OnboardingStep::Branching1 << 0;
        QTest::newRow("tools") << OnboardingStep::Branching2 << 0;
        QTest::newRow("pain points") << OnboardingStep::PainPoints << 0;
        QTest::newRow("document question") << OnboardingStep::Branching3 << 0;
        QTest::newRow("drop") << OnboardingStep::VaultDrag << 0;
        QTest::newRow("guided prompt") << OnboardingStep::PromptBuild << 0;
        QTest::newRow("calculator, measured") << OnboardingStep::Calculator << 42;
        QTest::newRow("calculator, not measured") << OnboardingStep::Calculator << 0;
        QTest::newRow("closing") << OnboardingStep::Done << 0;
    }
    void nothingIsSqueezedAtTheSmallestWindow()
    {
        QFETCH(OnboardingStep, step);
        QFETCH(int, elapsed);
        Screen s;
        s.vm().setElapsedSeconds(elapsed);
        if (step != OnboardingStep::Welcome)
            s.vm().goTo(step);
        s.view->resize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QWidget* page = s.view->currentPage();
        QTRY_COMPARE(s.view->size(), s.view->minimumSize());
        QTRY_COMPARE(page->size(), s.view->size());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->parentWidget()->layout() ||
                w->parentWidget()->layout()->indexOf(w) < 0)
                continue;
            bool scrolls = false;
            for (QWidget* up = w->parentWidget(); up != page && !scrolls; up = up->parentWidget())
                scrolls = qobject_cast<QAbstractScrollArea*>(up) != nullptr;
            if (scrolls)
                continue;
            const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width())
                                                      : w->minimumSizeHint().height();
            QVERIFY2(w->height() >= needed,
                     qPrintable(QStringLiteral("%1 (%2): %3 high, needs %4")
                                    .arg(QString::fromLatin1(w->metaObject()->className()),
                                         w->accessibleName())
                                    .arg(w->height())
                                    .arg(needed)));
        }
    }

    // A button that paints a glow keeps a graphics effect at rest. Nested in a block that still
    // rises after its page has slid in, it was drawn for several frames where it had been
    // during the slide ("Start using Zered" far right of its place, "Get started" off too).
    void restingButtonsAreDrawnWhereTheyAre_data()
    {
        QTest::addColumn<OnboardingStep>("from");
        QTest::addColumn<OnboardingStep>("to");
        QTest::newRow("Start using Zered") << OnboardingStep::Calculator << OnboardingStep::Done;
        QTest::newRow("Get started") << OnboardingStep::RoleSelect << OnboardingStep::Welcome;
    }
    void restingButtonsAreDrawnWhereTheyAre()
    {
        QFETCH(OnboardingStep, from);
        QFETCH(OnboardingStep, to);
        Screen s;
        s.view->resize(880, 600);
        s.vm().goTo(from);
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        SteppedTime time;
        Motion::setEnabled(true);
        s.vm().goTo(to);
        QAbstractButton* button = nullptr;
        if (auto* done = s.page<OnboardingDone>())
            button = done->startButton();
        else if (auto* welcome = s.page<OnboardingWelcome>())
            button = welcome->startButton();
        QVERIFY(button);
        // The surface the button lies on, plain on the button's row but for the button.
        QWidget* surface = button->parentWidget();
        while (surface != s.view->currentPage() && !qobject_cast<Surface*>(surface))
            surface = surface->parentWidget();
        // Every frame once the page is in place, while the blocks still rise: nothing of the
        // button is drawn on its row away from its place.
        int checked = 0;
        for (int frame = 0; frame < 40; ++frame) {
            time.advanceBy(16);
            QCoreApplication::processEvents();
            if (s.view->isTransitioning())
                continue;
            const QRect place(button->mapTo(s.view.get(), QPoint()), button->size());
            const QRect row(surface->mapTo(s.view.get(), QPoint()), surface->size());
            const QImage shown = shownFrame(s.view.get());
            const qreal dpr = shown.devicePixelRatio();
            const int y = place.center().y();
            const QColor plain = shown.pixelColor((QPointF(row.left() + 2, y) * dpr).toPoint());
            for (int x = row.left() + 2; x < row.right() - 2; ++x) {
                if (x > place.left() - 40 && x < place.right() + 40)
                    continue;
                const QColor seen = shown.pixelColor((QPointF(x, y) * dpr).toPoint());
                QVERIFY2(near(seen, plain, 12),
                         qPrintable(QStringLiteral("frame %1, x %2: %3 on %4")
                                        .arg(frame)
                                        .arg(x)
                                        .arg(seen.name(), plain.name())));
            }
            ++checked;
        }
        QVERIFY(checked > 5);
    }

    // Every frame shows the page laid out as its latest change asks: sending or resetting the
    // guided prompt's bar moves pieces around, and no frame shows them where they were.
    void framesShowSettledLayouts_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("send") << false;
        QTest::newRow("reset") << true;
    }
    void framesShowSettledLayouts()
    {
        QFETCH(bool, reset);
        Screen s;
        s.view->resize(880, 600);
        s.transport.hold();
        s.vm().goTo(OnboardingStep::PromptBuild);
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        auto* page = s.page<OnboardingPromptBuild>();
        page->bar()->switchToTextMode();
        QTest::keyClicks(page->bar()->textInput(), QStringLiteral("plan my week"));
        QTRY_COMPARE(page->flow().tutorialStep(), OnboardingPromptFlow::PromptTutorialStep::SendIt);
        SteppedTime time;
        Motion::setEnabled(true);
        if (reset)
            page->bar()->resetAction();
        else
            QTest::keyClick(page->bar()->textInput(), Qt::Key_Return);
        for (int frame = 0; frame < 30; ++frame) {
            // The frame the window paints now, with whatever the change left pending...
            time.advanceBy(16);
            page->update();
            QCoreApplication::sendPostedEvents(s.view.get(), QEvent::UpdateRequest);
            const QImage shown =
                static_cast<QImage*>(s.view->backingStore()->paintDevice())->copy();
            // ...is the frame of the same moment with every layout settled.
            for (int level = 0; level < 12; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY2(shownFrame(s.view.get()) == shown,
                     qPrintable(QStringLiteral("frame %1").arg(frame)));
            QCoreApplication::processEvents();
        }
    }

    void closingButtonCompletesOnce()
    {
        Screen s;
        s.vm().goTo(OnboardingStep::Done);
        auto* done = s.page<OnboardingDone>();
        QVERIFY(done);
        LogCapture log;
        QTest::mouseClick(done->startButton(), Qt::LeftButton);
        QTest::mouseClick(done->startButton(), Qt::LeftButton);
        done->startButton()->click();
        QCOMPARE(s.completions, 1);
        QCOMPARE(log.countStartingWith(QStringLiteral("[Onboarding] onboarding_completed")), 1);
        QVERIFY(hasCompletedOnboarding(*s.settings, userA));
    }

    // The pages that name the shortcut teach the one that works: Alt+Space when it was grabbed;
    // where the desktop kept it, the user's own shortcut and the command to bind it to.
    void pagesTeachTheShortcutThatWorks_data()
    {
        QTest::addColumn<QString>("toggleCommand");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("notTaught");
        QTest::newRow("Alt+Space grabbed") << QString() << "Alt+Space"
                                           << "Your shortcut";
        QTest::newRow("Alt+Space taken") << "/opt/zered/zered --toggle"
                                         << "Your shortcut"
                                         << "Alt+Space";
    }
    void pagesTeachTheShortcutThatWorks()
    {
        QFETCH(QString, toggleCommand);
        QFETCH(QString, keys);
        QFETCH(QString, notTaught);
        OnboardingServices services;
        services.toggleCommand = toggleCommand;
        for (const OnboardingStep step : {OnboardingStep::PromptBuild, OnboardingStep::Done}) {
            Screen s(services);
            s.vm().goTo(step);
            QWidget* page = s.view->currentPage();
            QVERIFY(page);
            QStringList names;
            for (const QWidget* w : page->findChildren<QWidget*>())
                if (w->isVisibleTo(page) && !w->accessibleName().isEmpty())
                    names << w->accessibleName();
            QVERIFY2(names.contains(keys), qPrintable(names.join('\n')));
            QVERIFY2(!names.contains(notTaught), qPrintable(names.join('\n')));
            const auto* command = page->findChild<TextView*>(QStringLiteral("toggleCommand"));
            QCOMPARE(command ? command->text() : QString(), toggleCommand);
            if (command)
                QVERIFY(command->isVisibleTo(page));
        }
    }
};

QTEST_MAIN(OnboardingViewTest)
#include "OnboardingViewTest.moc"
