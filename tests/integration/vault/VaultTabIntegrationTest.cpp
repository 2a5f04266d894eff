// The Vault tab against the local backend, signed in as a seeded user: it loads, searches and
// filters, creates and deletes a folder, and its document changes and deletions survive a reload.
#include "../../support/ChatServices.h"
#include "../../support/LocalBackendEnv.h"
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"
#include "../../support/VaultSeed.h"

#include "conversation/InteractiveResponseView.h"
#include "conversation/SliderElementView.h"
#include "conversation/ToggleElementView.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/Transition.h"
#include "support/RecordPrinters.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/FolderFilterPill.h"
#include "vault/NewFolderView.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultGridView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QLineEdit>
#include <QSlider>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

class VaultTabIntegrationTest : public QObject
{
    Q_OBJECT

private:
    std::optional<LocalBackendEnv> env;
    std::optional<VaultSeed> seed;
    std::unique_ptr<ChatServices> services;
    SupabaseClient* client = nullptr;
    VaultService* vault = nullptr;
    ChatViewModel* chat = nullptr;

    // A tab as the main window builds it, shown, its start-up done.
    std::unique_ptr<VaultView> openTab()
    {
        auto view = std::make_unique<VaultView>(
            QUuid::fromString(seed->userId), *chat,
            VaultViewServices{vault, services->strings.get(), services->previewLoader.get()});
        view->resize(1000, 800);
        view->show();
        if (!QTest::qWaitFor(
                [&] { return !view->viewModel().isLoading() && !view->folders().isEmpty(); },
                15000))
            qFatal("the tab did not load");
        return view;
    }

    // The documents as another session reads them.
    QList<VaultDocument> storedDocuments()
    {
        VaultService fresh(*client, QUrl());
        return awaitTask(fresh.fetchDocuments(QUuid::fromString(seed->userId)));
    }

