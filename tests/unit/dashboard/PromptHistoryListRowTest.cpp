#include "DashboardFixture.h"

#include "../../support/IdleProbe.h"
#include "../../support/SteppedTime.h"

#include "dashboard/PromptHistoryListRow.h"
#include "design/Accessibility.h"
#include "design/AnimationActivity.h"
#include "design/PillButton.h"
#include "support/RecordPrinters.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::IdleProbe;
using zered::testsupport::SteppedTime;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
PromptHistoryItem item(QList<DocumentReference> documents = {})
{
    PromptHistoryItem i;
    i.id = QUuid::createUuid();
    i.originalIntent = QStringLiteral("plan the launch");
    i.generatedPrompt = QStringLiteral("Context: the launch.\n- Goal: a plan.");
    i.timestamp = QDateTime::currentDateTime().addSecs(-3 * 3600);
    i.inputPrecision = 20;
    i.outputPrecision = 80;
    i.documentsUsed = std::move(documents);
    return i;
}
} // namespace

class PromptHistoryListRowTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DashboardFixture> f;

    PromptHistoryListRow* row(const PromptHistoryItem& i,
                              std::shared_ptr<HistoryRowState> state = {},
                              std::function<QDateTime()> now = {})
    {
        HistoryRowServices services{f->vault, f->clipboard, f->language.strings};
        if (now)
            services.now = std::move(now);
        return new PromptHistoryListRow(
            i, {}, {}, state ? state : std::make_shared<HistoryRowState>(), services);
    }

