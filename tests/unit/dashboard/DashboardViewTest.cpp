#include "DashboardFixture.h"

#include "dashboard/ChartDetailSheet.h"
#include "dashboard/DashboardView.h"
#include "dashboard/SaveTemplateSheet.h"
#include "dashboard/ZeredStatCard.h"
#include "design/Motion.h"
#include "design/PacedAnimation.h"
#include "design/PillButton.h"
#include "design/RelativeTimes.h"
#include "platform/Workers.h"
#include "support/RecordPrinters.h"
#include "vault/FailureNote.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

using namespace zered;

namespace {
PromptHistoryItem item(const QString& intent)
{
    PromptHistoryItem i;
    i.id = QUuid::createUuid();
    i.originalIntent = intent;
    i.generatedPrompt = QStringLiteral("Write the weekly report.");
    i.timestamp = QDateTime::currentDateTime().addSecs(-600);
    return i;
}
// count entries, one every `spacingHours` hours back from a fixed instant, the i-th prompt of
// 1 + (i * wordsStep) % 23 words ("Écris" among them, and a run of spaces now and then).
QList<PromptHistoryItem> history(int count, int spacingHours, int wordsStep)
{
    const QDateTime newest(QDate(2026, 3, 29), QTime(12, 0), QTimeZone::systemTimeZone());
    QList<PromptHistoryItem> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        PromptHistoryItem entry = item(QStringLiteral("intent %1").arg(i));
        QStringList words;
        for (int w = 0; w < 1 + (i * wordsStep) % 23; ++w)
            words << (w % 5 == 0 ? QStringLiteral("Écris") : QStringLiteral("mot"));
        entry.generatedPrompt =
            words.join(i % 7 == 0 ? QStringLiteral("   ") : QStringLiteral(" "));
        entry.timestamp = newest.addSecs(-qint64(i) * spacingHours * 3600);
        out.append(entry);
    }
    return out;
}

// A series without its ids, which are new at every computation.
QList<std::pair<QDateTime, qint64>> bars(const QList<ZeredDayCount>& series)
{
    QList<std::pair<QDateTime, qint64>> out;
    for (const ZeredDayCount& day : series)
        out.append({day.date, day.count});
    return out;
}
} // namespace

class DashboardViewTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DashboardFixture> f;
    std::unique_ptr<DashboardView> view;
    QList<std::optional<QUuid>> pendingAtTabRequest;

    void makeView()
    {
        view = std::make_unique<DashboardView>(
            f->model, [this] { pendingAtTabRequest.append(f->model.pendingVaultDocId()); },
            f->promptHistory, f->language.strings, DashboardServices{&f->vault, &f->clipboard});
        view->resize(1000, 800);
        view->show();
    }

    void signIn()
    {
        f->backend.script("GET", DashboardFixture::documents,
                          DashboardFixture::reply(200, QJsonArray{}));
        f->model.setUserId(DashboardFixture::user);
        QTRY_COMPARE(f->backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<DashboardFixture>();
        pendingAtTabRequest.clear();
    }
    void cleanup()
    {
        view.reset();
        f.reset();
    }

    void emptyHistory()
    {
        makeView();
        QStringList values;
        for (ZeredStatCard* card : view->statCards())
            values.append(card->value());
        QCOMPARE(values, (QStringList{"0", "0", "0 min"}));
        QVERIFY(view->countPill()->isHidden());
        QVERIFY(view->emptyState());
        QTest::mouseClick(view->statCards()[2], Qt::LeftButton);
        QCOMPARE(view->activeSheet(), std::optional(DashboardView::DashboardSheet::timeSaved));
        QVERIFY(static_cast<ChartDetailSheet*>(view->sheet())->emptyBox());
    }

    void figuresFollowTheHistoryAndTheLanguage()
    {
        f->promptHistory.setHistory({item(QStringLiteral("one"))});
        makeView();
        QCOMPARE(view->countPill()->text(), QStringLiteral("1 entry"));
        QCOMPARE(view->statCards()[1]->value(), QStringLiteral("4"));
        f->language.strings.setLanguage(QStringLiteral("fr"));
        QCOMPARE(view->countPill()->text(), QStringLiteral("1 entrée"));
        QCOMPARE(view->statCards()[2]->label(), QStringLiteral("Temps gagné"));
        f->promptHistory.setHistory({item("a"), item("b"), item("c")});
        QCOMPARE(view->statCards()[0]->value(), QStringLiteral("3"));
        QCOMPARE(view->statCards()[2]->value(), QStringLiteral("9 min"));
        QCOMPARE(view->rows().size(), 3);
    }

    // The cards and charts show what the store and one pass over the history give, whether the
    // figures are computed at once (a short history) or on a worker (a long one).
    void figuresOfShortAndLongHistories_data()
    {
        QTest::addColumn<QList<PromptHistoryItem>>("entries");
        QTest::newRow("one") << history(1, 1, 1);
        QTest::newRow("a few, several a day") << history(9, 5, 4);
        QTest::newRow("across the spring change") << history(200, 3, 7);
        QTest::newRow("long, on a worker")
            << history(int(DashboardView::offThreadFigures) + 700, 2, 5);
    }
    void figuresOfShortAndLongHistories()
    {
        QFETCH(QList<PromptHistoryItem>, entries);
        f->promptHistory.setHistory(entries);
        makeView();
        QTRY_VERIFY(view->statCards()[1]->value() != QStringLiteral("—"));
        const auto series = DashboardStatistics::dailySeries(entries);
        QCOMPARE(view->statCards()[0]->value(), QString::number(entries.size()));
        QCOMPARE(view->statCards()[1]->value(), QString::number(f->promptHistory.totalWords()));
        QCOMPARE(view->statCards()[2]->value(),
                 DashboardStatistics::timeSavedDisplay(3 * entries.size()));
        QCOMPARE(bars(view->promptsByDay()), bars(series.prompts));
        QCOMPARE(bars(view->wordsByDay()), bars(series.words));
        QCOMPARE(bars(view->timeSavedByDay()), bars(series.minutes));
        view->presentSheet(DashboardView::DashboardSheet::words);
        QVERIFY(static_cast<ChartDetailSheet*>(view->sheet())
                    ->texts()
                    .contains(QString::number(f->promptHistory.totalWords())));
    }

    // A long history shows its first rows and builds the next ones as they come near: showing the
    // page (its scroll area sized before its rows are laid out) builds no more than the first
    // batch, which reaches well below the fold, and scrolling down builds more. The rows come a
    // few in a turn, none of which holds a frame.
    void rowsAreBuiltAsTheyComeNear()
    {
        f->promptHistory.setHistory(history(200, 1, 3));
        makeView();
        QVERIFY(!view->rows().isEmpty());
        QVERIFY(view->rows().size() < 10);
        qsizetype built = view->rows().size();
        while (built < 20) {
            QCoreApplication::sendPostedEvents();
            QVERIFY(view->rows().size() > built);
            QVERIFY(view->rows().size() - built < 10);
            built = view->rows().size();
        }
        QCOMPARE(view->rows().size(), 20);
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->rows().last()->mapTo(view.get(), QPoint()).y() > view->height());
        QCOMPARE(view->rows().size(), 20);
        auto* scroll = view->findChild<QScrollArea*>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_VERIFY(view->rows().size() > 20);
    }

    // While anything moves (the page fading in), the rows in sight are built and the rest wait
    // until all is at rest: they would fill the fade's first frames for nothing seen.
    void rowsPastSightWaitWhileAnythingMoves()
    {
        f->promptHistory.setHistory(history(200, 1, 3));
        // Slow enough to be still moving however loaded the machine.
        SpringAnimation moving(Spring{30, 1});
        moving.setStartValue(0.0);
        moving.setEndValue(1.0);
        moving.start();
        makeView();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const auto pastSight = [this] {
            return view->rows()
                       .last()
                       ->mapTo(view.get(), QPoint(0, view->rows().last()->height()))
                       .y() >= view->height();
        };
        QTRY_VERIFY(pastSight());
        const qsizetype inSight = view->rows().size();
        QVERIFY(inSight < 20);
        QTest::qWait(50);
        QVERIFY(moving.state() == QAbstractAnimation::Running);
        QCOMPARE(view->rows().size(), inSight);
        moving.stop();
        QTRY_COMPARE(view->rows().size(), 20);
    }

    // A list rebuilt while scrolled down (an entry added) gets its rows back at once: it stays
    // where it was rather than being cut short under the reader for a few turns.
    void aRebuiltListKeepsItsPlace()
    {
        auto entries = history(200, 1, 3);
        f->promptHistory.setHistory(entries);
        makeView();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(view->rows().size() >= 20);
        bar->setValue(bar->maximum());
        QTRY_VERIFY(view->rows().size() > 30);
        QTRY_VERIFY(bar->value() > 0);
        const int place = bar->value();
        const qsizetype built = view->rows().size();
        QSignalSpy moved(bar, &QScrollBar::valueChanged);
        entries.prepend(item(QStringLiteral("new one")));
        f->promptHistory.setHistory(entries);
        QCOMPARE(view->rows().size(), built);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(bar->value(), place);
        QVERIFY(moved.isEmpty());
    }

    // A long history replaced while its figures are counted: the cards never show the old
    // history's words, and end with the new one's.
    void figuresOfAReplacedHistoryAreDropped()
    {
        const auto first = history(int(DashboardView::offThreadFigures) + 50, 1, 3);
        const auto second = history(int(DashboardView::offThreadFigures) + 900, 1, 11);
        PromptHistoryStore counter(f->client);
        counter.setHistory(first);
        const QString firstWords = QString::number(counter.totalWords());
        counter.setHistory(second);
        const QString secondWords = QString::number(counter.totalWords());
        QVERIFY(firstWords != secondWords);

        f->promptHistory.setHistory(first);
        makeView();
        QStringList shown;
        connect(view.get(), &DashboardView::figuresChanged, this,
                [&] { shown << view->statCards()[1]->value(); });
        f->promptHistory.setHistory(second);
        QTRY_COMPARE(shown.value(shown.size() - 1), secondWords);
        // Every worker is done and its result delivered.
        Workers::pool()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY2(!shown.contains(firstWords), qPrintable(shown.join(QLatin1Char(','))));
        QCOMPARE(view->statCards()[1]->value(), secondWords);
    }

    // The name starts as the first 60 characters of the intent, an emoji counting as one; a
    // cancel keeps what was typed; a save stores the template and marks the row once (one
    // update of the row, one rebuild of the list).
    // The history's read ends early (the server ignores the paging filter): the entries read
    // show, and a note over them says the rest is missing, with the server's count; a read of
    // the whole history takes it away.
    void aShortHistoryReadIsTold()
    {
        f->backend.setPagesLists(true);
        f->backend.setRowCap(3);
        f->backend.setIgnoresFilters(true);
        QJsonArray rows;
        for (const PromptHistoryItem& entry : history(10, 5, 3))
            rows.append(PromptHistoryStore::insertRow(entry, DashboardFixture::user));
        f->backend.script("GET", DashboardFixture::history, DashboardFixture::reply(200, rows));
        makeView();
        QVERIFY(view->readNote()->isHidden());
        testsupport::awaitTask(f->promptHistory.load(DashboardFixture::user));
        QCOMPARE(f->promptHistory.history().size(), 3);
        QVERIFY(view->readNote()->isVisible());
        QCOMPARE(view->readNote()->heading(), QStringLiteral("The list is incomplete"));
        QCOMPARE(view->readNote()->reason(),
                 QStringLiteral("Only 3 of your 10 prompts could be read (the server kept sending "
                                "the same ones again). The figures count only the prompts "
                                "read."));
        QTRY_COMPARE(view->rows().size(), 3);
        const auto top = [this](QWidget* w) { return w->mapTo(view.get(), QPoint()).y(); };
        QVERIFY(top(view->readNote()) < top(view->rows()[0]));
        f->language.strings.setLanguage(QStringLiteral("fr"));
        QCOMPARE(view->readNote()->heading(), QStringLiteral("La liste est incomplète"));

        f->backend.setIgnoresFilters(false);
        testsupport::awaitTask(f->promptHistory.load(DashboardFixture::user));
        QCOMPARE(f->promptHistory.history().size(), 10);
        QVERIFY(view->readNote()->isHidden());
    }

    void saveAsTemplate()
    {
        const QString intent =
            QString(59, QLatin1Char('a')) + QStringLiteral("👩‍💻 and more after");
        const PromptHistoryItem i = item(intent);
        f->promptHistory.setHistory({i});
        signIn();
        f->backend.script("POST", DashboardFixture::documents, DashboardFixture::reply(201));
        f->backend.script("PATCH", DashboardFixture::history, DashboardFixture::reply(204));
        makeView();

        view->beginSaveTemplate(i);
        QCOMPARE(view->templateTitle(),
                 QString(59, QLatin1Char('a')) + QStringLiteral("👩‍💻"));
        auto* sheet = static_cast<SaveTemplateSheet*>(view->sheet());
        // The name is wider than its field: the field shows its start.
        QLineEdit* name = sheet->nameField();
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) > name->width());
        name->grab(); // where a field scrolls to is settled as it paints
        QCOMPARE(
            name->cursorPositionAt(QPoint(name->contentsRect().left() + 1, name->height() / 2)), 0);
        sheet->nameField()->setText(QStringLiteral("Weekly"));
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QCOMPARE(view->activeSheet(), std::optional(DashboardView::DashboardSheet::saveTemplate));
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QVERIFY(!view->activeSheet());
        QCOMPARE(view->templateTitle(), QStringLiteral("Weekly"));
        QVERIFY(view->selectedItem());
        QVERIFY(f->backend.requestsTo("POST", DashboardFixture::documents).isEmpty());

        view->presentSheet(DashboardView::DashboardSheet::saveTemplate);
        QSignalSpy listChanges(&f->promptHistory, &PromptHistoryStore::historyChanged);
        QTest::mouseClick(static_cast<SaveTemplateSheet*>(view->sheet())->saveButton(),
                          Qt::LeftButton);
        QVERIFY(!view->activeSheet());
        QTRY_VERIFY(f->promptHistory.history().first().isSavedAsTemplate);
        const auto inserts = f->backend.requestsTo("POST", DashboardFixture::documents);
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts[0].json().toObject().value("title").toString(), QStringLiteral("Weekly"));
        QTRY_VERIFY(view->rows().first()->templateBadge());
        // The save has run to its end once the toast is up.
        QTRY_VERIFY(f->model.showVaultSuccessToast());
        QTRY_VERIFY(!f->backend.requestsTo("PATCH", DashboardFixture::history).isEmpty());
        QTest::qWait(100);
        QCOMPARE(f->backend.requestsTo("PATCH", DashboardFixture::history).size(), 1);
        QCOMPARE(listChanges.size(), 1);
    }

    // "Save as template" pressed from the keyboard on the second of three rows, then Save in
    // the sheet: once the row is marked (and no longer offers to save it), the keyboard is still
    // on that row, not at the top of the window nor on another row's button.
    void savedFromTheKeyboardTheKeyboardStaysOnTheRow()
    {
        const QList<PromptHistoryItem> items{item(QStringLiteral("first")),
                                             item(QStringLiteral("second")),
                                             item(QStringLiteral("third"))};
        f->promptHistory.setHistory(items);
        signIn();
        f->backend.script("POST", DashboardFixture::documents, DashboardFixture::reply(201));
        f->backend.script("PATCH", DashboardFixture::history, DashboardFixture::reply(204));
        makeView();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_COMPARE(view->rows().size(), 3);
        for (PromptHistoryListRow* row : view->rows())
            row->toggleExpanded();
        PromptHistoryListRow* second = view->rows()[1];
        QTRY_VERIFY(second->saveTemplateButton() && second->saveTemplateButton()->isVisible());
        second->saveTemplateButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(view->activeSheet());
        auto* sheet = static_cast<SaveTemplateSheet*>(view->sheet());
        sheet->saveButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!view->activeSheet());
        QTRY_VERIFY(f->promptHistory.history()[1].isSavedAsTemplate);
        QTRY_VERIFY(view->rows().size() == 3 && view->rows()[1]->templateBadge());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY2(view->rows()[1]->isAncestorOf(focus), qPrintable(focus->objectName()));
    }

    void failedSaveLeavesTheRowUnmarked()
    {
        const PromptHistoryItem i = item(QStringLiteral("report"));
        f->promptHistory.setHistory({i});
        signIn();
        f->backend.script("POST", DashboardFixture::documents,
                          DashboardFixture::reply(500, QJsonObject{{"message", "down"}}));
        makeView();
        view->beginSaveTemplate(i);
        QTest::mouseClick(static_cast<SaveTemplateSheet*>(view->sheet())->saveButton(),
                          Qt::LeftButton);
        QVERIFY(f->backend.waitForRequests(2));
        QTest::qWait(100);
        QVERIFY(!f->promptHistory.history().first().isSavedAsTemplate);
        QVERIFY(f->backend.requestsTo("PATCH", DashboardFixture::history).isEmpty());
        QVERIFY(!view->rows().first()->templateBadge());
    }

    void chipHandsTheDocumentToTheVaultTab()
    {
        const QUuid id = QUuid::createUuid();
        PromptHistoryItem i = item(QStringLiteral("with a document"));
        i.documentsUsed = {{id.toString(QUuid::WithoutBraces), QStringLiteral("Deck"), std::nullopt,
                            std::nullopt}};
        f->promptHistory.setHistory({i});
        makeView();
        view->rows().first()->compactChips()->chips().first()->click();
        QCOMPARE(pendingAtTabRequest, (QList<std::optional<QUuid>>{id}));
    }

    // Without a mouse: Tab reaches the three cards and a row's document chip in reading order,
    // Space opens a card's chart and hands a chip's document to the Vault tab.
    void theCardsAndChipsWorkFromTheKeyboard()
    {
        const QUuid id = QUuid::createUuid();
        PromptHistoryItem i = item(QStringLiteral("with a document"));
        i.documentsUsed = {{id.toString(QUuid::WithoutBraces), QStringLiteral("Deck"), std::nullopt,
                            std::nullopt}};
        f->promptHistory.setHistory({i});
        makeView();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setFocus();
        QStringList reached;
        for (int n = 0; n < 5; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->accessibleName();
        }
        // Each card is read with its figure.
        QCOMPARE(reached.first(), QStringLiteral("Prompts generated: 1"));
        QVERIFY2(reached.at(1).startsWith("Words added: ") &&
                     reached.at(2).startsWith("Time saved: "),
                 qPrintable(reached.join(" | ")));
        QCOMPARE(reached.mid(3), (QStringList{"Deck", "Expand: with a document"}));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(pendingAtTabRequest, (QList<std::optional<QUuid>>{id}));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), view->statCards()[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(view->activeSheet(), std::optional(DashboardView::DashboardSheet::words));
    }

    // "Just now" does not stay so while the page is looked at: each time follows the clock at
    // the pace of its unit (a second at a time under a minute), on one timer that runs only
    // while a time shows; hidden, nothing runs, and shown again the times are caught up at once.
    void historyTimesFollowTheClockWhileShown()
    {
        QDateTime now(QDate(2026, 3, 29), QTime(12, 0));
        RelativeTimes times([&now] { return now; });
        PromptHistoryItem i = item(QStringLiteral("just made"));
        i.timestamp = now;
        f->promptHistory.setHistory({i});
        DashboardServices services{&f->vault, &f->clipboard};
        services.times = &times;
        view = std::make_unique<DashboardView>(
            f->model, [] {}, f->promptHistory, f->language.strings, services);
        QCoreApplication::processEvents();
        QVERIFY(!times.isTicking());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QLabel* time = view->rows().first()->timeLabel();
        QCOMPARE(time->text(), QStringLiteral("0 sec. ago"));
        QTRY_VERIFY(times.isTicking());

        // Within a second or so of the clock, not at the next whole minute.
        now = now.addSecs(27);
        QTRY_COMPARE_WITH_TIMEOUT(time->text(), QStringLiteral("27 sec. ago"), 2500);
        now = now.addSecs(93);
        QTRY_COMPARE_WITH_TIMEOUT(time->text(), QStringLiteral("2 min. ago"), 2500);

        view->hide();
        QTRY_VERIFY(!times.isTicking());
        now = now.addSecs(3600);
        QTest::qWait(100);
        QCOMPARE(time->text(), QStringLiteral("2 min. ago"));
        view->show();
        QCOMPARE(time->text(), QStringLiteral("1 hr. ago"));
        QTRY_VERIFY(times.isTicking());

        f->promptHistory.setHistory({});
        QVERIFY(view->rows().isEmpty());
        QTRY_VERIFY(!times.isTicking());
    }

    // The history's mark of a saved template that the table refused is told above the history,
    // naming the entry, and the entry shows unmarked again.
    void aRefusedMarkIsToldAboveTheHistory()
    {
        f->backend.script("POST", DashboardFixture::history, DashboardFixture::reply(201));
        f->backend.script("PATCH", DashboardFixture::history,
                          DashboardFixture::reply(503, QJsonObject{{"message", "down"}}));
        makeView();
        signIn();
        f->promptHistory.setCurrentUserId(DashboardFixture::user);
        f->promptHistory.add(QStringLiteral("Weekly status mail"), QStringLiteral("p"),
                             std::nullopt, {});
        QTRY_COMPARE(f->promptHistory.unsavedCount(), 0);
        QVERIFY(view->saveNote()->isHidden());
        f->promptHistory.markAsTemplate(f->promptHistory.history().first().id);
        QTRY_VERIFY(view->saveNote()->isVisible());
        QVERIFY(view->saveNote()->heading().contains(QStringLiteral("“Weekly status mail”")));
        QVERIFY(view->saveNote()->heading().contains(QStringLiteral("was not marked")));
        QVERIFY(!f->promptHistory.history().first().isSavedAsTemplate);
    }
};

QTEST_MAIN(DashboardViewTest)
#include "DashboardViewTest.moc"