    std::optional<VaultDocument> stored(const QUuid& id)
    {
        for (const VaultDocument& d : storedDocuments()) {
            if (d.id == id)
                return d;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
        seed = VaultSeed::create(QUrl(env->supabaseUrl()), env->anonKey());
        QVERIFY(seed.has_value());
        services = std::make_unique<ChatServices>(
            signedInClient(QUrl(env->supabaseUrl()), env->anonKey(),
                           QUuid::fromString(seed->userId), seed->accessToken, seed->refreshToken,
                           seed->email),
            QUrl(env->treeIndexWebhookUrl()));
        client = services->client.get();
        vault = services->vault.get();
        chat = services->chat.get();
    }

    void loadsSearchesAndFilters()
    {
        auto view = openTab();
        QCOMPARE(view->viewModel().items().size(),
                 seed->documentIds.size() + 1); // and the template
        QCOMPARE(view->content(), VaultView::Content::Results);
        QCOMPARE(view->filteredCount(), seed->documentIds.size());
        QCOMPARE(view->folders().size(), 3);
        QTest::keyClicks(view->searchField(), "GROCERIES");
        QCOMPARE(view->filteredCount(), 1);
        view->clearButton()->click();
        QCOMPARE(view->filteredCount(), seed->documentIds.size());
        view->folderPills()[3]->click(); // Research
        QCOMPARE(view->filteredCount(), 2);
        view->folderPills()[0]->click();
        QCOMPARE(view->filteredCount(), seed->documentIds.size());
    }

    void folderCreatedAndDeleted()
    {
        auto view = openTab();
        view->newFolderButton()->click();
        QTest::keyClicks(view->newFolderSheet()->nameField(), "Archive");
        QTest::keyClick(view->newFolderSheet()->nameField(), Qt::Key_Return);
        QTRY_COMPARE(view->folders().size(), 4);
        QTRY_VERIFY(!view->showNewFolderSheet());
        const VaultFolder archive = view->folders().constLast();
        QCOMPARE(awaitTask(vault->fetchFolders(QUuid::fromString(seed->userId))).size(), 4);
        view->setSelectedFolderId(archive.id);
        QCOMPARE(view->content(), VaultView::Content::NoResults);
        awaitTask(view->deleteFolder(archive));
        QCOMPARE(view->folders().size(), 3);
        QVERIFY(!view->selectedFolderId());
        QCOMPARE(awaitTask(vault->fetchFolders(QUuid::fromString(seed->userId))).size(), 3);
    }

    // Through the open document's panel, as the user makes them.
    void documentChangesSurviveAReload()
    {
        auto view = openTab();
        const VaultDocument doc = view->filteredItems().constFirst();
        const auto listed = [&] {
            const QList<VaultDocument>& items = view->viewModel().items();
            return *std::find_if(items.cbegin(), items.cend(),
                                 [&](const VaultDocument& d) { return d.id == doc.id; });
        };
        const QRect card = view->grid()->visualRect(view->grid()->gridModel()->index(0));
        QTest::mouseClick(view->grid()->viewport(), Qt::LeftButton, {}, card.center());
        VaultDocumentDetailView* panel = view->detailPanel();
        QVERIFY(panel);
        QCOMPARE(panel->document().id, doc.id);

        panel->startTitleEdit();
        panel->setEditedTitle("Renamed in the tab");
        panel->commitTitleEdit();
        QTRY_COMPARE(listed().title, QStringLiteral("Renamed in the tab"));
        panel->setEditedTitle("Saved title");
        panel->updateDraftContent("Edited text");
        panel->saveChanges();
        QTRY_COMPARE(listed().contentText, std::optional<QString>("Edited text"));
        panel->moveToFolder(view->folders()[1]);
        QTRY_COMPARE(listed().folderId, std::optional(seed->folderIds[1]));
        panel->toggleTagEditing();
        for (const QString& tag : panel->draftTags())
            panel->removeTag(tag);
        for (const char* tag : {"edited", "#Twice"}) {
            panel->setNewTagText(tag);
            panel->commitNewTag();
        }
        panel->saveTags();
        QTRY_COMPARE(listed().tags, (QStringList{"edited", "twice"}));
        QVERIFY(!view->viewModel().errorMessage());
        QCOMPARE(view->selectedDocument()->title, QStringLiteral("Saved title"));
        QCOMPARE(panel->document().folderId, std::optional(seed->folderIds[1]));

        const std::optional<VaultDocument> back = stored(doc.id);
        QVERIFY(back.has_value());
        QCOMPARE(back->title, QStringLiteral("Saved title"));
        QCOMPARE(back->contentText, std::optional<QString>("Edited text"));
        QCOMPARE(back->folderId, std::optional(seed->folderIds[1]));
        QCOMPARE(back->tags, (QStringList{"edited", "twice"}));

        // A new tab reads the changes (the service's list was marked stale by the writes).
        view.reset();
        auto again = openTab();
        const QList<VaultDocument> shown = again->filteredItems();
        QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [&](const VaultDocument& d) {
            return d.id == doc.id && d.title == "Saved title" && d.folderId == seed->folderIds[1];
        }));
    }

    // Each answer given in the form is stored, also when the panel is closed right after it,
    // without Submit: a new tab (another session's read too) shows them.
    void answersSurviveAReload()
    {
        VaultDocument form;
        form.id = QUuid::createUuid();
        form.userId = QUuid::fromString(seed->userId);
        form.title = QStringLiteral("Launch questions");
        form.category = VaultCategory::Note;
        form.interactiveElements = questionForm(100, 300);
        awaitTask(vault->addDocument(form));
        const auto openForm = [&](VaultView& view) {
            const QList<VaultDocument>& items = view.viewModel().items();
            const auto it = std::find_if(items.cbegin(), items.cend(),
                                         [&](const VaultDocument& d) { return d.id == form.id; });
            if (it == items.cend())
                qFatal("the form document is not listed");
            view.setSelectedDocument(*it);
            return view.detailPanel()->formView();
        };

        auto view = openTab();
        InteractiveResponseView* answers = openForm(*view);
        QVERIFY(answers && answers->isVisible());
        QTest::mouseClick(qobject_cast<ToggleElementView*>(answers->elementViews()[0])->control(),
                          Qt::LeftButton);
        QSlider* budget = qobject_cast<SliderElementView*>(answers->elementViews()[1])->slider();
        budget->setFocus();
        QTest::keyClick(budget, Qt::Key_End);
        const InteractiveResponse answered = answers->responses();
        QCOMPARE(answered.toggleValues->value("notify"), true);
        QCOMPARE(answered.sliderValues->value("budget"), 300.0);
        QTest::mouseClick(view->detailPanel()->closeButton(), Qt::LeftButton);
        QVERIFY(!view->selectedDocument());
        QTRY_VERIFY_WITH_TIMEOUT(stored(form.id)->interactiveResponses == answered, 15000);

        view.reset();
        auto again = openTab();
        InteractiveResponseView* reopened = openForm(*again);
        QCOMPARE(reopened->responses(), answered);
        QVERIFY(!again->detailPanel()->hasUnsavedChanges());
    }

    void deletionsFromCardAndPanel()
    {
        auto view = openTab();
        const int before = view->filteredCount();
        const VaultDocument byCard = view->filteredItems()[1];
        Q_EMIT view->grid()->deleteRequested(byCard.id);
        QTRY_COMPARE(view->filteredCount(), before - 1);
        const VaultDocument byPanel = view->filteredItems()[1];
        view->setSelectedDocument(byPanel);
        QVERIFY(view->detailPanel());
        view->detailPanel()->deleteButton()->click();
        QVERIFY(!view->selectedDocument());
        QTRY_COMPARE(view->filteredCount(), before - 2);
        QVERIFY(!stored(byCard.id));
        QVERIFY(!stored(byPanel.id));
    }

    void pendingDocumentOpens()
    {
        auto view = openTab();
        // The template is in the list but not on the grid; a document of another tab's choice
        // opens all the same.
        chat->setPendingVaultDocId(seed->templateId);
        QTRY_VERIFY(view->selectedDocument().has_value());
        QCOMPARE(view->selectedDocument()->id, seed->templateId);
        QVERIFY(!chat->pendingVaultDocId());
        // An id the Vault does not hold is dropped.
        chat->setPendingVaultDocId(QUuid::createUuid());
        QTRY_VERIFY(!chat->pendingVaultDocId());
        QCOMPARE(view->selectedDocument()->id, seed->templateId);
    }
};

QTEST_MAIN(VaultTabIntegrationTest)
#include "VaultTabIntegrationTest.moc"