private Q_SLOTS:
    void init() { f = std::make_unique<DashboardFixture>(); }
    void cleanup() { f.reset(); }

    // A screen reader hears whether the row is open, and which row the button opens, in the
    // app's language: every row has a button of its own.
    void expandButtonTellsWhetherTheRowIsOpen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("collapsedName");
        QTest::addColumn<QString>("expandedName");
        QTest::newRow("English") << "en"
                                 << "plan the launch"
                                 << "Expand: plan the launch"
                                 << "Collapse: plan the launch";
        QTest::newRow("French") << "fr"
                                << "plan the launch"
                                << "Développer\u00A0: plan the launch"
                                << "Réduire\u00A0: plan the launch";
        QTest::newRow("long intent, on two lines")
            << "en" << QString("draft the\nlaunch " + QString(60, 'x'))
            << QString("Expand: draft the launch " + QString(43, 'x') + "\u2026")
            << QString("Collapse: draft the launch " + QString(43, 'x') + "\u2026");
        QTest::newRow("blank intent: its time") << "en"
                                                << " "
                                                << "Expand: 3 hr. ago"
                                                << "Collapse: 3 hr. ago";
    }
    void expandButtonTellsWhetherTheRowIsOpen()
    {
        QFETCH(QString, language);
        QFETCH(QString, intent);
        QFETCH(QString, collapsedName);
        QFETCH(QString, expandedName);
        f->language.strings.setLanguage(language);
        PromptHistoryItem i = item();
        i.originalIntent = intent;
        const QDateTime now = i.timestamp.addSecs(3 * 3600);
        std::unique_ptr<PromptHistoryListRow> r(row(i, {}, [now] { return now; }));
        QAbstractButton* expand = r->expandButton();
        QAccessible::State state = Accessibility::statesOf(expand);
        QVERIFY(state.expandable && state.collapsed && !state.expanded);
        QCOMPARE(expand->accessibleName(), collapsedName);
        expand->click();
        state = Accessibility::statesOf(expand);
        QVERIFY(state.expandable && state.expanded && !state.collapsed);
        QCOMPARE(expand->accessibleName(), expandedName);
    }

    // The badges only tell (the precision gain, "Template", the documents past the third): Tab
    // goes past them to the row's controls, and a screen reader reads them as text, with nothing
    // to press.
    void badgesAreNoControls()
    {
        PromptHistoryItem saved = item();
        saved.isSavedAsTemplate = true;
        QList<DocumentReference> four;
        for (const char* title : {"One", "Two", "Three", "Four"})
            four.append({QUuid::createUuid().toString(QUuid::WithoutBraces),
                         QString::fromLatin1(title), std::nullopt, std::nullopt});
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("before"), &window);
        column->addWidget(before);
        PromptHistoryListRow* badged = row(saved);
        column->addWidget(badged);
        PromptHistoryListRow* cited = row(item(four));
        column->addWidget(cited);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* overflow = cited->compactChips()->findChild<PillButton*>();
        QVERIFY(badged->precisionBadge() && badged->templateBadge() && overflow);
        QCOMPARE(overflow->text(), QStringLiteral("+1"));

        before->clearFocus();
        before->setFocus(Qt::TabFocusReason);
        QList<QWidget*> reached;
        for (int n = 0; n < 6; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        const QList<DocumentChipButton*> chips = cited->compactChips()->chips();
        QCOMPARE(reached, (QList<QWidget*>{badged->expandButton(), chips[0], chips[1], chips[2],
                                           cited->expandButton(), before}));

        for (QWidget* badge :
             {badged->precisionBadge(), badged->templateBadge(), static_cast<QWidget*>(overflow)}) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(badge);
            QVERIFY(read);
            QCOMPARE(read->role(), QAccessible::StaticText);
            QVERIFY2(read->actionInterface() == nullptr ||
                         read->actionInterface()->actionNames().isEmpty(),
                     qPrintable(read->actionInterface()->actionNames().join(',')));
        }
        QCOMPARE(
            QAccessible::queryAccessibleInterface(badged->templateBadge())->text(QAccessible::Name),
            QStringLiteral("Template"));
    }

    // How long ago is written in the interface's language, whatever the system's.
    void timeInTheAppsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English, hours") << "en" << qint64(3 * 3600) << "3 hr. ago";
        QTest::newRow("French, hours") << "fr" << qint64(3 * 3600) << "il y a 3\u00A0h";
        QTest::newRow("French, days") << "fr" << qint64(2 * 86400) << "il y a 2\u00A0j";
        QTest::newRow("French, just made") << "fr" << qint64(0) << "il y a 0\u00A0s";
    }
    void timeInTheAppsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, shown);
        f->language.strings.setLanguage(language);
        const PromptHistoryItem i = item();
        const QDateTime now = i.timestamp.addSecs(secondsAgo);
        std::unique_ptr<PromptHistoryListRow> r(row(i, {}, [now] { return now; }));
        QCOMPARE(r->timeLabel()->text(), shown);
    }

    void precisionBadge_data()
    {
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("output");
        QTest::addColumn<std::optional<QString>>("badge");
        QTest::newRow("gain") << 21.5 << 88.5 << std::optional<QString>("+67%");
        QTest::newRow("half rounds up") << 87.5 << 90.0 << std::optional<QString>("+3%");
        QTest::newRow("small gain") << 50.0 << 50.4 << std::optional<QString>("+0%");
        QTest::newRow("equal") << 60.0 << 60.0 << std::optional<QString>();
        QTest::newRow("lower") << 70.0 << 60.0 << std::optional<QString>();
    }
    void precisionBadge()
    {
        QFETCH(double, input);
        QFETCH(double, output);
        QFETCH(std::optional<QString>, badge);
        QCOMPARE(PromptHistoryListRow::precisionBadgeText(input, output), badge);
    }

    // Documents take the badge's place; a saved item shows "Template" and, expanded, only Copy.
    void metadataLine()
    {
        PromptHistoryItem plain = item();
        std::unique_ptr<PromptHistoryListRow> r(row(plain));
        QVERIFY(r->precisionBadge() && !r->compactChips() && !r->templateBadge());
        QVERIFY(r->timeLabel()->text().contains(QStringLiteral("3")));

        PromptHistoryItem saved =
            item({{QStringLiteral("x"), QStringLiteral("Deck"), std::nullopt, std::nullopt}});
        saved.isSavedAsTemplate = true;
        std::unique_ptr<PromptHistoryListRow> s(row(saved));
        QVERIFY(!s->precisionBadge() && s->compactChips() && s->templateBadge());
        QVERIFY(!s->copyButton());
        s->toggleExpanded();
        QVERIFY(s->copyButton() && !s->saveTemplateButton() && s->documentsSection());
        s->copyPrompt();
        QCOMPARE(f->clipboard.texts, QStringList{saved.generatedPrompt.toString()});
    }

    // The expand button opens the row with its spring: the row grows frame by frame to its open
    // height while the expanded part fades in, and shrinks back the same way when closed. Once
    // still, nothing moves, the part is drawn directly, and a closed row holds none of its parts.
    void expandingMovesWithTheRowsSpring()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        PromptHistoryListRow* r = row(item());
        column->addWidget(r);
        column->addStretch(1);
        window.resize(560, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int closed = r->height();
        QWidget* part = nullptr;

        SteppedTime time;
        // Each frame's heights, as the layout places the row for it.
        const auto frames = [&] {
            QList<int> heights;
            QList<qreal> opacities;
            do {
                time.advanceBy(16);
                for (int level = 0; level < 12; ++level)
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                heights.append(r->height());
                auto* fade =
                    qobject_cast<QGraphicsOpacityEffect*>(part ? part->graphicsEffect() : nullptr);
                opacities.append(fade ? fade->opacity() : 1.0);
            } while (AnimationActivity::shared().isAnyRunning() && heights.size() < 100);
            for (int level = 0; level < 12; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return std::pair{heights, opacities};
        };

        QTest::mouseClick(r->expandButton(), Qt::LeftButton);
        QVERIFY(r->copyButton() && r->promptView());
        part = r->copyButton()->parentWidget();
        const auto [opening, fadingIn] = frames();
        const int open = r->height();
        QVERIFY2(open > closed + 40, qPrintable(QStringLiteral("%1 -> %2").arg(closed).arg(open)));
        QVERIFY2(opening.size() >= 10, qPrintable(QString::number(opening.size())));
        const int between = int(std::count_if(opening.cbegin(), opening.cend(), [&](int h) {
            return h > closed + 5 && h < open - 5;
        }));
        QVERIFY2(between >= 3, qPrintable(QStringLiteral("%1 frames between").arg(between)));
        QVERIFY(fadingIn.constFirst() < 0.9);
        QVERIFY(!part->graphicsEffect());
        QVERIFY(r->copyButton()->isVisible());

        QTest::mouseClick(r->expandButton(), Qt::LeftButton);
        QVERIFY(!r->copyButton() && !r->promptView());
        const auto [closing, fadingOut] = frames();
        QCOMPARE(r->height(), closed);
        QVERIFY(std::count_if(closing.cbegin(), closing.cend(),
                              [&](int h) { return h > closed + 5 && h < open - 5; }) >= 3);
        QVERIFY(!part->graphicsEffect() && part->isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(part->findChildren<QWidget*>().isEmpty());

        // A text cursor blinks wherever focus is: not the motion's work.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        IdleProbe probe;
        QVERIFY(probe.settle());
        QCOMPARE(probe.workDuring(300), QStringList());
    }

    // Only references recorded without a title and with UUID text are looked up, once per item
    // for as long as its state lives; their titles reach the chips.
    void titlesLookedUpOnce()
    {
        const QUuid known = QUuid::createUuid();
        const QUuid missing = QUuid::createUuid();
        f->backend.script("GET", DashboardFixture::documents,
                          DashboardFixture::reply(200, QJsonArray{DashboardFixture::documentRow(
                                                           missing, "Brand guide", "document")}));
        const PromptHistoryItem i = item({
            {known.toString(QUuid::WithoutBraces), QStringLiteral("Titled"), std::nullopt,
             std::nullopt},
            {missing.toString(QUuid::WithoutBraces), QString(), std::nullopt, 2},
            {QStringLiteral("not-a-uuid"), QString(), std::nullopt, std::nullopt},
        });
        auto state = std::make_shared<HistoryRowState>();
        std::unique_ptr<PromptHistoryListRow> r(row(i, state));
        QTRY_COMPARE(state->resolvedTitles.value(missing.toString(QUuid::WithoutBraces)),
                     QStringLiteral("Brand guide"));
        const auto requests = f->backend.requestsTo("GET", DashboardFixture::documents);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].queryValue("id").toLower(),
                 "in.(" + missing.toString(QUuid::WithoutBraces) + ")");
        QCOMPARE(r->compactChips()->chips()[1]->title(), QStringLiteral("Brand guide"));

        // Built again with its state: no second request.
        r.reset(row(i, state));
        QTest::qWait(50);
        QCOMPARE(f->backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
        QVERIFY(PromptHistoryListRow::idsToResolve(
                    {{QStringLiteral("nope"), QString(), std::nullopt, std::nullopt}})
                    .isEmpty());
    }

    // The list rebuilds its rows while the lookup runs on a slow backend: the row showing the
    // item when the titles come learns them, though another row asked.
    void rowBuiltDuringTheLookupLearnsTheTitles()
    {
        const QUuid id = QUuid::createUuid();
        f->backend.script(
            "GET", DashboardFixture::documents,
            DashboardFixture::reply(
                200, QJsonArray{DashboardFixture::documentRow(id, "Brand guide", "document")},
                true));
        const PromptHistoryItem i =
            item({{id.toString(QUuid::WithoutBraces), QString(), std::nullopt, std::nullopt}});
        auto state = std::make_shared<HistoryRowState>();
        std::unique_ptr<PromptHistoryListRow> asking(row(i, state));
        QTRY_COMPARE(f->backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
        asking.reset();
        std::unique_ptr<PromptHistoryListRow> rebuilt(row(i, state));
        rebuilt->toggleExpanded();
        const QString fallback = id.toString(QUuid::WithoutBraces).left(6);
        QCOMPARE(rebuilt->compactChips()->chips()[0]->title(), fallback);

        f->backend.releaseHeld();
        QTRY_COMPARE(rebuilt->compactChips()->chips()[0]->title(), QStringLiteral("Brand guide"));
        QCOMPARE(rebuilt->documentsSection()->chips()[0]->title(), QStringLiteral("Brand guide"));
        QCOMPARE(f->backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
    }

    void failedLookupKeepsTheFallbacks()
    {
        f->backend.script("GET", DashboardFixture::documents, DashboardFixture::reply(500));
        const QUuid id = QUuid::createUuid();
        auto state = std::make_shared<HistoryRowState>();
        std::unique_ptr<PromptHistoryListRow> r(
            row(item({{id.toString(QUuid::WithoutBraces), QString(), std::nullopt, std::nullopt}}),
                state));
        QVERIFY(f->backend.waitForRequests(1));
        QTest::qWait(50);
        QVERIFY(state->didResolve && state->resolvedTitles.isEmpty());
        QCOMPARE(r->compactChips()->chips()[0]->title(), id.toString(QUuid::WithoutBraces).left(6));
    }
};

QTEST_MAIN(PromptHistoryListRowTest)
#include "PromptHistoryListRowTest.moc"
