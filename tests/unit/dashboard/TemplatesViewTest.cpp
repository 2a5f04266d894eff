#include "../../support/UserActions.h"
#include "DashboardFixture.h"

#include "../../support/DocumentPanelEdits.h"

#include "backend/DocumentPreviewLoader.h"
#include "conversation/RichMessageView.h"
#include "conversation/VaultAnswerWriter.h"
#include "dashboard/AddTemplateView.h"
#include "dashboard/DashboardParts.h"
#include "dashboard/TemplateCard.h"
#include "dashboard/TemplatesView.h"
#include "dashboard/TemplatesViewMemory.h"
#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/PacedAnimation.h"
#include "design/PillButton.h"
#include "design/StyledTextView.h"
#include "platform/Log.h"
#include "support/RecordPrinters.h"
#include "vault/FailureNote.h"
#include "vault/VaultDocumentDetailView.h"

#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace zered;
using namespace zered::testsupport;
using Fixture = DashboardFixture;

namespace {
// Calls back on each event of one type that reaches a widget.
class EventWatch : public QObject
{
public:
    EventWatch(QObject* target, QEvent::Type type, std::function<void()> seen)
        : target_(target)
        , type_(type)
        , seen_(std::move(seen))
    {
        target_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == target_ && event->type() == type_)
            seen_();
        return false;
    }

private:
    QObject* target_;
    QEvent::Type type_;
    std::function<void()> seen_;
};
} // namespace

class TemplatesViewTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DashboardFixture> f;
    std::unique_ptr<TemplatesView> view;
    // The panel the tab opened last: what it was given and what it was handed since.
    TemplateDetailCallbacks panel;
    QList<VaultDocument> panelDocuments;
    std::unique_ptr<DocumentPreviewLoader> previews;

    void signIn(const QJsonArray& rows)
    {
        f->backend.script("GET", Fixture::documents, Fixture::reply(200, rows));
        f->model.setUserId(Fixture::user);
        QTRY_COMPARE(f->model.allVaultDocuments().size(), rows.size());
    }

    void makeView()
    {
        TemplatesViewServices services{&f->vault, &f->clipboard, &f->language.strings, {}};
        services.detail = [this](const VaultDocument& d, const QList<VaultFolder>&,
                                 TemplateDetailCallbacks callbacks, QWidget* host) {
            panel = std::move(callbacks);
            panelDocuments = {d};
            return TemplateDetailPanel{
                new QWidget(host),
                [this](const VaultDocument& next) { panelDocuments.append(next); },
                {}};
        };
        view = std::make_unique<TemplatesView>(Fixture::user, f->model, services);
        view->resize(1000, 800);
        view->show();
        QTRY_VERIFY(!view->isLoading());
    }

    // The tab as the main window makes it, with the Vault's document detail view.
    void makeDetailView()
    {
        if (!previews)
            previews = std::make_unique<DocumentPreviewLoader>(f->client);
        TemplatesViewServices services{
            &f->vault, &f->clipboard, &f->language.strings, {}, previews.get()};
        view = std::make_unique<TemplatesView>(Fixture::user, f->model, services);
        view->resize(1000, 800);
        view->show();
        QTRY_VERIFY(!view->isLoading());
    }

    VaultDocumentDetailView* detail() const
    {
        return qobject_cast<VaultDocumentDetailView*>(view->detailPanel());
    }

    // The user's one folder.
    void scriptFolder(const QUuid& id, const QString& name)
    {
        f->backend.script(
            "GET", "/rest/v1/vault_folders",
            Fixture::reply(200, QJsonArray{QJsonObject{
                                    {"id", id.toString(QUuid::WithoutBraces)},
                                    {"user_id", Fixture::user.toString(QUuid::WithoutBraces)},
                                    {"name", name},
                                    {"created_at", "2026-04-01T10:00:00Z"}}}));
    }

    QStringList cardTitles() const
    {
        QStringList out;
        for (TemplateCard* card : view->cards())
            out.append(card->templateDocument().title);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<DashboardFixture>();
        panelDocuments.clear();
    }
    void cleanup()
    {
        view.reset();
        previews.reset();
        f.reset();
    }

    // A screen reader meets each card as a button named after its template, and pressing it
    // opens the template as a click does; its buttons say which template they act on.
    void cardsArePressableForAssistiveTechnology()
    {
        signIn({Fixture::documentRow(QUuid::createUuid(), "Weekly report", "template"),
                Fixture::documentRow(QUuid::createUuid(), "Code review", "template")});
        makeView();
        QTRY_COMPARE(view->cards().size(), 2);
        TemplateCard* card = view->cards().at(1);
        QTRY_VERIFY(card->isVisible());
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(card);
        QVERIFY(seen && seen->actionInterface());
        QCOMPARE(seen->role(), QAccessible::Button);
        QCOMPARE(seen->text(QAccessible::Name), QStringLiteral("Code review"));
        QVERIFY(seen->state().focusable);
        QVERIFY(seen->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        seen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(panelDocuments.size(), 1);
        QCOMPARE(panelDocuments.first().title, QStringLiteral("Code review"));
        QCOMPARE(card->deleteButton()->accessibleName(), QStringLiteral("Delete Code review"));
        QCOMPARE(card->deleteButton()->toolTip(), QStringLiteral("Delete"));
        QCOMPARE(card->copyButton()->accessibleName(),
                 QStringLiteral("Copy template: Code review"));
        // In French the symbol button's tooltip too.
        f->language.strings.setLanguage(QStringLiteral("fr"));
        QTRY_COMPARE(view->cards().size(), 2);
        card = view->cards().at(1);
        QCOMPARE(card->deleteButton()->accessibleName(), QStringLiteral("Supprimer Code review"));
        QCOMPARE(card->deleteButton()->toolTip(), QStringLiteral("Supprimer"));
    }

    // A template saved with an empty (or blank) name shows no title: a screen reader hears it, and
    // its buttons, named all the same, in the interface's language.
    void anUntitledTemplateIsNamed_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "  ";
    }
    void anUntitledTemplateIsNamed()
    {
        QFETCH(QString, title);
        signIn({Fixture::documentRow(QUuid::createUuid(), title, "template")});
        makeView();
        QTRY_COMPARE(view->cards().size(), 1);
        TemplateCard* card = view->cards().first();
        QCOMPARE(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name),
                 QStringLiteral("Untitled template"));
        QCOMPARE(card->deleteButton()->accessibleName(),
                 QStringLiteral("Delete Untitled template"));
        QCOMPARE(card->copyButton()->accessibleName(),
                 QStringLiteral("Copy template: Untitled template"));
        f->language.strings.setLanguage(QStringLiteral("fr"));
        QTRY_VERIFY(view->cards().size() == 1 && view->cards().first()->accessibleName() ==
                                                     QStringLiteral("Template sans titre"));
    }

    // The page is made anew on every reload (a template saved, deleted, the tab shown): the
    // keyboard stays on the control it was on, or the new-template button when its card is gone.
    void theKeyboardStaysThroughARebuild_data()
    {
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<bool>("deleteIt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new-template button") << "New Template →" << false << "New Template →";
        QTest::newRow("a card") << "Code review" << false << "Code review";
        QTest::newRow("a card whose template is deleted")
            << "Code review" << true << "New Template →";
    }
    void theKeyboardStaysThroughARebuild()
    {
        QFETCH(QString, focusOn);
        QFETCH(bool, deleteIt);
        QFETCH(QString, expected);
        const QJsonObject weekly =
            Fixture::documentRow(QUuid::createUuid(), "Weekly report", "template");
        const QJsonObject review =
            Fixture::documentRow(QUuid::createUuid(), "Code review", "template");
        signIn({weekly, review});
        makeView();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_COMPARE(view->cards().size(), 2);
        QWidget* target = nullptr;
        for (QWidget* w : view->findChildren<QWidget*>())
            if (w->isVisible() && w->accessibleName() == focusOn)
                target = w;
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);

        const QJsonArray after = deleteIt ? QJsonArray{weekly} : QJsonArray{weekly, review};
        f->backend.script("GET", Fixture::documents, Fixture::reply(200, after));
        if (deleteIt) {
            f->backend.script("DELETE", Fixture::documents, Fixture::reply(204));
            view->cards().at(1)->deleteButton()->click();
        } else {
            view->reloadTemplates();
        }
        QTRY_VERIFY(!view->isLoading());
        QTRY_COMPARE(view->cards().size(), after.size());
        // (New controls show a turn after they are laid out.)
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), expected);
    }

    // Only template documents, in the order of the list; a reload shows the spinner in place of
    // the grid, and an empty list the empty state.
    void listsTemplatesInOrder()
    {
        signIn({Fixture::documentRow(QUuid::createUuid(), "B template", "template"),
                Fixture::documentRow(QUuid::createUuid(), "A note", "note"),
                Fixture::documentRow(QUuid::createUuid(), "C template", "template")});
        f->backend.script(
            "GET", Fixture::documents,
            Fixture::reply(
                200,
                QJsonArray{Fixture::documentRow(QUuid::createUuid(), "B template", "template"),
                           Fixture::documentRow(QUuid::createUuid(), "A note", "note"),
                           Fixture::documentRow(QUuid::createUuid(), "C template", "template")},
                true));
        TemplatesViewServices services{&f->vault, &f->clipboard, &f->language.strings, {}};
        view = std::make_unique<TemplatesView>(Fixture::user, f->model, services);
        view->show();
        // A write makes the next list read go to the backend, where it waits.
        f->backend.script("PATCH", Fixture::documents, Fixture::reply(204));
        zered::testsupport::awaitTask(f->vault.renameDocument(QUuid::createUuid(), "x"));
        view->reloadTemplates();
        QTRY_COMPARE(f->backend.requestsTo("GET", Fixture::documents).size(), 2);
        QVERIFY(view->isLoading() && view->spinner() && view->cards().isEmpty());
        f->backend.releaseHeld();
        QTRY_VERIFY(!view->isLoading());
        QCOMPARE(cardTitles(), (QStringList{"B template", "C template"}));

        f->model.setAllVaultDocuments({});
        QVERIFY(view->emptyState() && view->cards().isEmpty());
        view->emptyState()->createButton()->click();
        QVERIFY(f->model.isShowingAddVaultItem());
        QCOMPARE(f->model.preferredVaultCategory(), std::optional(VaultCategory::Template));
    }

    // A tab made out of sight builds its widgets when it is shown (its first show reloads, which
    // puts the spinner where a grid built earlier would have gone) or when they are asked for.
    void widgetsAreBuiltWhenShownOrAskedFor()
    {
        signIn({Fixture::documentRow(QUuid::createUuid(), "B template", "template"),
                Fixture::documentRow(QUuid::createUuid(), "C template", "template")});
        TemplatesViewServices services{&f->vault, &f->clipboard, &f->language.strings, {}};
        view = std::make_unique<TemplatesView>(Fixture::user, f->model, services);
        QVERIFY(view->findChildren<TemplateCard*>().isEmpty());
        f->language.strings.setLanguage(QStringLiteral("fr"));
        QVERIFY(view->findChildren<TemplateCard*>().isEmpty());
        QCOMPARE(cardTitles(), (QStringList{"B template", "C template"}));
        QCOMPARE(view->newTemplateButton()->text(), QStringLiteral("Nouveau template →"));

        auto other = std::make_unique<TemplatesView>(Fixture::user, f->model, services);
        other->resize(1000, 800);
        other->show();
        QTRY_VERIFY(!other->isLoading());
        QCOMPARE(other->findChildren<TemplateCard*>().size(), 2);
        QCOMPARE(other->newTemplateButton()->text(), QStringLiteral("Nouveau template →"));
    }

    // A long grid shows its first cards at once and the others a slice at a time, in the list's
    // order, two to a row; a rebuild while slices are still to come starts over without them.
    void aLongGridComesInSlices()
    {
        QJsonArray rows;
        QStringList titles;
        for (int i = 0; i < 21; ++i) {
            titles.append(QStringLiteral("Template %1").arg(i));
            rows.append(Fixture::documentRow(QUuid::createUuid(), titles.last(), "template"));
        }
        signIn(rows);
        makeView();
        // The cards of the grid on screen (a replaced grid is hidden, then deleted later).
        const auto built = [this] {
            int n = 0;
            for (TemplateCard* card : view->findChildren<TemplateCard*>()) {
                const QWidget* grid = card->parentWidget();
                n += !(grid->isHidden() && grid->testAttribute(Qt::WA_WState_ExplicitShowHide));
            }
            return n;
        };
        QTRY_COMPARE(built(), 21);
        f->language.strings.setLanguage(QStringLiteral("fr"));
        QVERIFY(built() > 0 && built() < 21);
        f->language.strings.setLanguage(QStringLiteral("en"));
        QVERIFY(built() > 0 && built() < 21);
        QTRY_COMPARE(built(), 21);
        QCOMPARE(cardTitles(), titles);
        QTRY_VERIFY(view->cards().last()->geometry().top() >
                    view->cards().first()->geometry().top());
        for (qsizetype i = 0; i < 21; ++i) {
            const QRect at = view->cards()[i]->geometry();
            const QRect first = view->cards()[i % 2]->geometry();
            QCOMPARE(at.left(), first.left());
            if (i >= 2)
                QVERIFY(at.top() > view->cards()[i - 2]->geometry().top());
        }
    }

    // A tab shown while something moves (its own fade in) builds the cards that can be seen at
    // once, rows down past its bottom, and the others once all is at rest (a card added meanwhile
    // would cost a frame of the motion); grown taller meanwhile, it builds what can then be seen.
    void aTabArrivingBuildsTheRestAtRest()
    {
        QJsonArray rows;
        for (int i = 0; i < 21; ++i) {
            QJsonObject row = Fixture::documentRow(
                QUuid::createUuid(), QStringLiteral("Template %1").arg(i), "template");
            // Cards taller than the least a card takes.
            row.insert("content_text", "What shipped.\nWhat slipped.\nWhat comes next.");
            rows.append(row);
        }
        signIn(rows);
        TemplatesViewServices services{&f->vault, &f->clipboard, &f->language.strings, {}};
        view = std::make_unique<TemplatesView>(Fixture::user, f->model, services);
        view->resize(1000, 800);
        PacedAnimation motion;
        motion.setStartValue(0.0);
        motion.setEndValue(1.0);
        motion.setDuration(600000);
        motion.start();
        view->show();
        QTRY_VERIFY(!view->isLoading());
        const auto built = [this] { return view->findChildren<TemplateCard*>(); };
        // Bottom edge of the lowest card built, in the tab.
        const auto reach = [&] {
            int bottom = 0;
            for (TemplateCard* card : built())
                bottom = std::max(bottom, card->mapTo(view.get(), QPoint(0, card->height())).y());
            return bottom;
        };
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(built().size() < 21);
        QCOMPARE(built().size() % 2, 0);
        QTRY_VERIFY(reach() >= view->height());

        view->resize(1000, 1500);
        QTRY_VERIFY(reach() >= view->height());
        QVERIFY(built().size() < 21);

        // The cards on screen are drawn where and as large as they were while the rest come.
        TemplateCard* first = built().first();
        const QRect firstAt = first->geometry();
        QList<QRect> drawnAt;
        EventWatch watch(first, QEvent::Paint, [&] { drawnAt.append(first->geometry()); });
        motion.stop();
        QTRY_COMPARE(built().size(), 21);
        QTRY_VERIFY(built().last()->y() > built()[18]->y() && built().last()->isVisible());
        for (const QRect& at : drawnAt)
            QCOMPARE(at, firstAt);
        QCOMPARE(first->geometry(), firstAt);
        QStringList titles;
        for (TemplateCard* card : view->cards())
            titles.append(card->templateDocument().title);
        QCOMPARE(titles.first(), QStringLiteral("Template 0"));
        QCOMPARE(titles.last(), QStringLiteral("Template 20"));
    }

    // Saving from the panel writes title and text and leaves the stored answers alone; the open
    // panel takes the change only when it still shows that template.
    void panelChanges()
    {
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        signIn({Fixture::documentRow(first, "First", "template"),
                Fixture::documentRow(second, "Second", "template")});
        f->backend.script("PATCH", Fixture::documents, Fixture::reply(204));
        f->backend.script("DELETE", Fixture::documents, Fixture::reply(204));
        makeView();

        view->openTemplate(view->templates()[0]);
        QVERIFY(view->detailPanel());
        const TemplateDetailCallbacks firstPanel = panel;
        firstPanel.onSave(QStringLiteral("First v2"), QStringLiteral("New text"));
        QTRY_COMPARE(panelDocuments.size(), 2);
        QCOMPARE(panelDocuments.last().title, QStringLiteral("First v2"));
        QCOMPARE(panelDocuments.last().contentText,
                 std::optional<QString>(QStringLiteral("New text")));
        QJsonObject body =
            f->backend.requestsTo("PATCH", Fixture::documents).last().json().toObject();
        QVERIFY(body.contains("updated_at"));
        body.remove("updated_at");
        QCOMPARE(body, (QJsonObject{{"title", "First v2"}, {"content_text", "New text"}}));

        // Another template open meanwhile: a late rename of the first leaves it as it is.
        view->openTemplate(view->templates()[1]);
        const int handed = int(panelDocuments.size());
        firstPanel.onRename(QStringLiteral("Renamed"));
        QTRY_COMPARE(f->backend.requestsTo("PATCH", Fixture::documents).size(), 2);
        QTest::qWait(50);
        QCOMPARE(panelDocuments.size(), handed);
        QCOMPARE(view->selectedTemplate()->title, QStringLiteral("Second"));

        // Deleting from the panel closes it after the reload; a storage file is never removed.
        panel.onDelete();
        QTRY_VERIFY(!view->selectedTemplate());
        const auto deletes = f->backend.requestsTo("DELETE", Fixture::documents);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes[0].queryValue("id").toLower(),
                 "eq." + second.toString(QUuid::WithoutBraces));
        for (const auto& request : f->backend.requests())
            QVERIFY(!request.path.startsWith("/storage/"));
    }

    // Left to itself the tab opens the Vault's document detail view: its save
    // writes the template and its close ends the selection.
    void opensInTheVaultDetailView()
    {
        const QUuid id = QUuid::createUuid();
        signIn({Fixture::documentRow(id, "Reviewer", "template")});
        f->backend.script("PATCH", Fixture::documents, Fixture::reply(204));
        DocumentPreviewLoader previews(f->client);
        TemplatesViewServices services{
            &f->vault, &f->clipboard, &f->language.strings, {}, &previews};
        view = std::make_unique<TemplatesView>(Fixture::user, f->model, services);
        view->resize(1000, 800);
        view->show();
        QTRY_VERIFY(!view->isLoading());

        view->openTemplate(view->templates()[0]);
        auto* detail = qobject_cast<VaultDocumentDetailView*>(view->detailPanel());
        QVERIFY(detail && detail->isVisible());
        QCOMPARE(detail->document().id, id);
        detail->setEditedTitle(QStringLiteral("Reviewer v2"));
        detail->updateDraftContent(QStringLiteral("Check the diff."));
        detail->saveChanges();
        QTRY_COMPARE(f->backend.requestsTo("PATCH", Fixture::documents).size(), 1);
        const QJsonObject body =
            f->backend.requestsTo("PATCH", Fixture::documents)[0].json().toObject();
        QCOMPARE(body.value("title").toString(), QStringLiteral("Reviewer v2"));
        QCOMPARE(body.value("content_text").toString(), QStringLiteral("Check the diff."));
        QTRY_COMPARE(view->selectedTemplate()->title, QStringLiteral("Reviewer v2"));
        QCOMPARE(view->detailPanel(), detail);

        QTest::mouseClick(detail->closeButton(), Qt::LeftButton);
        QVERIFY(!view->selectedTemplate());
        QVERIFY(!view->detailPanel());
        view.reset(); // before the preview loader it was given
    }

    // A template whose text asks questions opens with nothing to save and nothing stored (the
    // slider's starting place is no answer); each answer is stored as a form's answers are and
    // stays when the template opens again; "Change" offers the user's folders and a move is stored.
    void panelKeepsAnswersAndMoves()
    {
        const QUuid id = QUuid::createUuid();
        const QUuid folder = QUuid::createUuid();
        QJsonObject row = Fixture::documentRow(id, "Cold email", "template");
        row.insert("content_text",
                   "Write a cold email.\n- [SLIDER:0-100] Length\n- [TOGGLE] Add a PS");
        signIn({row});
        scriptFolder(folder, "Sales");
        f->backend.script("PATCH", Fixture::documents, Fixture::reply(204));
        VaultAnswerWriter answers([this](QUuid document, InteractiveResponse responses) {
            return f->vault.updateInteractiveResponses(document, std::move(responses));
        });
        DocumentPreviewLoader previews(f->client);
        TemplatesViewServices services{&f->vault, &f->clipboard, &f->language.strings,
                                       {},        &previews,     &answers};
        view = std::make_unique<TemplatesView>(Fixture::user, f->model, services);
        view->resize(1000, 800);
        view->show();
        QTRY_VERIFY(!view->isLoading());
        const auto patches = [this](const QString& key) {
            QList<QJsonValue> values;
            for (const auto& request : f->backend.requestsTo("PATCH", Fixture::documents))
                if (request.json().toObject().contains(key))
                    values.append(request.json().toObject().value(key));
            return values;
        };

        view->openTemplate(view->templates()[0]);
        auto* detail = qobject_cast<VaultDocumentDetailView*>(view->detailPanel());
        QVERIFY(detail && detail->formView());
        QVERIFY(!detail->hasUnsavedChanges());
        QTest::qWait(50);
        QVERIFY(patches("interactive_responses").isEmpty());

        InteractiveResponse answered = detail->draftResponses();
        answered.toggleValues = QMap<QString, bool>{{"q1", true}};
        detail->applyFormResponses(answered);
        QVERIFY(!detail->hasUnsavedChanges());
        QTRY_COMPARE(patches("interactive_responses").size(), 1);
        QCOMPARE(patches("interactive_responses")[0].toObject().value("toggleValues").toObject(),
                 (QJsonObject{{"q1", true}}));
        QCOMPARE(patches("interactive_responses")[0].toObject().value("sliderValues").toObject(),
                 QJsonObject());

        QTRY_COMPARE(view->folders().size(), 1);
        detail->moveToFolder(view->folders()[0]);
        QCOMPARE(detail->currentFolderName(), QStringLiteral("Sales"));
        QTRY_COMPARE(patches("folder_id").size(), 1);
        QCOMPARE(QUuid::fromString(patches("folder_id")[0].toString()), folder);
        QTRY_COMPARE(view->selectedTemplate()->folderId, std::optional(folder));

        // Opened again (the list may not have the answers yet): they are there, nothing to save.
        QTest::mouseClick(detail->closeButton(), Qt::LeftButton);
        QVERIFY(!view->detailPanel());
        view->openTemplate(view->templates()[0]);
        detail = qobject_cast<VaultDocumentDetailView*>(view->detailPanel());
        QCOMPARE(detail->draftResponses().toggleValues, answered.toggleValues);
        QVERIFY(!detail->hasUnsavedChanges());
        QTRY_VERIFY(!answers.isBusy(id));
        view.reset(); // before the preview loader it was given
    }

    // A change the backend refuses, or cannot be reached for, is told in the open panel; the
    // panel, the card and the backend keep agreeing (the stored value shows), and what the user
    // typed stays to be sent again. Sent again and stored, it shows as any change does.
    void aRefusedChangeIsToldInThePanel_data()
    {
        addPanelChanges({"title", "save", "folder", "tags"});
    }
    void aRefusedChangeIsToldInThePanel()
    {
        QFETCH(QString, change);
        QFETCH(bool, reachable);
        const QUuid folder = QUuid::createUuid();
        QJsonObject row = Fixture::documentRow(QUuid::createUuid(), "Reviewer", "template");
        row.insert("content_text", "Check the diff.");
        row.insert("tags", QJsonArray{"code"});
        signIn({row});
        scriptFolder(folder, "Reviews");
        makeDetailView();
        view->openTemplate(view->templates()[0]);
        VaultDocumentDetailView* panel = detail();
        QVERIFY(panel);
        QTRY_COMPARE(view->folders().size(), 1);
        if (reachable)
            f->backend.script("PATCH", Fixture::documents,
                              Fixture::reply(503, QJsonObject{{"message", "Service unavailable"}}));
        else
            f->backend.stop();

        changeInPanel(panel, change, "Reviewer");
        verifyToldNotStored(panel, change, reachable);
        if (QTest::currentTestFailed())
            return;
        // The stored values show, in the panel as on the card.
        QCOMPARE(view->cards().size(), 1);
        verifyShowsStored(panel, {*view->selectedTemplate(), view->cards()[0]->templateDocument()},
                          "Reviewer", "Check the diff.", {"code"});
        verifyKeptToSendAgain(panel, change, "Reviewer", {"code"});
        if (QTest::currentTestFailed() || !reachable)
            return;

        // Stored this time; the reload brings the stored row.
        QJsonObject stored = row;
        if (change == "title") {
            stored.insert("title", "Reviewer renamed");
        } else if (change == "save") {
            stored.insert("title", "Reviewer saved");
            stored.insert("content_text", "new text");
        } else if (change == "folder") {
            stored.insert("folder_id", folder.toString(QUuid::WithoutBraces));
        } else {
            stored.insert("tags", QJsonArray{"code", "urgent"});
        }
        f->backend.script("PATCH", Fixture::documents, Fixture::reply(204));
        f->backend.script("GET", Fixture::documents, Fixture::reply(200, QJsonArray{stored}));
        changeInPanel(panel, change, "Reviewer");
        QTRY_COMPARE(f->backend.requestsTo("PATCH", Fixture::documents).size(), 2);
        QTRY_VERIFY(panel->document().title != "Reviewer" || panel->document().folderId ||
                    panel->document().tags.size() == 2);
        const auto sameAsPanel = [&](const VaultDocument& card) {
            const VaultDocument& open = panel->document();
            return card.title == open.title && card.contentText == open.contentText &&
                   card.folderId == open.folderId && card.tags == open.tags;
        };
        QTRY_VERIFY(view->cards().size() == 1 && sameAsPanel(view->cards()[0]->templateDocument()));
        QVERIFY(panel->notStoredNote()->isHidden());
        QCOMPARE(panel->notStoredText(), QString());
        QVERIFY(!panel->hasUnsavedChanges());
    }

    // A change to a template deleted elsewhere matches no row: the panel tells it and keeps what
    // the user typed there (to copy, or to save as a new template), and the grid drops the card.
    void aChangeToADeletedTemplateIsTold_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"title", "save", "folder", "tags"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void aChangeToADeletedTemplateIsTold()
    {
        QFETCH(QString, change);
        QJsonObject row = Fixture::documentRow(QUuid::createUuid(), "Reviewer", "template");
        row.insert("content_text", "Check the diff.");
        row.insert("tags", QJsonArray{"code"});
        const QJsonObject other = Fixture::documentRow(QUuid::createUuid(), "Weekly", "template");
        signIn({row, other});
        scriptFolder(QUuid::createUuid(), "Reviews");
        makeDetailView();
        QCOMPARE(cardTitles(), (QStringList{"Reviewer", "Weekly"}));
        view->openTemplate(view->templates()[0]);
        VaultDocumentDetailView* panel = detail();
        QVERIFY(panel);
        QTRY_COMPARE(view->folders().size(), 1);
        f->backend.script("PATCH", Fixture::documents, Fixture::reply(200, QJsonArray{}));
        f->backend.script("GET", Fixture::documents, Fixture::reply(200, QJsonArray{other}));

        changeInPanel(panel, change, "Reviewer");
        QTRY_VERIFY(!panel->notStoredText().isEmpty());
        QCOMPARE(panel->notStoredText(),
                 notStoredPrefix(change) + QStringLiteral("This document no longer exists."));
        QVERIFY(panel->notStoredNote()->isVisible());
        // The tag editor's Save pops in.
        QTRY_VERIFY(change != "tags" || panel->tagsSaveButton()->isVisible());
        verifyKeptToSendAgain(panel, change, "Reviewer", {"code"});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(detail(), panel);
        QTRY_COMPARE(cardTitles(), QStringList{"Weekly"});
    }

    // A new template the backend refuses once its sheet has closed (the user did not wait for
    // "Saving..."): told above the grid, as a refused delete is, and what the user typed comes
    // back in the sheet that "Try again" opens (or the next one New Template opens). Left for
    // another page before the refusal came, the tab tells it at the next visit.
    void aNewTemplateRefusedAfterItsSheetClosedIsTold_data()
    {
        QTest::addColumn<bool>("leftMeanwhile");
        QTest::addColumn<bool>("tryAgain");
        QTest::newRow("on the tab") << false << true;
        QTest::newRow("on another page") << true << true;
        QTest::newRow("on the tab, New Template instead") << false << false;
    }
    void aNewTemplateRefusedAfterItsSheetClosedIsTold()
    {
        QFETCH(bool, leftMeanwhile);
        QFETCH(bool, tryAgain);
        signIn({});
        makeDetailView();
        QTRY_VERIFY(view->emptyState() && view->emptyState()->isVisible());
        QWidget host;
        host.resize(900, 760);
        host.show();
        QPointer<AddTemplateView> sheet;
        sheet = new AddTemplateView(
            Fixture::user,
            [&](const VaultDocument& d) { storeNewTemplate(d, f->vault, f->model, sheet); },
            [&] { sheet->hide(); }, &host);
        sheet->show();
        QTest::keyClicks(sheet->titleField(), "Reviewer");
        QTest::keyClicks(sheet->tagField(), "code ");
        QTest::keyClicks(sheet->contentEditor(), "Check the diff.");
        QTest::keyClicks(sheet->noteField(), "Fridays");
        f->backend.script(
            "POST", Fixture::documents,
            Fixture::reply(403, QJsonObject{{"message", "new row violates row-level security"}},
                           true));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(f->backend.requestsTo("POST", Fixture::documents).size(), 1);
        QVERIFY(sheet->isSaving());
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QVERIFY(sheet->isHidden());
        if (leftMeanwhile)
            view->hide();
        LogCapture log;
        f->backend.releaseHeld();
        QTRY_COMPARE(log.countStartingWith("[AddTemplateView] Template save failed: "), 1);
        if (leftMeanwhile) {
            view.reset();
            makeDetailView();
        }

        FailureNote* note = view->unsavedNote();
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->accessibleName(),
                 QStringLiteral("\u201CReviewer\u201D was not saved. Failed to save template: "
                                "new row violates row-level security"));
        QTRY_VERIFY(view->emptyState() && view->emptyState()->isVisible());
        // Above the grid, under the header.
        QVERIFY(note->mapTo(view.get(), QPoint()).y() <
                view->emptyState()->mapTo(view.get(), QPoint()).y());
        QVERIFY(note->mapTo(view.get(), QPoint()).y() >
                view->newTemplateButton()->mapTo(view.get(), QPoint()).y());
        QVERIFY(testsupport::heardAsOutcome(note,
                                            QStringLiteral("\u201CReviewer\u201D was not saved")));
        auto* again = note->findChild<PillButton*>();
        QVERIFY(again && again->isVisible());
        QCOMPARE(again->accessibleName(), QStringLiteral("Try again"));
        // Read beside the line, as the one thing in it to act on.
        QCOMPARE(QAccessible::queryAccessibleInterface(note)->childCount(), 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(note)->child(0)->object(), again);
        f->language.strings.setLanguage(QStringLiteral("fr"));
        QTRY_VERIFY(note->accessibleName().startsWith(
            QStringLiteral("\u00AB\u00A0Reviewer\u00A0\u00BB n'a pas été enregistré. ")));
        QCOMPARE(again->accessibleName(), QStringLiteral("Réessayer"));
        f->language.strings.setLanguage(QStringLiteral("en"));

        // Try again: the new-template sheet, asked for as its button does, opens with it all
        // (the main window gives the sheet what the memory kept), and the note goes.
        if (tryAgain)
            again->click();
        else
            view->newTemplateButton()->click();
        QVERIFY(f->model.isShowingAddVaultItem());
        QCOMPARE(f->model.preferredVaultCategory(), std::optional(VaultCategory::Template));
        const std::optional<VaultDocument> typed =
            TemplatesViewMemory::of(f->model).takeTemplateDraft();
        QVERIFY(typed);
        QVERIFY(note->isHidden());
        auto* next = new AddTemplateView(Fixture::user, {}, {}, &host);
        next->fill(*typed);
        QCOMPARE(next->title(), QStringLiteral("Reviewer"));
        QCOMPARE(next->content(), QStringLiteral("Check the diff."));
        QCOMPARE(next->note(), QStringLiteral("Fridays"));
        QCOMPARE(next->tags(), QStringList{"code"});
        QVERIFY(next->saveButton()->isEnabled());
        // Told once.
        view->hide();
        view.reset();
        makeDetailView();
        QVERIFY(view->unsavedNote()->isHidden());
    }

    // A form's answers the backend refuses, or cannot be reached for, are told in the panel
    // showing them, which keeps them on screen; the template opened again shows the stored ones.
    // Given again and stored, the note goes. Refused once no panel shows the template, its next
    // panel tells.
    void refusedAnswersAreTold_data() { addAnswerRefusals(); }
    void refusedAnswersAreTold()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, reachable);
        const QUuid id = QUuid::createUuid();
        QJsonObject row = Fixture::documentRow(id, "Cold email", "template");
        row.insert("content_text", "Write a cold email.\n- [TOGGLE] Add a PS");
        signIn({row, Fixture::documentRow(QUuid::createUuid(), "Other", "template")});
        makeDetailView();
        const auto patches = [this] {
            return f->backend.requestsTo("PATCH", Fixture::documents).size();
        };
        view->openTemplate(view->templates()[0]);
        VaultDocumentDetailView* panel = detail();
        QVERIFY(panel && panel->formView());
        const InteractiveResponse stored = panel->draftResponses();
        if (reachable)
            f->backend.script("PATCH", Fixture::documents,
                              Fixture::reply(503, QJsonObject{{"message", "Service unavailable"}},
                                             !meanwhile.isEmpty()));
        else
            f->backend.stop();

        changeInPanel(panel, "answers", "Cold email");
        const InteractiveResponse given = panel->formView()->responses();
        QVERIFY(given != stored);
        if (!meanwhile.isEmpty()) {
            QTRY_COMPARE(patches(), 1);
            if (meanwhile == "closed")
                detail()->closeButton()->click();
            else
                view->openTemplate(view->templates()[1]);
            QSignalSpy reloaded(&f->model, &ChatViewModel::allVaultDocumentsChanged);
            f->backend.releaseHeld();
            QTRY_COMPARE(reloaded.size(), 1);
            if (meanwhile == "another")
                QVERIFY(detail()->notStoredNote()->isHidden());
            view->openTemplate(view->templates()[0]);
            panel = detail();
            verifyAnswersToldNotStored(panel, stored, true);
            return;
        }
        verifyAnswersToldNotStored(panel, given, reachable);
        if (QTest::currentTestFailed())
            return;
        if (reachable) {
            // Any answer changed sends the whole set again; stored, nothing is told.
            f->backend.script("PATCH", Fixture::documents, Fixture::reply(204));
            changeInPanel(panel, "answers", "Cold email");
            QVERIFY(panel->notStoredNote()->isHidden());
            QTRY_COMPARE(patches(), 2);
            QTRY_VERIFY(!VaultAnswerWriter::of(f->vault).isBusy(id));
            QVERIFY(panel->notStoredNote()->isHidden());
            QCOMPARE(panel->notStoredText(), QString());
            const InteractiveResponse storedNow = panel->formView()->responses();
            // Opened again, it shows the answers stored.
            detail()->closeButton()->click();
            view->openTemplate(view->templates()[0]);
            verifyFormShows(detail(), storedNow);
            return;
        }
        // Opened again, it shows the answers stored, not those refused.
        detail()->closeButton()->click();
        view->openTemplate(view->templates()[0]);
        verifyFormShows(detail(), stored);
        QVERIFY(detail()->notStoredNote()->isHidden());
    }

    // A refusal that comes after the panel closed, showed another template or went with the tab
    // (the user is on another page) is told at the template's next opening, with the title the
    // user typed there to send again.
    void aLateRefusalIsToldAtTheNextOpening_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("panel closed") << QStringLiteral("closed");
        QTest::newRow("another template opened") << QStringLiteral("another");
        QTest::newRow("tab left") << QStringLiteral("left");
    }
    void aLateRefusalIsToldAtTheNextOpening()
    {
        QFETCH(QString, meanwhile);
        const QUuid first = QUuid::createUuid();
        signIn({Fixture::documentRow(first, "First", "template"),
                Fixture::documentRow(QUuid::createUuid(), "Second", "template")});
        makeDetailView();
        view->openTemplate(view->templates()[0]);
        f->backend.script(
            "PATCH", Fixture::documents,
            Fixture::reply(503, QJsonObject{{"message", "Service unavailable"}}, true));
        detail()->titleEditButton()->click();
        detail()->titleField()->selectAll();
        QTest::keyClicks(detail()->titleField(), "First renamed");
        QTest::keyClick(detail()->titleField(), Qt::Key_Return);
        QTRY_COMPARE(f->backend.requestsTo("PATCH", Fixture::documents).size(), 1);
        if (meanwhile == "closed")
            detail()->closeButton()->click();
        else if (meanwhile == "another")
            view->openTemplate(view->templates()[1]);
        else
            view->hide();
        QVERIFY(!detail() || detail()->document().id != first);
        QSignalSpy reloaded(&f->model, &ChatViewModel::allVaultDocumentsChanged);
        f->backend.releaseHeld();
        QTRY_COMPARE(reloaded.size(), 1);
        if (meanwhile == "another")
            QCOMPARE(detail()->notStoredText(), QString());
        if (meanwhile == "left") {
            // The window deletes the tab it hid, and makes another for the next visit.
            view.reset();
            makeDetailView();
        } else {
            view->openTemplate(view->templates()[0]);
        }
        VaultDocumentDetailView* panel = detail();
        QVERIFY(panel);
        QCOMPARE(panel->document().id, first);
        QCOMPARE(panel->notStoredText(), QStringLiteral("Failed to rename: Service unavailable"));
        QVERIFY(panel->notStoredNote()->isVisible());
        QVERIFY(panel->isEditingTitle());
        QCOMPARE(panel->titleField()->text(), QStringLiteral("First renamed"));
        QCOMPARE(panel->titleLabel()->text(), QStringLiteral("First"));
        QCOMPARE(view->cards()[0]->templateDocument().title, QStringLiteral("First"));
    }

    // A delete the backend refuses, or cannot be reached for, is told above the grid, where the
    // template's card stays (by the next visit of the tab when the answer came after the user
    // left it); from the panel, the panel closes as after any delete, and what was typed in it
    // comes back at the template's next opening. Asked again and done, the card and the note go.
    void aRefusedDeleteIsTold_data()
    {
        QTest::addColumn<bool>("fromPanel");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("leftMeanwhile");
        QTest::newRow("from a card") << false << true << false;
        QTest::newRow("from the panel") << true << true << false;
        QTest::newRow("from a card, backend gone") << false << false << false;
        QTest::newRow("from the panel, backend gone") << true << false << false;
        QTest::newRow("from a card, tab left before the answer") << false << true << true;
    }
    void aRefusedDeleteIsTold()
    {
        QFETCH(bool, fromPanel);
        QFETCH(bool, reachable);
        QFETCH(bool, leftMeanwhile);
        const QJsonObject weekly =
            Fixture::documentRow(QUuid::createUuid(), "Weekly report", "template");
        signIn({weekly, Fixture::documentRow(QUuid::createUuid(), "Code review", "template")});
        makeDetailView();
        if (reachable)
            f->backend.script("DELETE", Fixture::documents,
                              Fixture::reply(503, QJsonObject{{"message", "Service unavailable"}},
                                             leftMeanwhile));
        else
            f->backend.stop();
        if (fromPanel) {
            view->openTemplate(view->templates()[1]);
            detail()->titleEditButton()->click();
            QTest::keyClicks(detail()->titleField(), " v2");
            detail()->deleteButton()->click();
        } else {
            view->cards()[1]->deleteButton()->click();
        }
        if (leftMeanwhile) {
            QTRY_COMPARE(f->backend.requestsTo("DELETE", Fixture::documents).size(), 1);
            view->hide();
            QSignalSpy reloaded(&f->model, &ChatViewModel::allVaultDocumentsChanged);
            f->backend.releaseHeld();
            QTRY_COMPARE(reloaded.size(), 1);
            view.reset();
            makeDetailView();
        }
        const auto* note = view->findChild<QWidget*>(QStringLiteral("templatesDeleteNote"));
        QVERIFY(note);
        QTRY_VERIFY(note->isVisible());
        const QString told = QStringLiteral("\u201CCode review\u201D was not deleted. "
                                            "Failed to delete: ");
        QVERIFY2(note->accessibleName().startsWith(told), qPrintable(note->accessibleName()));
        if (reachable)
            QCOMPARE(note->accessibleName(), told + QStringLiteral("Service unavailable"));
        QCOMPARE(cardTitles(), (QStringList{"Weekly report", "Code review"}));
        if (fromPanel) {
            QTRY_VERIFY(!view->detailPanel());
            view->openTemplate(view->templates()[1]);
            QVERIFY(detail()->isEditingTitle());
            QCOMPARE(detail()->titleField()->text(), QStringLiteral("Code review v2"));
            detail()->closeButton()->click();
        }
        f->language.strings.setLanguage(QStringLiteral("fr"));
        QTRY_VERIFY(note->accessibleName().startsWith(
            QStringLiteral("\u00AB\u00A0Code review\u00A0\u00BB n'a pas été supprimé. ")));
        f->language.strings.setLanguage(QStringLiteral("en"));
        if (leftMeanwhile) {
            // Told once: the visit after shows none.
            view->hide();
            view.reset();
            makeDetailView();
            note = view->findChild<QWidget*>(QStringLiteral("templatesDeleteNote"));
            QVERIFY(note->isHidden());
        }
        if (!reachable)
            return;

        f->backend.script("DELETE", Fixture::documents, Fixture::reply(204));
        f->backend.script("GET", Fixture::documents, Fixture::reply(200, QJsonArray{weekly}));
        QTRY_COMPARE(view->cards().size(), 2);
        view->cards()[1]->deleteButton()->click();
        QVERIFY(note->isHidden());
        QTRY_COMPARE(cardTitles(), QStringList{"Weekly report"});
        QVERIFY(note->isHidden());
    }

    // The main window makes the tab anew at each visit: going to another page and back keeps
    // what the user typed in the open template, its panel open again as it was left. A panel with
    // nothing typed is not brought back, nor an edit once its user signed out.
    void anEditOutlivesAVisitToAnotherPage_data()
    {
        addPanelEdits("signedOut", "title, signed out meanwhile");
    }
    void anEditOutlivesAVisitToAnotherPage()
    {
        QFETCH(QString, edit);
        QFETCH(bool, signedOut);
        const QUuid id = QUuid::createUuid();
        QJsonObject row = Fixture::documentRow(id, "Call list", "template");
        row.insert("content_text", "- [ ] call back");
        row.insert("tags", QJsonArray{"a"});
        signIn({row, Fixture::documentRow(QUuid::createUuid(), "Other", "template")});
        makeDetailView();
        view->openTemplate(view->templates()[0]);
        leaveEditInPanel(detail(), edit);
        // Off to another page: the window hides the tab and deletes it.
        view->hide();
        view.reset();
        if (signedOut) {
            f->model.setUserId(std::nullopt);
            f->model.setUserId(Fixture::user);
            QTRY_COMPARE(f->model.allVaultDocuments().size(), 2);
        }
        makeDetailView();
        if (edit.isEmpty() || signedOut) {
            QVERIFY(!view->selectedTemplate());
            QVERIFY(!view->detailPanel());
            return;
        }
        VaultDocumentDetailView* panel = detail();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->document().id, id);
        verifyEditBack(panel, edit);
    }

    // However the panel is left with an edit not stored (its close button, Escape, a click on
    // the dimmed page, another template opened), nothing is sent and the edit is there at the
    // template's next opening; the other template shows its own values meanwhile.
    void anEditOutlivesEveryWayOutOfThePanel_data() { addWaysOut(); }
    void anEditOutlivesEveryWayOutOfThePanel()
    {
        QFETCH(QString, edit);
        QFETCH(QString, way);
        const QUuid id = QUuid::createUuid();
        QJsonObject row = Fixture::documentRow(id, "Call list", "template");
        row.insert("content_text", "- [ ] call back");
        row.insert("tags", QJsonArray{"a"});
        signIn({row, Fixture::documentRow(QUuid::createUuid(), "Other", "template")});
        makeDetailView();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTest::mouseClick(view->cards()[0], Qt::LeftButton);
        QPointer<VaultDocumentDetailView> panel = detail();
        QVERIFY(panel);
        QCOMPARE(panel->document().id, id);
        leaveEditInPanel(panel, edit);
        if (way == "another") {
            view->openTemplate(view->templates()[1]);
            QVERIFY(detail());
            QCOMPARE(detail()->document().title, QStringLiteral("Other"));
            QVERIFY(!detail()->holdsDraft());
        } else {
            leavePanel(panel, way);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(!view->selectedTemplate());
            QTRY_VERIFY(!panel);
        }
        QVERIFY(f->backend.requestsTo("PATCH", Fixture::documents).isEmpty());

        view->openTemplate(view->templates()[0]);
        QVERIFY(detail());
        QCOMPARE(detail()->document().id, id);
        verifyEditBack(detail(), edit);
    }

    // The documents' read ends early (the server ignores the paging filter): the grid shows the
    // templates among the documents read, and a note above it says that others may be missing;
    // a reload that reads the whole list takes it away. With no template among the documents
    // read, the note says it alone: not also "No templates yet".
    void aShortReadIsToldAboveTheGrid_data()
    {
        QTest::addColumn<int>("notesFirst");
        QTest::newRow("templates among those read") << 0;
        QTest::newRow("none among those read") << 3;
    }
    void aShortReadIsToldAboveTheGrid()
    {
        QFETCH(int, notesFirst);
        f->backend.setPagesLists(true);
        f->backend.setRowCap(3);
        f->backend.setIgnoresFilters(true);
        QStringList ids;
        for (int i = 0; i < 10; ++i)
            ids.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
        ids.sort();
        QJsonArray rows;
        for (const QString& id : std::as_const(ids))
            rows.append(Fixture::documentRow(QUuid::fromString(id), id,
                                             rows.size() < notesFirst ? "note" : "template"));
        f->backend.script("GET", Fixture::documents, Fixture::reply(200, rows));
        f->model.setUserId(Fixture::user);
        QTRY_COMPARE(f->model.allVaultDocuments().size(), 3);
        makeView();
        QCOMPARE(view->cards().size(), 3 - notesFirst);
        QCOMPARE(view->emptyState() != nullptr, false);
        QVERIFY(view->readNote()->isVisible());
        QCOMPARE(view->readNote()->heading(), QStringLiteral("The list is incomplete"));
        QCOMPARE(
            view->readNote()->reason(),
            QStringLiteral("Only 3 of your 10 documents could be read (the server kept sending "
                           "the same ones again). Templates among the others are not shown."));
        const auto top = [this](QWidget* w) { return w->mapTo(view.get(), QPoint()).y(); };
        if (!view->cards().isEmpty())
            QVERIFY(top(view->readNote()) < top(view->cards()[0]));

        f->backend.setIgnoresFilters(false);
        QCoro::Task<void> reload = view->reloadTemplates();
        // Not told over the reload's spinner.
        QVERIFY(view->readNote()->isHidden());
        awaitTask(std::move(reload));
        QCOMPARE(view->cards().size(), 10 - notesFirst);
        QVERIFY(view->readNote()->isHidden());
    }

    // Deleting from the panel on a slow backend while the user closed it and opened another
    // template: that one stays open.
    void lateDeleteLeavesTheNextPanelOpen()
    {
        const QUuid first = QUuid::createUuid();
        const QUuid second = QUuid::createUuid();
        signIn({Fixture::documentRow(first, "First", "template"),
                Fixture::documentRow(second, "Second", "template")});
        f->backend.script("DELETE", Fixture::documents, Fixture::reply(204, {}, true));
        makeView();
        view->openTemplate(view->templates()[0]);
        panel.onDelete();
        QTRY_COMPARE(f->backend.requestsTo("DELETE", Fixture::documents).size(), 1);
        panel.onDismiss();
        view->openTemplate(view->templates()[1]);
        QSignalSpy reloaded(&f->model, &ChatViewModel::allVaultDocumentsChanged);
        f->backend.releaseHeld();
        // The delete's reload has landed, and the delete has run its course with it.
        QTRY_COMPARE(reloaded.size(), 1);
        QVERIFY(view->detailPanel());
        QCOMPARE(view->selectedTemplate()->id, second);
    }

    void cardCopiesItsText()
    {
        VaultDocument noText;
        noText.title = QStringLiteral("Only a title");
        VaultDocument emptyText = noText;
        emptyText.contentText = QString();
        VaultDocument withText = noText;
        withText.contentText = QStringLiteral("The prompt");
        for (const VaultDocument& d : {noText, emptyText, withText}) {
            TemplateCard card(d, {}, f->clipboard, f->language.strings);
            card.copyButton()->click();
            QCOMPARE(bool(card.excerptView()), d.contentText && !d.contentText->isEmpty());
        }
        QCOMPARE(f->clipboard.texts, (QStringList{"Only a title", "", "The prompt"}));
    }

    // The excerpt keeps the prompt's lines and stops at the third: an ellipsis says more follows,
    // the later lines never run into it.
    void cardExcerptKeepsItsLines_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("more lines")
            << "Context: one.\n- Goal: two.\n- Tone: three.\n- Output: four."
            << "Context: one.\n- Goal: two.\n- Tone: three.\u2026";
        QTest::newRow("three lines") << "Context: one.\r\n- Goal: two.\n- Tone: three."
                                     << "Context: one.\n- Goal: two.\n- Tone: three.";
        QTest::newRow("long prompt") << "Context: one.\n- Goal: two.\n- Tone: three.\n" +
                                            QString("Output: four. ").repeated(8000)
                                     << "Context: one.\n- Goal: two.\n- Tone: three.\u2026";
    }

    void cardExcerptKeepsItsLines()
    {
        QFETCH(QString, content);
        QFETCH(QString, shown);
        VaultDocument d;
        d.title = QStringLiteral("T");
        d.contentText = content;
        TemplateCard card(d, {}, f->clipboard, f->language.strings);
        card.resize(400, 260);
        card.layout()->activate();
        StyledTextView* excerpt = card.excerptView();
        QCOMPARE(excerpt->lineCount(excerpt->width()), 3);

        StyledTextView expected;
        expected.setTextFont(Fonts::instrumentSans(12));
        expected.setTextColor(Color::zeredTextSecondary());
        expected.setPlainText(DashboardParts::withLineBreaks(shown));
        expected.resize(excerpt->size());
        const auto drawn = [](QWidget* view) {
            QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            view->render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        QCOMPARE(drawn(excerpt), drawn(&expected));
    }

    void cardDeleteAndOpen()
    {
        int deletes = 0;
        VaultDocument d;
        d.title = QStringLiteral("T");
        TemplateCard card(
            d, [&] { ++deletes; }, f->clipboard, f->language.strings);
        card.resize(300, 200);
        int opens = 0;
        connect(&card, &TemplateCard::opened, this, [&] { ++opens; });
        QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
        QCOMPARE(deletes, 1);
        QCOMPARE(opens, 0);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(150, 100));
        QCOMPARE(opens, 1);
    }
};

QTEST_MAIN(TemplatesViewTest)
#include "TemplatesViewTest.moc"
