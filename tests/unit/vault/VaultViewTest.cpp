// The Vault tab as the user drives it, on the recording backend: what the content area shows,
#include "../../support/UserActions.h"
// searching and filtering, the open document, pending documents from other tabs, folders.
#include "VaultTabFixture.h"

#include "../../support/DocumentPanelEdits.h"
#include "../../support/IdleProbe.h"
#include "../../support/SteppedTime.h"
#include "../../support/VaultSeed.h"

#include "conversation/InteractiveResponseView.h"
#include "conversation/RichMessageView.h"
#include "conversation/ToggleElementView.h"
#include "conversation/VaultAnswerWriter.h"
#include "design/ActivityIndicator.h"
#include "design/AnimationActivity.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/LeavingPicture.h"
#include "design/Motion.h"
#include "design/PacedAnimation.h"
#include "design/PillButton.h"
#include "design/Transition.h"
#include "platform/Log.h"
#include "support/RecordPrinters.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/FailureNote.h"
#include "vault/FolderFilterPill.h"
#include "vault/NewFolderView.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultEmptyState.h"
#include "vault/VaultGridView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;
using Content = VaultView::Content;

namespace {

const QUuid work = QUuid::fromString(QStringLiteral("44444444-4444-4444-8444-444444444444"));
const QUuid home = QUuid::fromString(QStringLiteral("55555555-5555-4555-8555-555555555555"));

QStringList folderNames(const QList<VaultFolder>& folders)
{
    QStringList out;
    for (const VaultFolder& f : folders)
        out.append(f.name);
    return out;
}

QStringList titles(const QList<VaultDocument>& documents)
{
    QStringList out;
    for (const VaultDocument& d : documents)
        out.append(d.title);
    return out;
}

// Steps run one after another from the event loop, each once its condition holds: also inside
// a menu's own loop, so that a test can change the list under an open menu and then answer it.
class Steps : public QObject
{
public:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Steps(QList<Step> steps)
        : steps_(std::move(steps))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            while (!steps_.isEmpty() && steps_.constFirst().ready())
                steps_.takeFirst().act();
            if (steps_.isEmpty())
                timer_.stop();
        });
        timer_.start(5);
    }
    bool done() const { return steps_.isEmpty(); }

private:
    QTimer timer_;
    QList<Step> steps_;
};

QMenu* shownMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Picks the menu's only item as the pointer does, or closes the menu.
void answer(bool choose)
{
    QMenu* menu = shownMenu();
    if (choose)
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions().constFirst()).center());
    else
        QTest::keyClick(menu, Qt::Key_Escape);
}

void contextMenu(QWidget* widget, QPoint at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

QStringList deletedIds(const RecordingBackend& backend, const QString& path)
{
    QStringList ids;
    for (const RecordingBackend::Request& r : backend.requestsTo("DELETE", path))
        ids.append(r.queryValue("id").toLower());
    return ids;
}

// Sees every event of the application while it lives.
class EventWatch : public QObject
{
public:
    explicit EventWatch(std::function<void(QObject*, QEvent*)> seen)
        : seen_(std::move(seen))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        seen_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> seen_;
};

QString eqId(const QUuid& id)
{
    return QStringLiteral("eq.") + lowerId(id);
}

} // namespace

Q_DECLARE_METATYPE(VaultView::Content)

class VaultViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VaultTabFixture> f;
    std::unique_ptr<VaultView> view;
    QList<VaultDocument> docs;

    // The tab shown with these documents and the two folders, once its start-up has run.
    void open(const QList<VaultDocument>& documents, int status = 200)
    {
        docs = documents;
        f->backend->script("GET", documentsPath, status,
                           status == 200 ? QJsonValue(documentRows(documents))
                                         : QJsonValue(QJsonObject{{"message", "offline"}}));
        f->backend->script("GET", foldersPath, 200,
                           QJsonArray{folderRow(work, "Work"), folderRow(home, "Home")});
        view = std::make_unique<VaultView>(
            vaultUser, *f->chat, VaultViewServices{f->vault, f->strings, f->previewLoader});
        view->resize(900, 800);
        view->show();
        QTRY_COMPARE(f->backend->requestsTo("GET", foldersPath).size(), 1);
        QTRY_COMPARE(view->folders().size(), 2);
    }

    // A write, so that the next list read asks the backend.
    void invalidateCache()
    {
        f->backend->script("PATCH", documentsPath, jsonReply(204));
        awaitTask(f->vault->renameDocument(QUuid::createUuid(), "x"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
    }
    void init()
    {
        f = std::make_unique<VaultTabFixture>();
        QVERIFY(f->start());
    }
    void cleanup()
    {
        view.reset();
        f.reset();
    }

    // The first tab shown in the process queues the fonts of the document panel's first frame, to
    // be loaded a turn of the event loop at a time, so that opening a document does not; a tab
    // shown again queues nothing more.
    void showingTheTabReadiesTheDocumentPanelsFonts()
    {
        QCOMPARE(Fonts::pendingPreparation(), 0);
        VaultView first(vaultUser, *f->chat,
                        VaultViewServices{f->vault, f->strings, f->previewLoader});
        first.show();
        QCOMPARE(Fonts::pendingPreparation(), VaultDocumentDetailView::firstFrameFonts().size());
        QTRY_COMPARE(Fonts::pendingPreparation(), 0);
        first.hide();
        first.show();
        VaultView second(vaultUser, *f->chat,
                         VaultViewServices{f->vault, f->strings, f->previewLoader});
        second.show();
        QCOMPARE(Fonts::pendingPreparation(), 0);
    }

    // The tab's own fonts are loaded ahead (the dashboard asks), but not while anything moves:
    // each font loaded would cost a frame of the motion.
    void theTabsFontsWaitUntilAllIsAtRest()
    {
        QTRY_COMPARE(Fonts::pendingPreparation(), 0);
        SpringAnimation moving(Spring{0.3, 0.8});
        moving.setStartValue(0.0);
        moving.setEndValue(1.0);
        moving.start();
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        VaultView::readyFirstFrame();
        QCOMPARE(Fonts::pendingPreparation(), 0);
        qsizetype queuedAtRest = -1;
        const QMetaObject::Connection atRest =
            connect(&AnimationActivity::shared(), &AnimationActivity::settled, this,
                    [&queuedAtRest] { queuedAtRest = Fonts::pendingPreparation(); });
        const auto forget = qScopeGuard([atRest] { disconnect(atRest); });
        QTRY_COMPARE(queuedAtRest, VaultView::firstFrameFonts().size());
        QTRY_COMPARE(Fonts::pendingPreparation(), 0);
    }

    void contentChoice_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("items");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<Content>("content");
        QTest::newRow("loading over a filled grid")
            << true << false << true << false << true << Content::Loading;
        QTest::newRow("loading over an error")
            << true << true << false << false << false << Content::Loading;
        QTest::newRow("error without items")
            << false << true << false << false << false << Content::Error;
        QTest::newRow("error with items shows them")
            << false << true << true << false << true << Content::Results;
        QTest::newRow("empty vault")
            << false << false << false << false << false << Content::EmptyVault;
        QTest::newRow("nothing, but searching")
            << false << false << false << true << false << Content::NoResults;
        QTest::newRow("only templates")
            << false << false << true << false << false << Content::NoResults;
        QTest::newRow("results") << false << false << true << true << true << Content::Results;
    }
    void contentChoice()
    {
        QFETCH(bool, loading);
        QFETCH(bool, error);
        QFETCH(bool, items);
        QFETCH(bool, search);
        QFETCH(bool, visible);
        QFETCH(Content, content);
        QCOMPARE(VaultView::contentChoice(loading, error, items, search, visible), content);
    }

    void contentFollowsTheModel()
    {
        open({vaultDocument("Recipe", VaultCategory::Template)});
        // Only templates: nothing to show, even without a search.
        QCOMPARE(view->content(), Content::NoResults);
        QVERIFY(view->contentWidget()->findChild<QLabel*>() != nullptr);

        // A reload (another screen saved a document) shows Loading over the list until it ends.
        invalidateCache();
        f->backend->script("GET", documentsPath,
                           jsonReply(200, documentRows({vaultDocument("Fresh")}), true));
        const int before = f->backend->requestsTo("GET", foldersPath).size();
        f->chat->setVaultSaveCount(f->chat->vaultSaveCount() + 1);
        QTRY_COMPARE(view->content(), Content::Loading);
        QTRY_COMPARE(f->backend->requestsTo("GET", documentsPath).size(), 2);
        f->backend->releaseHeld();
        QTRY_COMPARE(view->content(), Content::Results);
        QCOMPARE(titles(view->filteredItems()), QStringList{"Fresh"});
        // Documents only: the folders are not read again.
        QTest::qWait(50);
        QCOMPARE(f->backend->requestsTo("GET", foldersPath).size(), before);

        // A failed reload keeps the grid and shows no message.
        invalidateCache();
        f->backend->script("GET", documentsPath, 500, QJsonObject{{"message", "down"}});
        f->chat->setVaultSaveCount(f->chat->vaultSaveCount() + 1);
        QTRY_VERIFY(view->viewModel().errorMessage().has_value());
        QCOMPARE(view->content(), Content::Results);
    }

    // A document's delete that was not done is told above the grid and the document stays; one
    // whose answer was lost is read back first: gone, it leaves the grid as any delete does.
    void aDocumentDeleteIsToldAboveTheGrid_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("heading"); // empty: deleted
        QTest::newRow("refused") << "refused"
                                 << "“A” was not deleted";
        QTest::newRow("lost, deleted") << "lost, gone" << QString();
        QTest::newRow("lost, still there") << "lost, there"
                                           << "“A” was not deleted";
        QTest::newRow("lost, unreadable") << "lost, unreadable"
                                          << "The delete of “A” was not confirmed";
    }
    void aDocumentDeleteIsToldAboveTheGrid()
    {
        QFETCH(QString, answer);
        QFETCH(QString, heading);
        open({vaultDocument("A"), vaultDocument("B")});
        QTRY_COMPARE(view->content(), Content::Results);
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        if (answer == "refused")
            f->backend->script("DELETE", documentsPath, 503, QJsonObject{{"message", "down"}});
        else
            f->backend->script("DELETE", documentsPath, dropped);
        if (answer == "lost, gone")
            f->backend->script("GET", documentsPath, 200, QJsonArray{});
        else if (answer == "lost, there")
            f->backend->script("GET", documentsPath, 200, documentRows({docs[0]}));
        else
            f->backend->script("GET", documentsPath, dropped);
        awaitTask(view->deleteDocument(docs[0]));
        if (heading.isEmpty()) {
            QCOMPARE(titles(view->viewModel().items()), QStringList{"B"});
            QVERIFY(!view->deleteNote()->isVisibleTo(view.get()));
            return;
        }
        QCOMPARE(titles(view->viewModel().items()), (QStringList{"A", "B"}));
        QVERIFY(view->deleteNote()->isVisibleTo(view.get()));
        QCOMPARE(view->deleteNote()->heading(), heading);
        QVERIFY(view->deleteNote()->reason().startsWith("Failed to delete: "));
    }

    void errorOnlyWithoutItems()
    {
        open({}, 500);
        QTRY_COMPARE(view->content(), Content::Error);
        const QStringList texts = [&] {
            QStringList out;
            for (QLabel* l : view->contentWidget()->findChildren<QLabel*>())
                out.append(l->text());
            return out;
        }();
        QVERIFY(texts.contains("Failed to load Vault"));
        QVERIFY(texts.contains("Failed to load: offline"));
    }

    void emptyVaultOrNoResults()
    {
        open({});
        QCOMPARE(view->content(), Content::EmptyVault);
        view->searchField()->setText(" ");
        QCOMPARE(view->content(), Content::NoResults);
        QVERIFY(view->clearButton()->isVisible());
        QStringList texts;
        for (QLabel* l : view->contentWidget()->findChildren<QLabel*>())
            texts.append(l->text());
        QVERIFY(
            texts.contains(QString::fromUtf8("Nothing matched \" \" — try a different keyword.")));
        view->clearButton()->click();
        QCOMPARE(view->searchField()->text(), QString());
        QCOMPARE(view->content(), Content::EmptyVault);
        QVERIFY(!view->clearButton()->isVisible());
    }

    void searchAndFoldersNarrowTheGrid()
    {
        open({vaultDocument("Alpha plan", VaultCategory::Project, QString("roadmap"), {}, work),
              vaultDocument("Beta", VaultCategory::Note, QString("alpha mention"), {}, home),
              vaultDocument("Gamma", VaultCategory::Note, std::nullopt, {"alpha"}),
              vaultDocument("Alpha template", VaultCategory::Template)});
        QCOMPARE(view->content(), Content::Results);
        QCOMPARE(view->countLabel()->text(), QStringLiteral("3 items"));
        QTest::keyClicks(view->searchField(), "ALPHA");
        QCOMPARE(titles(view->filteredItems()), (QStringList{"Alpha plan", "Beta", "Gamma"}));
        QTest::keyClick(view->searchField(), Qt::Key_Backspace);
        QCOMPARE(view->searchText(), QStringLiteral("ALPH"));

        QList<FolderFilterPill*> pills = view->folderPills();
        QCOMPARE(pills.size(), 3);
        QCOMPARE(pills[1]->text(), QStringLiteral("Work"));
        pills[1]->click();
        QCOMPARE(view->selectedFolderId(), std::optional(work));
        QVERIFY(pills[1]->isSelected() && !pills[0]->isSelected());
        QCOMPARE(titles(view->filteredItems()), QStringList{"Alpha plan"});
        QCOMPARE(view->countLabel()->text(), QStringLiteral("1 item"));
        pills[1]->click();
        QCOMPARE(view->selectedFolderId(), std::optional(work));
        view->folderPills()[0]->click();
        QVERIFY(!view->selectedFolderId());
        QCOMPARE(view->filteredCount(), 3);
    }

    // What a new search text changes eases in and out over 0.2 s: the content area as it was
    // fades out over what takes its place (another grid and count, or another state), and the
    // clear button fades in or out. At the end the new state stands alone and nothing moves.
    void aSearchEasesItsChanges_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Content>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("clearBefore");
        QTest::addColumn<bool>("clearAfter");
        QTest::addColumn<QString>("countText");
        QTest::newRow("first letter") << ""
                                      << "a" << Content::Results << 2 << false << true << "2 items";
        QTest::newRow("one more letter")
            << "a"
            << "al" << Content::Results << 1 << true << true << "1 item";
        QTest::newRow("nothing matches")
            << "al"
            << "alz" << Content::NoResults << 0 << true << true << "0 items";
        QTest::newRow("cleared") << "alz"
                                 << "" << Content::Results << 3 << true << false << "3 items";
    }
    void aSearchEasesItsChanges()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(Content, content);
        QFETCH(int, count);
        QFETCH(bool, clearBefore);
        QFETCH(bool, clearAfter);
        open({vaultDocument("Alpha"), vaultDocument("Mast"), vaultDocument("Echo")});
        view->searchField()->setText(before);
        QCOMPARE(view->clearButton()->isVisible(), clearBefore);
        Motion::setEnabled(true);
        const auto still = qScopeGuard([] { Motion::setEnabled(false); });
        SteppedTime time;

        view->searchField()->setText(typed);
        // The tab's state is the new one at once; only what shows moves.
        QCOMPARE(view->content(), content);
        QCOMPARE(view->filteredCount(), count);
        QPointer<LeavingPicture> leaving = view->findChild<LeavingPicture*>();
        QVERIFY2(leaving, "the content area as it was lies over the new one");
        QCOMPARE(leaving->geometry().top(),
                 view->contentWidget()->parentWidget()->mapTo(view.get(), QPoint()).y());
        const auto clearOpacity = [this] {
            auto* effect =
                qobject_cast<QGraphicsOpacityEffect*>(view->clearButton()->graphicsEffect());
            return effect ? effect->opacity() : (view->clearButton()->isVisible() ? 1.0 : 0.0);
        };
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        QList<qreal> fading;
        QList<qreal> clear;
        while (leaving) {
            fading.append(leaving->opacity());
            clear.append(clearOpacity());
            time.advanceBy(16);
            QVERIFY2(fading.size() < 40, "the fade ends");
        }
        // Eased, slow at both ends, over 0.2 s: 13 frames of 16 ms once the clock has taken the
        // fade on (the first step).
        QVERIFY2(fading.size() >= 12 && fading.size() <= 15,
                 qPrintable(QString::number(fading.size())));
        for (qsizetype i = 2; i < fading.size(); ++i)
            QVERIFY(fading[i] < fading[i - 1]);
        QVERIFY(fading[2] > 0.97 && fading.constLast() < 0.03);
        QVERIFY(fading[fading.size() / 2] > 0.25 && fading[fading.size() / 2] < 0.75);
        if (clearBefore != clearAfter) {
            QVERIFY(clear[clear.size() / 2] > 0.25 && clear[clear.size() / 2] < 0.75);
        } else {
            QCOMPARE(clear, QList<qreal>(clear.size(), clearAfter ? 1.0 : 0.0));
        }

        QVERIFY(!view->clearButton()->graphicsEffect());
        QCOMPARE(view->clearButton()->isVisible(), clearAfter);
        QTEST(view->countLabel()->text(), "countText");
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
        // A text cursor blinks wherever focus is: not the motion's work.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        IdleProbe probe;
        QVERIFY(probe.settle());
        QCOMPARE(probe.workDuring(300), QStringList());
    }

    // A letter typed while the last one's fade runs starts from what shows: the picture it fades
    // out is the one on screen, the fade under way in it.
    void aSearchTypedDuringAFadeStartsFromWhatShows()
    {
        open({vaultDocument("Alpha"), vaultDocument("Mast"), vaultDocument("Echo")});
        Motion::setEnabled(true);
        const auto still = qScopeGuard([] { Motion::setEnabled(false); });
        SteppedTime time;
        view->searchField()->setText("a");
        time.advanceBy(16);
        time.advanceBy(16);
        time.advanceBy(16);
        QPointer<LeavingPicture> first = view->findChild<LeavingPicture*>();
        QVERIFY(first && first->opacity() < 1.0);
        view->searchField()->setText("al");
        QVERIFY(!first);
        QCOMPARE(view->findChildren<LeavingPicture*>().size(), 1);
        QCOMPARE(view->findChild<LeavingPicture*>()->opacity(), 1.0);
        for (int frame = 0; frame < 20; ++frame)
            time.advanceBy(16);
        QVERIFY(!view->findChild<LeavingPicture*>());
        QCOMPARE(view->filteredCount(), 1);
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
    }

    // The grid does not scroll itself: the wheel over the cards scrolls the page.
    void wheelOverTheGridScrollsThePage()
    {
        QList<VaultDocument> many;
        for (int i = 0; i < 40; ++i)
            many.append(vaultDocument(QStringLiteral("Doc %1").arg(i)));
        open(many);
        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 1000);
        QCOMPARE(bar->value(), 0);
        const QPoint at = view->grid()->viewport()->rect().topLeft() + QPoint(100, 50);
        const QPoint inWindow = view->grid()->viewport()->mapTo(view->window(), at);
        QWheelEvent wheel(inWindow, view->grid()->viewport()->mapToGlobal(at), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the window system delivers it: only such a wheel event goes on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        static_cast<QObject*>(view->window()->windowHandle())->event(&wheel);
        QVERIFY(bar->value() > 0);
        // Cards that came near the screen are measured.
        QTRY_VERIFY(view->grid()->isMeasured(many[6].id));
    }

    void cardsAreFoundByTitleAndOpenThePanel()
    {
        open({vaultDocument("First"), vaultDocument("Second")});
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view->grid());
        QVERIFY(grid);
        QCOMPARE(grid->childCount(), 2);
        QAccessibleInterface* second = grid->child(1);
        QCOMPARE(second->text(QAccessible::Name), QStringLiteral("Second"));
        QCOMPARE(second->role(), QAccessible::Button);
        QVERIFY(second->rect().width() > 100 && second->rect().height() >= 140);
        second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(view->selectedDocument()->title, QStringLiteral("Second"));
        // A real click on the first card.
        const QRect first = view->grid()->visualRect(view->grid()->gridModel()->index(0));
        QTest::mouseClick(view->grid()->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(view->selectedDocument()->title, QStringLiteral("First"));
        QVERIFY(view->grid()->isMeasured(docs[0].id));
        view->closeDocument();
        QVERIFY(!view->selectedDocument());
    }

    // A double click on a card opens its document once: the second click neither lands on the
    // panel's backdrop nor reaches the panel while it rises; once it is in place, a click on
    // the backdrop closes it.
    void doubleClickOnACardOpensIt_data()
    {
        QTest::addColumn<bool>("rising");
        QTest::newRow("panel at once") << false;
        QTest::newRow("panel rising") << true;
    }
    void doubleClickOnACardOpensIt()
    {
        QFETCH(bool, rising);
        open({vaultDocument("A"), vaultDocument("B")});
        Motion::setEnabled(rising);
        const auto still = qScopeGuard([] { Motion::setEnabled(false); });
        QWindow* window = view->window()->windowHandle();
        // Near the card's leading edge: outside the panel's card, on its backdrop.
        const QRect card = view->grid()->visualRect(view->grid()->gridModel()->index(0));
        const QPoint at = view->grid()->viewport()->mapTo(
            view->window(), QPoint(card.left() + 8, card.center().y()));
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        QVERIFY(view->selectedDocument().has_value());
        QCOMPARE(view->selectedDocument()->title, QStringLiteral("A"));
        VaultDocumentDetailView* panel = view->detailPanel();
        QVERIFY(panel);
        QCOMPARE(Transition::isRunning(panel), rising);
        if (rising) {
            // A click while it rises is not taken either.
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
            QVERIFY(view->selectedDocument().has_value());
            QTRY_VERIFY(!Transition::isRunning(panel));
        }
        QVERIFY(view->selectedDocument().has_value());
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QVERIFY(!view->selectedDocument());
    }

    // From the keyboard: the ring goes around the current card, not the whole grid, and
    // follows it; Return and Space open it as a click does.
    void aCardOpensFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void aCardOpensFromTheKeyboard()
    {
        QFETCH(int, key);
        open({vaultDocument("A"), vaultDocument("B")});
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        VaultGridView* grid = view->grid();
        QTRY_COMPARE(grid->model()->rowCount(), 2);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        grid->setFocus(Qt::TabFocusReason);
        // The ring comes once the keyboard moves focus: Tab away and back.
        QTest::keyClick(grid, Qt::Key_Tab);
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTRY_COMPARE(ControlFeedback::focusRingTarget(), static_cast<QWidget*>(grid));
        const auto onWindow = [this](QWidget* w, const QRect& r) {
            return QRect(w->mapTo(view.get(), r.topLeft()), r.size());
        };
        QWidget* ring = ControlFeedback::focusRingView();
        const QRect card = onWindow(grid->viewport(), grid->visualRect(grid->model()->index(1, 0)));
        QTRY_VERIFY(onWindow(ring, ring->rect()).contains(card));
        QVERIFY(!onWindow(ring, ring->rect()).contains(onWindow(grid, grid->rect())));

        QTest::keyClick(grid, Qt::Key(key));
        QTRY_VERIFY(view->selectedDocument().has_value());
        QCOMPARE(view->selectedDocument()->title, QStringLiteral("B"));
    }

    // The open document shows in the panel, in front of the whole tab; its reports reach the
    // list and the panel follows the changed document.
    void thePanelShowsTheOpenDocumentAndReportsToTheTab()
    {
        const VaultDocument a = vaultDocument("A");
        open({a, vaultDocument("B")});
        QVERIFY(!view->detailPanel());
        const QRect first = view->grid()->visualRect(view->grid()->gridModel()->index(0));
        QTest::mouseClick(view->grid()->viewport(), Qt::LeftButton, {}, first.center());
        VaultDocumentDetailView* panel = view->detailPanel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->document().id, a.id);
        const QPoint addButton = view->addButton()->geometry().center();
        QVERIFY(panel->isAncestorOf(view->childAt(addButton)) || view->childAt(addButton) == panel);

        f->backend->script("PATCH", documentsPath, jsonReply(204));
        panel->startTitleEdit();
        panel->setEditedTitle("A renamed");
        panel->commitTitleEdit();
        QTRY_COMPARE(view->viewModel().items()[0].title, QStringLiteral("A renamed"));
        QCOMPARE(panel->document().title, QStringLiteral("A renamed"));
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("A renamed"));
        QCOMPARE(view->detailPanel(), panel);

        panel->closeButton()->click();
        QVERIFY(!view->selectedDocument());
        QTRY_VERIFY(!view->detailPanel());

        // The panel's trash: closed at once, the document gone from the list.
        view->setSelectedDocument(view->viewModel().items()[0]);
        f->backend->script("DELETE", documentsPath, jsonReply(204));
        view->detailPanel()->deleteButton()->click();
        QVERIFY(!view->selectedDocument());
        QTRY_COMPARE(view->filteredCount(), 1);
        QCOMPARE(f->backend->requestsTo("DELETE", documentsPath).size(), 1);
    }

    // The open document takes a change only when it is the document acted on.
    void lateReplyLeavesAnotherOpenDocumentAlone()
    {
        const VaultDocument a = vaultDocument("A", VaultCategory::Note, QString("a text"), {"a"});
        const VaultDocument b = vaultDocument("B", VaultCategory::Note, QString("b text"), {"b"});
        open({a, b});
        view->setSelectedDocument(a);
        f->backend->script("PATCH", documentsPath, jsonReply(204, {}, true));
        QCoro::Task<void> rename = view->renameDocument(a, "A renamed");
        QCoro::Task<void> tags = view->updateTags(a, {"x"});
        QCoro::Task<void> move = view->moveDocument(a, work);
        QCoro::Task<void> save = view->saveDocument(a, "A saved", "new");
        QTRY_COMPARE(f->backend->requestsTo("PATCH", documentsPath).size(), 4);
        view->setSelectedDocument(b);
        f->backend->releaseHeld();
        awaitTask(std::move(rename));
        awaitTask(std::move(tags));
        awaitTask(std::move(move));
        awaitTask(std::move(save));
        QCOMPARE(view->selectedDocument()->title, QStringLiteral("B"));
        QCOMPARE(view->selectedDocument()->contentText, std::optional<QString>("b text"));
        QCOMPARE(view->selectedDocument()->tags, QStringList{"b"});
        QVERIFY(!view->selectedDocument()->folderId);
        // The list took A's changes.
        QCOMPARE(view->viewModel().items()[0].contentText, std::optional<QString>("new"));
        QCOMPARE(view->viewModel().items()[0].tags, QStringList{"x"});
        QCOMPARE(view->viewModel().items()[0].folderId, std::optional(work));

        // A refusal for a document no panel shows goes to that document's next panel, with the
        // title the user typed: the panel showing another one stays as it was.
        f->backend->script("PATCH", documentsPath,
                           jsonReply(500, QJsonObject{{"message", "no"}}, true));
        QCoro::Task<void> refused = view->renameDocument(a, "A again");
        QTRY_COMPARE(f->backend->requestsTo("PATCH", documentsPath).size(), 5);
        f->backend->releaseHeld();
        awaitTask(std::move(refused));
        QCOMPARE(*view->viewModel().errorMessage(), QStringLiteral("Failed to rename: no"));
        VaultDocumentDetailView* panel = view->detailPanel();
        QCOMPARE(panel->document().id, b.id);
        QCOMPARE(panel->notStoredText(), QString());
        QVERIFY(panel->notStoredNote()->isHidden());
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("B"));
        view->setSelectedDocument(view->viewModel().items()[0]);
        QCOMPARE(panel->document().id, a.id);
        QCOMPARE(panel->notStoredText(), QStringLiteral("Failed to rename: no"));
        QVERIFY(!panel->notStoredNote()->isHidden());
        QVERIFY(panel->isEditingTitle());
        QCOMPARE(panel->titleField()->text(), QStringLiteral("A again"));
        QCOMPARE(panel->titleLabel()->text(), view->viewModel().items()[0].title);
    }

    // A change the backend refuses, or cannot be reached for, is told in the open panel; the
    // panel, the card and the backend keep agreeing (the stored value shows), and what the user
    // typed stays to be sent again. Sent again and stored, it shows as any change does.
    void aRefusedChangeIsToldInThePanel_data() { addPanelChanges({"title", "tags"}); }
    void aRefusedChangeIsToldInThePanel()
    {
        QFETCH(QString, change);
        QFETCH(bool, reachable);
        const VaultDocument a = vaultDocument("A", VaultCategory::Note, QString("text"), {"a"});
        open({a});
        const QRect first = view->grid()->visualRect(view->grid()->gridModel()->index(0));
        QTest::mouseClick(view->grid()->viewport(), Qt::LeftButton, {}, first.center());
        VaultDocumentDetailView* panel = view->detailPanel();
        QVERIFY(panel);
        if (reachable)
            f->backend->script("PATCH", documentsPath,
                               jsonReply(503, QJsonObject{{"message", "Service unavailable"}}));
        else
            f->backend->stop();

        // What the user does, once and again.
        changeInPanel(panel, change, "A");
        verifyToldNotStored(panel, change, reachable);
        if (QTest::currentTestFailed())
            return;
        // The stored values show, in the panel as on the card.
        verifyShowsStored(panel, {view->viewModel().items().constFirst()}, "A", "text", {"a"});
        // What was typed is there to send again.
        verifyKeptToSendAgain(panel, change, "A", {"a"});
        if (QTest::currentTestFailed() || !reachable)
            return;

        f->backend->script("PATCH", documentsPath, jsonReply(204));
        changeInPanel(panel, change, "A");
        QTRY_COMPARE(f->backend->requestsTo("PATCH", documentsPath).size(), 2);
        QTRY_VERIFY(panel->document().title != "A" || panel->document().folderId ||
                    panel->document().tags.size() == 2);
        QVERIFY(panel->notStoredNote()->isHidden());
        QCOMPARE(panel->notStoredText(), QString());
        QCOMPARE(view->viewModel().items().constFirst().title, panel->document().title);
        QCOMPARE(view->viewModel().items().constFirst().folderId, panel->document().folderId);
        QCOMPARE(view->viewModel().items().constFirst().tags, panel->document().tags);
        QVERIFY(!panel->hasUnsavedChanges());
    }

    // Going to another page and back keeps what the user typed in the open document: the panel
    // is in front again as it was left (unless another screen asks for a document meanwhile;
    // the edit then waits for that document's next opening). A panel with nothing typed is not
    // brought back.
    void anEditOutlivesAVisitToAnotherPage_data()
    {
        addPanelEdits("askedForAnother", "title, another document asked for");
    }
    void anEditOutlivesAVisitToAnotherPage()
    {
        QFETCH(QString, edit);
        QFETCH(bool, askedForAnother);
        const VaultDocument a =
            vaultDocument("Call list", VaultCategory::Note, QString("- [ ] call back"), {"a"});
        const VaultDocument b = vaultDocument("Other");
        open({a, b});
        view->setSelectedDocument(a);
        QPointer<VaultDocumentDetailView> panel = view->detailPanel();
        QVERIFY(panel);
        leaveEditInPanel(panel, edit);
        view->hide();
        QTRY_VERIFY(!panel);
        QVERIFY(!view->selectedDocument());
        if (askedForAnother)
            f->chat->setPendingVaultDocId(b.id);
        view->show();
        QTRY_COMPARE(f->backend->requestsTo("GET", foldersPath).size(), 2);
        if (askedForAnother) {
            QTRY_VERIFY(!f->chat->pendingVaultDocId());
            QCOMPARE(view->selectedDocument()->id, b.id);
            QCOMPARE(view->detailPanel()->editedTitle(), QStringLiteral("Other"));
            view->closeDocument();
            view->setSelectedDocument(view->viewModel().items().constFirst());
        }
        if (edit.isEmpty()) {
            QVERIFY(!view->selectedDocument());
            QVERIFY(!view->detailPanel());
            return;
        }
        panel = view->detailPanel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->document().id, a.id);
        verifyEditBack(panel, edit);
    }

    // However the panel is left with an edit not stored (its close button, Escape, a click on
    // the dimmed page, another document shown in it), nothing is sent and the edit is there at
    // the document's next opening; the other document shows its own values meanwhile.
    void anEditOutlivesEveryWayOutOfThePanel_data() { addWaysOut(); }
    void anEditOutlivesEveryWayOutOfThePanel()
    {
        QFETCH(QString, edit);
        QFETCH(QString, way);
        const VaultDocument a =
            vaultDocument("Call list", VaultCategory::Note, QString("- [ ] call back"), {"a"});
        const VaultDocument b = vaultDocument("Other");
        open({a, b});
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        const QRect first = view->grid()->visualRect(view->grid()->gridModel()->index(0));
        QTest::mouseClick(view->grid()->viewport(), Qt::LeftButton, {}, first.center());
        QPointer<VaultDocumentDetailView> panel = view->detailPanel();
        QVERIFY(panel);
        QCOMPARE(panel->document().id, a.id);
        leaveEditInPanel(panel, edit);
        if (way == "another") {
            view->setSelectedDocument(b);
            QCOMPARE(view->detailPanel(), panel.data());
            QCOMPARE(panel->document().id, b.id);
            QVERIFY(!panel->holdsDraft());
        } else {
            leavePanel(panel, way);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(!view->selectedDocument());
            QTRY_VERIFY(!panel);
        }
        QVERIFY(f->backend->requestsTo("PATCH", documentsPath).isEmpty());

        view->setSelectedDocument(view->viewModel().items().constFirst());
        panel = view->detailPanel();
        QVERIFY(panel);
        QCOMPARE(panel->document().id, a.id);
        verifyEditBack(panel, edit);
    }

    // A document deleted from its panel goes at once; when the backend keeps it, what was typed
    // in the panel is there at its next opening.
    void anEditOutlivesADeleteTheBackendRefuses()
    {
        const VaultDocument a =
            vaultDocument("Call list", VaultCategory::Note, QString("- [ ] call back"), {"a"});
        open({a});
        view->setSelectedDocument(a);
        leaveEditInPanel(view->detailPanel(), "title");
        f->backend->script("DELETE", documentsPath,
                           jsonReply(500, QJsonObject{{"message", "locked"}}));
        view->detailPanel()->deleteButton()->click();
        QVERIFY(!view->selectedDocument());
        QTRY_VERIFY(view->deleteNote()->isVisibleTo(view.get()));
        QTRY_VERIFY(!view->detailPanel());
        view->setSelectedDocument(view->viewModel().items().constFirst());
        verifyEditBack(view->detailPanel(), "title");
    }

    void deletions()
    {
        const VaultDocument a = vaultDocument("A");
        const VaultDocument b = vaultDocument("B");
        open({a, b});
        // From the panel: it closes at once and stays closed when the backend refuses.
        f->backend->script("DELETE", documentsPath,
                           jsonReply(500, QJsonObject{{"message", "locked"}}));
        view->setSelectedDocument(a);
        view->deleteSelectedDocument();
        QVERIFY(!view->selectedDocument());
        QTRY_VERIFY(view->deleteNote()->isVisibleTo(view.get()));
        QCOMPARE(view->deleteNote()->heading(), QStringLiteral("“A” was not deleted"));
        QCOMPARE(view->filteredCount(), 2);
        // From a card: the open document stays open.
        f->backend->script("DELETE", documentsPath, jsonReply(204));
        view->setSelectedDocument(b);
        Q_EMIT view->grid()->deleteRequested(a.id);
        QTRY_COMPARE(view->filteredCount(), 1);
        QCOMPARE(view->selectedDocument()->title, QStringLiteral("B"));
    }

    void pendingDocument_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("found");
        QTest::newRow("in the list (a template too)") << true << 200 << true;
        QTest::newRow("fetched, not added") << false << 200 << true;
        QTest::newRow("nowhere") << false << 200 << false;
        QTest::newRow("fetch fails") << false << 500 << false;
    }
    void pendingDocument()
    {
        QFETCH(bool, loaded);
        QFETCH(int, status);
        QFETCH(bool, found);
        const VaultDocument wanted = vaultDocument("Wanted", VaultCategory::Template);
        open(loaded ? QList<VaultDocument>{vaultDocument("Other"), wanted}
                    : QList<VaultDocument>{vaultDocument("Other")});
        const int listed = int(view->viewModel().items().size());
        if (!loaded) {
            f->backend->script(
                "GET", documentsPath,
                jsonReply(status,
                          status == 200 ? QJsonValue(documentRows(found ? QList{wanted}
                                                                        : QList<VaultDocument>{}))
                                        : QJsonValue(QJsonObject{{"message", "x"}}),
                          true));
        }
        f->chat->setPendingVaultDocId(wanted.id);
        if (!loaded) {
            // Kept until the fetch ends.
            QTRY_VERIFY(!f->backend->requestsTo("GET", documentsPath).isEmpty() &&
                        f->backend->requestsTo("GET", documentsPath)
                            .constLast()
                            .queryValue("id")
                            .startsWith("in."));
            QCOMPARE(f->chat->pendingVaultDocId(), std::optional(wanted.id));
            f->backend->releaseHeld();
        }
        QTRY_VERIFY(!f->chat->pendingVaultDocId());
        QCOMPARE(view->selectedDocument().has_value(), found);
        if (found)
            QCOMPARE(view->selectedDocument()->id, wanted.id);
        QCOMPARE(view->viewModel().items().size(), listed);
    }

    // The main window hides the tab between visits: the next visit starts as a new tab would
    // (no search, no folder, nothing open, folders read again, the sheet gone with the visit),
    // and a document asked for while it was out of sight opens when it shows.
    void aLaterVisitStartsAsANewTab()
    {
        const VaultDocument wanted = vaultDocument("Asked for");
        open({vaultDocument("In work", VaultCategory::Note, std::nullopt, {}, work), wanted});
        view->setSearchText("in work");
        view->setSelectedFolderId(work);
        view->setSelectedDocument(view->filteredItems().constFirst());
        view->setShowNewFolderSheet(true);
        const QPointer<NewFolderView> sheet = view->newFolderSheet();
        QVERIFY(sheet && view->detailPanel());
        view->hide();
        QTRY_VERIFY(!sheet);
        f->chat->setPendingVaultDocId(wanted.id);
        QCOMPARE(f->chat->pendingVaultDocId(), std::optional(wanted.id));
        view->show();
        QCOMPARE(view->searchText(), QString());
        QCOMPARE(view->searchField()->text(), QString());
        QVERIFY(!view->selectedFolderId());
        QCOMPARE(view->filteredCount(), 2);
        QTRY_COMPARE(f->backend->requestsTo("GET", foldersPath).size(), 2);
        QTRY_VERIFY(!f->chat->pendingVaultDocId());
        QCOMPARE(view->selectedDocument()->id, wanted.id);
        QCOMPARE(view->content(), VaultView::Content::Results);
    }

    // The tab arriving with a list the service keeps shows its cards from its first show: the
    // empty state and the spinner are never shown and taken down again within it (each laid out
    // in the tab's first frame). Also for the tab the window keeps and shows again.
    void aKeptListShowsOnlyItsCards_data()
    {
        QTest::addColumn<bool>("again");
        QTest::newRow("a new tab") << false;
        QTest::newRow("the kept tab again") << true;
    }
    void aKeptListShowsOnlyItsCards()
    {
        QFETCH(bool, again);
        const QList<VaultDocument> kept{vaultDocument("Kept one"), vaultDocument("Kept two")};
        open(kept);
        QWidget window;
        window.resize(900, 800);
        window.show();
        if (!again)
            view = std::make_unique<VaultView>(
                vaultUser, *f->chat, VaultViewServices{f->vault, f->strings, f->previewLoader});
        view->hide();
        view->setParent(&window);
        const auto leaveTheWindow = qScopeGuard([this] { view->setParent(nullptr); });
        view->resize(window.size());
        int shownBetween = 0;
        EventWatch watch([&](QObject* watched, QEvent* event) {
            if (event->type() == QEvent::Show && (qobject_cast<VaultEmptyState*>(watched) ||
                                                  qobject_cast<ActivityIndicator*>(watched)))
                ++shownBetween;
        });
        view->show();
        QCOMPARE(shownBetween, 0);
        QCOMPARE(view->content(), Content::Results);
        QVERIFY(view->grid()->isVisible());
        QCOMPARE(titles(view->filteredItems()), titles(kept));
    }

    // The rows are laid out from estimates that read no long text (a Vault's texts run to tens of
    // megabytes); the cards in sight are measured before the tab's first paint, so an estimate
    // that is off (a long text that is a PDF's placeholder at its end shows no excerpt) never
    // shows, nor a card cut short.
    void cardsInSightShowAtTheirMeasuredHeightsFromTheFirstPaint()
    {
        const QString placeholder =
            QStringLiteral("(PDF content preview not yet available in this view)");
        const QList<VaultDocument> documents{
            vaultDocument("A PDF", VaultCategory::Document,
                          QString("page ").repeated(300) + placeholder),
            vaultDocument("Lines", VaultCategory::Note, "one\ntwo\nthree\nfour"),
            vaultDocument("Placeholder", VaultCategory::Document, placeholder),
            vaultDocument("Long", VaultCategory::Note, QString("word ").repeated(3000), {"tag"}),
            vaultDocument("Bare"),
            vaultDocument("Short", VaultCategory::Note, "a line", {"x", "y"})};
        open(documents);
        view->hide();
        view = std::make_unique<VaultView>(
            vaultUser, *f->chat, VaultViewServices{f->vault, f->strings, f->previewLoader});
        view->resize(900, 1200);
        VaultGridView* grid = view->grid();
        QStringList wrong;
        bool painted = false;
        EventWatch watch([&](QObject* watched, QEvent* event) {
            if (painted || watched != grid->viewport() || event->type() != QEvent::Paint)
                return;
            painted = true;
            for (int row = 0; row < grid->gridModel()->rowCount(); ++row) {
                const QModelIndex index = grid->gridModel()->index(row);
                QStyleOptionViewItem option;
                option.rect = QRect(0, 0, grid->columnWidth(), 0);
                const int measured = grid->itemDelegate()->sizeHint(option, index).height();
                if (grid->visualRect(index).height() != measured)
                    wrong.append(QStringLiteral("%1: %2 shown, %3 measured")
                                     .arg(grid->gridModel()->document(row).title)
                                     .arg(grid->visualRect(index).height())
                                     .arg(measured));
            }
        });
        view->show();
        QTRY_VERIFY(painted);
        QCOMPARE(grid->gridModel()->rowCount(), documents.size());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // Out of sight the cards keep their estimated heights until scrolled near: the estimates
    // follow the card's own arithmetic, so the grid (and the scroll bar) is as tall from the
    // first paint as once every card is measured.
    void theGridIsAsTallBeforeItsCardsAreMeasured()
    {
        QList<VaultDocument> documents;
        for (int i = 0; i < 60; ++i) {
            const QString text = i % 3 == 0   ? QString()
                                 : i % 3 == 1 ? QStringLiteral("A short line.")
                                              : QString("word ").repeated(200 + i);
            documents.append(vaultDocument(QStringLiteral("Card %1").arg(i), VaultCategory::Note,
                                           text, i % 2 ? QStringList{"tag"} : QStringList{}));
        }
        open(documents);
        const auto heightShown = [&](int windowHeight) {
            view = std::make_unique<VaultView>(
                vaultUser, *f->chat, VaultViewServices{f->vault, f->strings, f->previewLoader});
            view->resize(900, windowHeight);
            view->show();
            VaultGridView* grid = view->grid();
            [&] { QTRY_COMPARE(grid->gridModel()->rowCount(), 60); }();
            QTest::qWait(50);
            int measured = 0;
            for (const VaultDocument& d : documents)
                measured += grid->isMeasured(d.id) ? 1 : 0;
            return std::pair{grid->contentHeight(), measured};
        };
        const auto [estimated, measuredInSight] = heightShown(700);
        const auto [whole, measuredAll] = heightShown(20000);
        QVERIFY(measuredInSight < 30);
        QCOMPARE(measuredAll, 60);
        QCOMPARE(estimated, whole);
    }

    // A long list is estimated at once only as far as any screen shows; the cards past that
    // stand at the first rows' mean height until all is at rest, then at their own.
    void aLongListEndsLaidOutWithEveryCardsHeight()
    {
        QList<VaultDocument> documents;
        for (int i = 0; i < 600; ++i) {
            const bool tall = i >= 400;
            documents.append(vaultDocument(QStringLiteral("Card %1").arg(i), VaultCategory::Note,
                                           tall ? QString("word ").repeated(200) : QString(),
                                           tall ? QStringList{"tag"} : QStringList{}));
        }
        // Something moving holds the rest back while the list arrives.
        PacedAnimation moving;
        moving.setStartValue(0.0);
        moving.setEndValue(1.0);
        moving.setDuration(400);
        moving.start();
        open(documents);
        VaultGridView* grid = view->grid();
        QTRY_COMPARE(grid->gridModel()->rowCount(), 600);
        const auto cardHeight = [&](int row) {
            return grid->visualRect(grid->gridModel()->index(row)).height();
        };
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        QCOMPARE(cardHeight(599), cardHeight(0));
        QTRY_VERIFY(cardHeight(599) > cardHeight(0));
        QVERIFY(!grid->isMeasured(documents[599].id));
        for (const int row : {400, 500, 599})
            QCOMPARE(cardHeight(row), cardHeight(599));
        QTRY_COMPARE(grid->height(), grid->contentHeight());
        QCOMPARE(grid->visualRect(grid->gridModel()->index(599)).bottom() + 1,
                 grid->contentHeight());
    }

    // The grid is laid out only while it shows: one hidden behind "No results" gets its cards
    // back laid out for the list and the width it shows with.
    void aGridHiddenMeanwhileComesBackLaidOut()
    {
        QList<VaultDocument> documents;
        for (int i = 0; i < 12; ++i)
            documents.append(vaultDocument(QStringLiteral("Card %1").arg(i), VaultCategory::Note,
                                           QString("word ").repeated(20 * i)));
        open(documents);
        VaultGridView* grid = view->grid();
        QTRY_VERIFY(grid->isVisible() && grid->gridModel()->rowCount() == 12);
        const int wideColumn = grid->columnWidth();
        const auto laidOut = [&](int cards) {
            QCOMPARE(view->content(), Content::Results);
            QVERIFY(grid->isVisible());
            QCOMPARE(grid->gridModel()->rowCount(), cards);
            QTRY_COMPARE(grid->height(), grid->contentHeight());
            int bottom = 0;
            for (int row = 0; row < cards; ++row) {
                const QRect card = grid->visualRect(grid->gridModel()->index(row));
                QVERIFY2(card.height() > 0 && card.right() < grid->width(),
                         qPrintable(QString::number(row)));
                QCOMPARE(card.width(), grid->columnWidth());
                bottom = std::max(bottom, card.bottom());
            }
            QCOMPARE(bottom + 1, grid->contentHeight());
        };
        for (const auto& [query, cards, width] :
             {std::tuple{QStringLiteral("Card 1"), 3, 900}, std::tuple{QString(), 12, 640}}) {
            view->searchField()->setText(QStringLiteral("zzz"));
            QCOMPARE(view->content(), Content::NoResults);
            QVERIFY(!grid->isVisible());
            view->resize(width, 800);
            view->searchField()->setText(query);
            laidOut(cards);
        }
        QVERIFY(grid->columnWidth() < wideColumn);
    }

    // A list that changes while the tab arrives ends as the newest read says: an older read that
    // answers last (the one of the visit's start, overtaken by the reload of an upload or of a
    // quick visit back) never puts its list back.
    void theNewestReadWins_data()
    {
        QTest::addColumn<bool>("visitBack");
        QTest::newRow("an upload meanwhile") << false;
        QTest::newRow("away and back meanwhile") << true;
    }
    void theNewestReadWins()
    {
        QFETCH(bool, visitBack);
        open({vaultDocument("First")});
        view->hide();
        invalidateCache();
        f->backend->script(
            "GET", documentsPath,
            jsonReply(200, documentRows({vaultDocument("Before the upload")}), true));
        view->show();
        QTRY_COMPARE(f->backend->requestsTo("GET", documentsPath).size(), 2);
        QCOMPARE(view->content(), Content::Loading);
        invalidateCache();
        f->backend->script(
            "GET", documentsPath, 200,
            documentRows({vaultDocument("Uploaded"), vaultDocument("Before the upload")}));
        if (visitBack) {
            view->hide();
            view->show();
        } else {
            f->chat->setVaultSaveCount(f->chat->vaultSaveCount() + 1);
        }
        QTRY_COMPARE(titles(view->filteredItems()), (QStringList{"Uploaded", "Before the upload"}));
        LogCapture log;
        f->backend->releaseHeld();
        QTRY_VERIFY(log.contains(QString::fromUtf8("[VaultViewModel] ✅ Items loaded: 1")));
        QCOMPARE(titles(view->filteredItems()), (QStringList{"Uploaded", "Before the upload"}));
        QCOMPARE(view->content(), Content::Results);
    }

    // A later visit whose load fails says so, as a new tab would, rather than showing the
    // documents of the visit before.
    void aLaterVisitWhoseLoadFailsShowsTheError()
    {
        open({vaultDocument("Earlier")});
        view->hide();
        invalidateCache();
        f->backend->script("GET", documentsPath, 500, QJsonObject{{"message", "offline"}});
        view->show();
        QTRY_COMPARE(view->content(), VaultView::Content::Error);
    }

    void pendingDocumentAtStartUp()
    {
        const VaultDocument wanted = vaultDocument("Asked for");
        f->chat->setPendingVaultDocId(wanted.id);
        open({vaultDocument("Other"), wanted});
        QTRY_VERIFY(view->selectedDocument().has_value());
        QCOMPARE(view->selectedDocument()->id, wanted.id);
        QVERIFY(!f->chat->pendingVaultDocId());
    }

    // The row of folders is made anew when a folder is created: the keyboard that opened the
    // sheet is back on the "New folder" button, whether the sheet closed on the answer or was
    // cancelled before it.
    void theKeyboardStaysOnTheNewFolderButton_data()
    {
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("created") << false;
        QTest::newRow("cancelled before the answer") << true;
    }
    void theKeyboardStaysOnTheNewFolderButton()
    {
        QFETCH(bool, cancelFirst);
        open({vaultDocument("In work")});
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        f->backend->script("POST", foldersPath,
                           jsonReply(201, folderRow(QUuid::createUuid(), "Later"), cancelFirst));
        view->newFolderButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->newFolderButton(), Qt::Key_Space);
        QVERIFY(view->showNewFolderSheet());
        QTest::keyClicks(view->newFolderSheet()->nameField(), "Later");
        QTest::keyClick(view->newFolderSheet()->nameField(), Qt::Key_Return);
        if (cancelFirst) {
            QTRY_COMPARE(f->backend->requestsTo("POST", foldersPath).size(), 1);
            QTest::keyClick(view->newFolderSheet()->cancelButton(), Qt::Key_Space);
            QCOMPARE(QApplication::focusWidget(), view->newFolderButton());
            f->backend->releaseHeld();
        }
        QTRY_COMPARE(view->folders().size(), 3);
        QTRY_VERIFY(!view->showNewFolderSheet());
        QCOMPARE(QApplication::focusWidget(), view->newFolderButton());
    }

    void folders()
    {
        open({vaultDocument("In work", VaultCategory::Note, std::nullopt, {}, work)});
        // A folder created in the sheet joins the row, also when the sheet was closed meanwhile.
        const QUuid created = QUuid::createUuid();
        f->backend->script("POST", foldersPath, jsonReply(201, folderRow(created, "Later"), true));
        static_cast<QAbstractButton*>(view->newFolderButton())->click();
        QVERIFY(view->showNewFolderSheet());
        QTest::keyClicks(view->newFolderSheet()->nameField(), "Later");
        QTest::keyClick(view->newFolderSheet()->nameField(), Qt::Key_Return);
        QTRY_COMPARE(f->backend->requestsTo("POST", foldersPath).size(), 1);
        view->newFolderSheet()->cancelButton()->click();
        QVERIFY(!view->showNewFolderSheet());
        f->backend->releaseHeld();
        QTRY_COMPARE(view->folders().size(), 3);
        QCOMPARE(view->folders().constLast().name, QStringLiteral("Later"));
        QCOMPARE(view->folderPills().constLast()->text(), QStringLiteral("Later"));

        // A refused deletion keeps the folder and the filter.
        view->setSelectedFolderId(work);
        f->backend->script("DELETE", foldersPath, 500, QJsonObject{{"message", "no"}});
        awaitTask(view->deleteFolder(view->folders()[0]));
        QCOMPARE(view->folders().size(), 3);
        QCOMPARE(view->selectedFolderId(), std::optional(work));
        // Told above the grid, where the user looks; the next delete asked for takes it away.
        QVERIFY(view->deleteNote()->isVisibleTo(view.get()));
        QCOMPARE(view->deleteNote()->heading(),
                 "The folder “" + view->folders()[0].name + "” was not deleted");
        QCOMPARE(view->deleteNote()->reason(), QStringLiteral("Failed to delete: no"));
        // Deleting another folder keeps the filter; deleting the selected one clears it.
        f->backend->script("DELETE", foldersPath, jsonReply(204));
        awaitTask(view->deleteFolder(view->folders()[1]));
        QVERIFY(!view->deleteNote()->isVisibleTo(view.get()));
        QCOMPARE(view->folders().size(), 2);
        QCOMPARE(view->selectedFolderId(), std::optional(work));
        awaitTask(view->deleteFolder(view->folders()[0]));
        QCOMPARE(view->folders().size(), 1);
        QVERIFY(!view->selectedFolderId());
        QVERIFY(view->folderPills()[0]->isSelected());
        // Its documents keep their folder in the list.
        QCOMPARE(view->viewModel().items()[0].folderId, std::optional(work));
    }

    // A folder read that fails leaves "All" alone in the row and says why under it; the next
    // visit's read, answered, takes the note away.
    void aFailedFolderReadIsTold()
    {
        f->backend->script("GET", documentsPath, 200, documentRows({vaultDocument("A")}));
        f->backend->script("GET", foldersPath, 500, QJsonObject{{"message", "offline"}});
        f->backend->script("GET", foldersPath, 200, QJsonArray{folderRow(work, "Work")});
        view = std::make_unique<VaultView>(
            vaultUser, *f->chat, VaultViewServices{f->vault, f->strings, f->previewLoader});
        view->resize(900, 800);
        view->show();
        QTRY_VERIFY(view->folderNote()->isVisible());
        QCOMPARE(view->folderNote()->heading(), QStringLiteral("Your folders could not be loaded"));
        QCOMPARE(view->folderNote()->reason(), QStringLiteral("Failed to load: offline"));
        QVERIFY(testsupport::heardAsOutcome(view->folderNote(),
                                            QStringLiteral("Your folders could not be loaded")));
        QCOMPARE(view->folderPills().size(), 1);
        QCOMPARE(view->content(), VaultView::Content::Results);
        QVERIFY(view->readNote()->isHidden());
        // Under the row, above the documents.
        const auto top = [this](QWidget* w) { return w->mapTo(view.get(), QPoint()).y(); };
        QVERIFY(top(view->folderNote()) > top(view->folderPills()[0]));
        QVERIFY(top(view->folderNote()) < top(view->countLabel()));
        f->strings->setLanguage("fr");
        QCOMPARE(view->folderNote()->heading(),
                 QStringLiteral("Impossible de charger tes dossiers"));
        f->strings->setLanguage("en");

        view->hide();
        view->show();
        QTRY_COMPARE(view->folders().size(), 1);
        QVERIFY(view->folderNote()->isHidden());
    }

    // A read that ends early because the server ignores the paging filter shows what it read
    // and says, where that list shows, that the rest is missing: with the server's own count
    // when it gave one. A later read of the whole list takes the note away.
    void aShortReadIsToldWhereTheListShows_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QString>("reason");
        QTest::newRow("documents")
            << "documents" << true
            << "Only 3 of your 10 documents could be read (the server kept sending the same ones "
               "again).";
        QTest::newRow("documents, not counted")
            << "documents" << false
            << "Only the first 3 documents could be read (the server kept sending the same ones "
               "again); there may be more.";
        QTest::newRow("folders") << "folders" << true
                                 << "Only 3 of your 10 folders could be read (the server kept "
                                    "sending the same ones again).";
    }
    void aShortReadIsToldWhereTheListShows()
    {
        QFETCH(QString, list);
        QFETCH(bool, counts);
        QFETCH(QString, reason);
        f->backend->setPagesLists(true);
        f->backend->setRowCap(3);
        f->backend->setCountsRows(counts);
        f->backend->setIgnoresFilters(true);
        const int documentCount = list == "documents" ? 10 : 2;
        // (Uncounted, a list that fits a page cannot be told from one cut at a page: no folders
        // then.)
        const int folderCount = list == "folders" ? 10 : counts ? 2 : 0;
        QList<VaultDocument> documents;
        for (int i = 0; i < documentCount; ++i) {
            documents.append(vaultDocument(QStringLiteral("Document %1").arg(i)));
            documents.last().createdAt = documents.last().createdAt.addSecs(-i);
        }
        QJsonArray folders;
        for (int i = 0; i < folderCount; ++i) {
            QJsonObject row = folderRow(QUuid::createUuid(), QStringLiteral("Folder %1").arg(i));
            row.insert("created_at",
                       QStringLiteral("2026-04-02T10:00:%1Z").arg(i, 2, 10, QChar('0')));
            folders.append(row);
        }
        f->backend->script("GET", documentsPath, 200, documentRows(documents));
        f->backend->script("GET", foldersPath, 200, folders);
        view = std::make_unique<VaultView>(
            vaultUser, *f->chat, VaultViewServices{f->vault, f->strings, f->previewLoader});
        view->resize(900, 800);
        view->show();
        FailureNote* told = list == "documents" ? view->readNote() : view->folderNote();
        FailureNote* quiet = list == "documents" ? view->folderNote() : view->readNote();
        QTRY_VERIFY(told->isVisible());
        QTRY_COMPARE(view->folders().size(), std::min(folderCount, 3));
        QCOMPARE(view->viewModel().items().size(), std::min(documentCount, 3));
        QCOMPARE(told->heading(), QStringLiteral("The list is incomplete"));
        QCOMPARE(told->reason(), reason);
        QVERIFY(quiet->isHidden());
        QCOMPARE(view->countLabel()->text(),
                 QStringLiteral("%1 items").arg(std::min(documentCount, 3)));
        if (list == "documents") {
            // Over the count and the cards.
            const auto top = [this](QWidget* w) { return w->mapTo(view.get(), QPoint()).y(); };
            QVERIFY(top(told) < top(view->countLabel()));
        }

        f->backend->setIgnoresFilters(false);
        view->hide();
        view->show();
        QTRY_COMPARE(view->folders().size(), folderCount);
        QTRY_COMPARE(view->viewModel().items().size(), documentCount);
        QVERIFY(told->isHidden());
        QCOMPARE(view->countLabel()->text(), QStringLiteral("%1 items").arg(documentCount));
    }

    // A folder's menu acts on the folder it was opened for, found by its id when the item is
    // chosen: the row may have been rebuilt under the menu meanwhile.
    void folderMenuActsOnItsFolder_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("deletesIt");
        QTest::newRow("another folder deleted, Delete chosen") << "delete other" << true << true;
        QTest::newRow("another folder deleted, menu closed") << "delete other" << false << false;
        QTest::newRow("folders reloaded, Delete chosen") << "reload" << true << true;
        QTest::newRow("reloaded without it, Delete chosen") << "reload without it" << true << false;
    }
    void folderMenuActsOnItsFolder()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, choose);
        QFETCH(bool, deletesIt);
        open({});
        f->backend->script("DELETE", foldersPath, jsonReply(204, {}, true));
        f->backend->script("DELETE", foldersPath, jsonReply(204));
        QCoro::Task<void> other;
        if (meanwhile == "delete other") {
            other = view->deleteFolder(view->folders()[0]);
            QTRY_COMPARE(f->backend->requestsTo("DELETE", foldersPath).size(), 1);
        } else {
            QJsonArray rows{folderRow(work, "Work")};
            if (meanwhile == "reload")
                rows.append(folderRow(home, "Home"));
            f->backend->script("GET", foldersPath, 200, rows);
        }
        const int left = meanwhile == "reload" ? 2 : 1;
        Steps steps({{[] { return shownMenu() != nullptr; },
                      [&] {
                          if (meanwhile == "delete other")
                              f->backend->releaseHeld();
                          else
                              view->loadFolders();
                      }},
                     {[&] {
                          return view->folders().size() == left &&
                                 view->folderPills().size() == left + 1;
                      },
                      [&] { answer(choose); }}});
        FolderFilterPill* pill = view->folderPills()[2];
        QCOMPARE(pill->text(), QStringLiteral("Home"));
        contextMenu(pill, pill->rect().center());
        QTRY_VERIFY(steps.done());
        QTRY_VERIFY(!shownMenu());
        // Anything the menu sent went out before this.
        awaitTask(f->vault->fetchFolders(vaultUser));
        QStringList expected;
        if (meanwhile == "delete other")
            expected.append(eqId(work));
        if (deletesIt)
            expected.append(eqId(home));
        QTRY_COMPARE(deletedIds(*f->backend, foldersPath), expected);
    }

    // A card's menu deletes the document it was opened for, found by its id when "Delete" is
    // chosen: the cards may have moved under the menu meanwhile.
    void cardMenuDeletesItsDocument_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("deletesIt");
        QTest::newRow("a card before it deleted, Delete chosen")
            << 4 << "delete first" << true << true;
        QTest::newRow("the last card, the list shrank, Delete chosen")
            << 3 << "delete first" << true << true;
        QTest::newRow("a card before it deleted, menu closed")
            << 4 << "delete first" << false << false;
        QTest::newRow("reloaded without it, Delete chosen")
            << 4 << "reload without it" << true << false;
    }
    void cardMenuDeletesItsDocument()
    {
        QFETCH(int, count);
        QFETCH(QString, meanwhile);
        QFETCH(bool, choose);
        QFETCH(bool, deletesIt);
        const QStringList names{"Doc one", "Doc two", "Doc three", "Doc four"};
        QList<VaultDocument> documents;
        for (int i = 0; i < count; ++i)
            documents.append(vaultDocument(names[i]));
        open(documents);
        const VaultDocument target = documents[2];
        f->backend->script("DELETE", documentsPath, jsonReply(204, {}, true));
        f->backend->script("DELETE", documentsPath, jsonReply(204));
        QCoro::Task<void> other;
        if (meanwhile == "delete first") {
            other = view->deleteDocument(documents[0]);
            QTRY_COMPARE(f->backend->requestsTo("DELETE", documentsPath).size(), 1);
        } else {
            invalidateCache();
            QList<VaultDocument> without = documents;
            without.removeAt(2);
            f->backend->script("GET", documentsPath, 200, documentRows(without));
        }
        Steps steps(
            {{[] { return shownMenu() != nullptr; },
              [&] {
                  if (meanwhile == "delete first")
                      f->backend->releaseHeld();
                  else
                      f->chat->setVaultSaveCount(f->chat->vaultSaveCount() + 1);
              }},
             {[&] { return !view->viewModel().isLoading() && view->filteredCount() == count - 1; },
              [&] { answer(choose); }}});
        const QRect card = view->grid()->visualRect(view->grid()->gridModel()->index(2));
        contextMenu(view->grid()->viewport(), card.center());
        QTRY_VERIFY(steps.done());
        QTRY_VERIFY(!shownMenu());
        awaitTask(f->vault->fetchFolders(vaultUser));
        QStringList expected;
        if (meanwhile == "delete first")
            expected.append(eqId(documents[0].id));
        if (deletesIt)
            expected.append(eqId(target.id));
        QTRY_COMPARE(deletedIds(*f->backend, documentsPath), expected);
        const auto listed = [&] {
            const QList<VaultDocument>& items = view->viewModel().items();
            return std::any_of(items.cbegin(), items.cend(),
                               [&](const VaultDocument& d) { return d.id == target.id; });
        };
        if (deletesIt)
            QTRY_VERIFY(!listed());
    }

    // A change to a document deleted elsewhere matches no row. The panel tells it and keeps what
    // the user typed there (to copy, or to add as a new document); the card leaves the grid and
    // the mention list, and nothing says the Vault failed to load.
    void aChangeToADeletedDocumentIsTold_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"title", "save", "folder", "tags", "answers"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void aChangeToADeletedDocumentIsTold()
    {
        QFETCH(QString, change);
        VaultDocument a = vaultDocument("A", VaultCategory::Note, QString("text"), {"a"});
        if (change == "answers") {
            a.contentText.reset();
            a.interactiveElements = questionForm(0, 10);
        }
        const VaultDocument b = vaultDocument("B");
        open({a, b});
        QTRY_COMPARE(view->filteredCount(), 2);
        f->chat->setAllVaultDocuments({a, b});
        view->setSelectedDocument(view->viewModel().items()[0]);
        VaultDocumentDetailView* panel = view->detailPanel();
        QVERIFY(panel);
        f->backend->script("PATCH", documentsPath, jsonReply(200, QJsonArray{}));

        changeInPanel(panel, change, "A");
        QTRY_VERIFY(!panel->notStoredText().isEmpty());
        QCOMPARE(panel->notStoredText(),
                 notStoredPrefix(change) + QStringLiteral("This document no longer exists."));
        QVERIFY(panel->notStoredNote()->isVisible());
        // The tag editor's Save pops in.
        QTRY_VERIFY(change != "tags" || panel->tagsSaveButton()->isVisible());
        verifyKeptToSendAgain(panel, change, "A", {"a"});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(view->detailPanel(), panel);
        QCOMPARE(titles(view->viewModel().items()), QStringList{"B"});
        QTRY_COMPARE(view->filteredCount(), 1);
        QCOMPARE(titles(f->chat->allVaultDocuments()), QStringList{"B"});
        QVERIFY(!view->viewModel().errorMessage());
        QCOMPARE(view->content(), Content::Results);
    }

    // The answers go their own way, one write at a time: a Save carries the title and the text
    // only, so an answer changed while the Save is on its way is the one stored; Submit stores
    // the answers shown once more.
    void answersAreStoredBesideASave()
    {
        VaultDocument form = vaultDocument("Checklist");
        form.interactiveElements = questionForm(0, 10);
        open({form});
        f->backend->script("PATCH", documentsPath, jsonReply(204, {}, true));
        f->backend->script("PATCH", documentsPath, jsonReply(204));
        view->setSelectedDocument(view->viewModel().items()[0]);
        VaultDocumentDetailView* panel = view->detailPanel();
        InteractiveResponseView* answers = panel->formView();
        QVERIFY(answers && answers->isVisible());
        auto* toggle = qobject_cast<ToggleElementView*>(answers->elementViews()[0])->control();
        const auto patches = [&] { return f->backend->requestsTo("PATCH", documentsPath); };

        panel->setEditedTitle("Checklist, saved");
        panel->saveChanges();
        QTRY_COMPARE(patches().size(), 1);
        QCOMPARE(patches()[0].json().toObject().value("title").toString(),
                 QStringLiteral("Checklist, saved"));
        QVERIFY(!writtenAnswers(patches()[0]));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(answers->responses().toggleValues->value("notify"), true);
        QTRY_COMPARE(patches().size(), 2);
        QCOMPARE(patches()[1].queryValue("id").toLower(), eqId(form.id));
        QCOMPARE(writtenAnswers(patches()[1]), std::optional(answers->responses()));
        f->backend->releaseHeld();
        QTRY_COMPARE(view->viewModel().items()[0].title, QStringLiteral("Checklist, saved"));
        QCOMPARE(view->viewModel().items()[0].interactiveResponses,
                 std::optional(answers->responses()));
        QVERIFY(!panel->hasUnsavedChanges());

        QTest::mouseClick(answers->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(patches().size(), 3);
        QCOMPARE(writtenAnswers(patches()[2]), std::optional(answers->responses()));
    }

    // A form's answers the backend refuses, or cannot be reached for, are told in the panel
    // showing them, which keeps them on screen; the card and the list keep the stored ones. Given
    // again and stored, they are listed and the note goes. Refused once no panel shows the
    // document, its next panel tells.
    void refusedAnswersAreTold_data() { addAnswerRefusals(); }
    void refusedAnswersAreTold()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, reachable);
        VaultDocument form = vaultDocument("Checklist");
        form.interactiveElements = questionForm(0, 10);
        const VaultDocument other = vaultDocument("Other");
        open({form, other});
        const auto listed = [&](const QUuid& id) {
            for (const VaultDocument& d : view->viewModel().items())
                if (d.id == id)
                    return d;
            return VaultDocument();
        };
        const auto patches = [&] { return f->backend->requestsTo("PATCH", documentsPath).size(); };
        view->setSelectedDocument(listed(form.id));
        VaultDocumentDetailView* panel = view->detailPanel();
        QVERIFY(panel);
        const InteractiveResponse stored = panel->draftResponses();
        if (reachable)
            f->backend->script("PATCH", documentsPath,
                               jsonReply(503, QJsonObject{{"message", "Service unavailable"}},
                                         !meanwhile.isEmpty()));
        else
            f->backend->stop();

        changeInPanel(panel, "answers", "Checklist");
        const InteractiveResponse given = panel->formView()->responses();
        QVERIFY(given != stored);
        if (!meanwhile.isEmpty()) {
            QTRY_COMPARE(patches(), 1);
            if (meanwhile == "closed") {
                view->closeDocument();
                QTRY_VERIFY(!view->detailPanel());
            } else {
                view->setSelectedDocument(listed(other.id));
            }
            f->backend->releaseHeld();
            QTRY_COMPARE(listed(form.id).interactiveResponses, form.interactiveResponses);
            if (meanwhile == "another")
                QVERIFY(view->detailPanel()->notStoredNote()->isHidden());
            view->setSelectedDocument(listed(form.id));
            panel = view->detailPanel();
            verifyAnswersToldNotStored(panel, stored, true);
            return;
        }
        verifyAnswersToldNotStored(panel, given, reachable);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(listed(form.id).interactiveResponses, form.interactiveResponses);
        if (!reachable)
            return;

        // Any answer changed sends the whole set again; stored, it is listed and nothing is told.
        f->backend->script("PATCH", documentsPath, jsonReply(204));
        changeInPanel(panel, "answers", "Checklist");
        QVERIFY(panel->notStoredNote()->isHidden());
        QTRY_COMPARE(patches(), 2);
        QTRY_COMPARE(listed(form.id).interactiveResponses,
                     std::optional(panel->formView()->responses()));
        QTRY_VERIFY(!VaultAnswerWriter::of(*f->vault).isBusy(form.id));
        QVERIFY(panel->notStoredNote()->isHidden());
        QCOMPARE(panel->notStoredText(), QString());
    }

    // A folder made or deleted in the tab while the folder list is read is not undone by that
    // read's older answer, and one the read has brought already is not listed twice.
    void folderChangesOutliveASlowerRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("made while it reads") << "made" << QStringList{"Work", "Home", "Later"};
        QTest::newRow("deleted while it reads") << "deleted" << QStringList{"Work"};
        QTest::newRow("made after a read that had it")
            << "made after" << QStringList{"Work", "Home", "Later"};
    }
    void folderChangesOutliveASlowerRead()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        open({});
        const QUuid laterId = QUuid::createUuid();
        const VaultFolder later = *VaultFolder::fromJson(folderRow(laterId, "Later"));
        const QJsonArray asItWas{folderRow(work, "Work"), folderRow(home, "Home")};
        QJsonArray asItIs{folderRow(work, "Work")};
        if (change != "deleted") {
            asItIs.append(folderRow(home, "Home"));
            asItIs.append(folderRow(laterId, "Later"));
        }
        if (change == "made after") {
            f->backend->script("GET", foldersPath, 200, asItIs);
            awaitTask(view->loadFolders());
            view->appendFolder(later);
        } else {
            f->backend->script("GET", foldersPath, jsonReply(200, asItWas, true));
            f->backend->script("GET", foldersPath, 200, asItIs);
            QCoro::Task<void> read = view->loadFolders();
            QTRY_COMPARE(f->backend->requestsTo("GET", foldersPath).size(), 2);
            if (change == "made") {
                view->appendFolder(later);
            } else {
                f->backend->script("DELETE", foldersPath, jsonReply(204));
                awaitTask(view->deleteFolder(view->folders()[1]));
            }
            f->backend->releaseHeld();
            awaitTask(std::move(read));
        }
        QCOMPARE(folderNames(view->folders()), expected);
        QCOMPARE(view->folderPills().size(), expected.size() + 1);
    }

    // A document the user opens while the tab is still loading stays open: a request from
    // another screen that lands later gives way to it.
    void pendingRequestGivesWayToAnOpenedDocument_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("listed, the folders still loading") << true;
        QTest::newRow("fetched by its id") << false;
    }
    void pendingRequestGivesWayToAnOpenedDocument()
    {
        QFETCH(bool, listed);
        const VaultDocument opened = vaultDocument("Opened by the user");
        const VaultDocument asked = vaultDocument("Asked for elsewhere");
        if (listed) {
            f->chat->setPendingVaultDocId(asked.id);
            f->backend->script("GET", documentsPath, 200, documentRows({opened, asked}));
            f->backend->script("GET", foldersPath, jsonReply(200, QJsonArray{}, true));
            view = std::make_unique<VaultView>(
                vaultUser, *f->chat, VaultViewServices{f->vault, f->strings, f->previewLoader});
            view->resize(900, 800);
            view->show();
            QTRY_COMPARE(f->backend->requestsTo("GET", foldersPath).size(), 1);
            QCOMPARE(view->content(), Content::Results);
        } else {
            open({opened});
            f->backend->script("GET", documentsPath, jsonReply(200, documentRows({asked}), true));
            f->chat->setPendingVaultDocId(asked.id);
            QTRY_COMPARE(f->backend->requestsTo("GET", documentsPath).size(), 2);
        }
        const QRect card = view->grid()->visualRect(view->grid()->gridModel()->index(0));
        QTest::mouseClick(view->grid()->viewport(), Qt::LeftButton, {}, card.center());
        QCOMPARE(view->selectedDocument()->id, opened.id);
        view->detailPanel()->setEditedTitle("Typed meanwhile");
        f->backend->releaseHeld();
        QTRY_VERIFY(!f->chat->pendingVaultDocId());
        QCOMPARE(view->selectedDocument()->id, opened.id);
        QCOMPARE(view->detailPanel()->editedTitle(), QStringLiteral("Typed meanwhile"));
    }

    void addButtonsAskTheMainWindow()
    {
        open({});
        f->chat->setPreferredVaultCategory(VaultCategory::Template);
        view->addButton()->click();
        QVERIFY(f->chat->isShowingAddVaultItem());
        QVERIFY(!f->chat->preferredVaultCategory());
    }

    void textsFollowTheLanguage()
    {
        open({});
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Your knowledge base"));
        f->strings->setLanguage("fr");
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Ta base de connaissances"));
        QCOMPARE(view->searchField()->placeholderText(),
                 QString::fromUtf8("Rechercher dans le Vault…"));
        QCOMPARE(view->addButton()->text(), QStringLiteral("Ajouter au Vault"));
        // The symbol button is named in the reader's language.
        QCOMPARE(view->newFolderButton()->accessibleName(), QStringLiteral("Nouveau dossier"));
        f->strings->setLanguage("fr_FR");
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Your knowledge base"));
        QCOMPARE(view->newFolderButton()->accessibleName(), QStringLiteral("New folder"));
    }
};

QTEST_MAIN(VaultViewTest)
#include "VaultViewTest.moc"
