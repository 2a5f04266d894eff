// Two accounts take turns in one running window against the local backend. Whatever the first
// left behind (an edit not saved in the Vault's panel and in a template's, the saved-to-Vault
// toast, an access request on screen, an import's banner, its history, documents and
// conversations), the second finds none of it, on any page.

#include "../../support/FakeSecretItemSource.h"
#include "../../support/VaultSeed.h"
#include "../../unit/mainwindow/MainWindowFakes.h"
#include "../localbackend/GatewayClient.h"

#include "app/AuthenticatedRootView.h"
#include "app/ContentView.h"
#include "backend/DocumentPreviewLoader.h"
#include "backend/PermissionRequestService.h"
#include "backend/VaultUploadProgressService.h"
#include "conversation/PermissionAlertModifier.h"
#include "dashboard/TemplatesView.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/UnsavedEditsDialog.h"
#include "mainwindow/VaultSavedToast.h"
#include "platform/OnboardingFlag.h"
#include "platform/secrets/CoffreFortStore.h"
#include "platform/secrets/MemorySessionStore.h"
#include "support/RecordPrinters.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultUploadProgressBanner.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {

QSet<QUuid> idsOf(const QList<VaultDocument>& documents)
{
    QSet<QUuid> ids;
    for (const VaultDocument& d : documents)
        ids.insert(d.id);
    return ids;
}

} // namespace

class UserSwitchIntegrationTest : public QObject
{
    Q_OBJECT

    std::optional<LocalBackendEnv> env;

    // The page the window shows, once it has loaded.
    template <class Page>
    static Page* showTab(AuthenticatedRootView* root, ChatTab tab)
    {
        root->chatView().selectTab(tab);
        auto* page = qobject_cast<Page*>(root->chatView().destinationView());
        if (!page)
            return nullptr;
        if constexpr (std::is_same_v<Page, VaultView>) {
            if (!QTest::qWaitFor([&] { return !page->viewModel().isLoading(); }, 15000))
                return nullptr;
        } else {
            if (!QTest::qWaitFor([&] { return !page->isLoading() && !page->templates().isEmpty(); },
                                 15000))
                return nullptr;
        }
        return page;
    }

    // Types a title in the open panel without storing it.
    static void typeTitle(VaultDocumentDetailView* panel, const QString& title)
    {
        panel->titleEditButton()->click();
        panel->titleField()->selectAll();
        QTest::keyClicks(panel->titleField(), title);
    }

private Q_SLOTS:
    void initTestCase()
    {
        env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
    }

    void theNextUserFindsNoneOfTheLastOnes()
    {
        const QUrl url(env->supabaseUrl());
        const std::optional<VaultSeed> bob = VaultSeed::create(url, env->anonKey(), "leaving");
        const std::optional<VaultSeed> ada = VaultSeed::create(url, env->anonKey(), "arriving");
        QVERIFY(bob && ada);
        const QUuid bobId = QUuid::fromString(bob->userId);
        const QUuid adaId = QUuid::fromString(ada->userId);
        GatewayClient gateway(*env);

        // One running window and the services it keeps between users.
        QTemporaryDir dir;
        SupabaseClient client(url, env->anonKey(), std::make_unique<MemorySessionStore>());
        Settings settings(
            std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
        settings.registerDefaults({{QLatin1String(SettingsKey::language), QStringLiteral("en")}});
        ZeredStrings strings(settings);
        VaultService vault(client, QUrl());
        DocumentPreviewLoader previews(client);
        PromptHistoryStore history(client);
        ConversationStore conversations(dir.filePath("conversations"));
        SupabaseConversationService remote(client);
        FakeSecretItemSource keyring;
        CoffreFortStore secrets(CoffreFortStore::defaultService, keyring);
        PermissionRequestService permissions(client, secrets, QUrl(env->promptWebhookUrl()));
        VaultUploadProgressService uploads;
        SilentUpdateDriver driver;
        UpdateService updates(
            std::make_unique<UpdaterController>(settings, QUrl(), QStringLiteral("1.0"), driver));
        FakeConfirmer confirmer;
        markOnboardingCompleted(settings, bobId);
        markOnboardingCompleted(settings, adaId);

        ChatViewPages pages = ChatViewPages::standard(vault, strings);
        pages.vault = [&](QUuid user, ChatViewModel& model) -> QWidget* {
            return new VaultView(user, model, {&vault, &strings, &previews});
        };
        pages.templates = [&](QUuid user, ChatViewModel& model) -> QWidget* {
            TemplatesViewServices services;
            services.vault = &vault;
            services.strings = &strings;
            services.previewLoader = &previews;
            return new TemplatesView(user, model, services);
        };
        SignedInServices services;
        services.makeChatViewModel = [&](QObject* parent) {
            return new ChatViewModel(vault, history, conversations, remote, settings, parent);
        };
        services.permissions = &permissions;
        services.mainWindow = {&history, &strings,  &updates,   &permissions,
                               &vault,   &settings, &confirmer, pages};
        services.uploadProgress = &uploads;
        auto* model = new AuthViewModel(&client.auth(), &history, nullptr);
        ContentView window(model, settings, services);
        window.resize(1100, 800);
        window.show();
        QTRY_COMPARE(window.route(), ContentView::Route::SignIn);

        // Bob signs in and leaves traces on every page.
        awaitTask(model->signIn(bob->email, bob->password));
        QTRY_COMPARE(window.route(), ContentView::Route::AuthenticatedRoot);
        QPointer<AuthenticatedRootView> root =
            qobject_cast<AuthenticatedRootView*>(window.screen());
        QVERIFY(root);
        QTRY_VERIFY_WITH_TIMEOUT(!root->chatViewModel().history().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!history.history().isEmpty() && !history.isLoading(), 15000);
        QSet<QUuid> bobsEntries;
        for (const PromptHistoryItem& item : history.history())
            bobsEntries.insert(item.id);
        QSet<QUuid> bobsConversations;
        for (const ChatHistoryItem& item : root->chatViewModel().history())
            bobsConversations.insert(item.id);
        QSet<QUuid> bobsDocuments(bob->documentIds.cbegin(), bob->documentIds.cend());
        bobsDocuments.insert(bob->templateId);

        auto* bobsVault = showTab<VaultView>(root, ChatTab::vault);
        QVERIFY(bobsVault);
        bobsVault->setSelectedDocument(bobsVault->filteredItems().constFirst());
        QTRY_VERIFY(bobsVault->detailPanel());
        typeTitle(bobsVault->detailPanel(), QStringLiteral("Bob's unsaved title"));
        QVERIFY(bobsVault->detailPanel()->holdsDraft());
        auto* bobsTemplates = showTab<TemplatesView>(root, ChatTab::templates);
        QVERIFY(bobsTemplates);
        bobsTemplates->openTemplate(bobsTemplates->templates().constFirst());
        auto* templatePanel = qobject_cast<VaultDocumentDetailView*>(bobsTemplates->detailPanel());
        QVERIFY(templatePanel);
        typeTitle(templatePanel, QStringLiteral("Bob's unsaved template"));
        QVERIFY(templatePanel->holdsDraft());
        root->chatView().selectTab(ChatTab::dashboard);
        root->chatViewModel().showVaultSaveToast();
        QTRY_VERIFY(root->chatView().toast() && root->chatView().toast()->isVisible());
        gateway.admin("POST", "permission-requests",
                      GatewayClient::json({{"user_id", bob->userId}, {"key_name", "BOB_KEY"}}));
        QTRY_VERIFY_WITH_TIMEOUT(root->chatView().permissionCard()->shownRequest(), 15000);
        uploads.begin(QStringLiteral("Bob's lease.pdf"));

        // Signed out from the window's top bar, Bob's unsaved titles discarded when asked; Ada
        // signs in.
        QCoro::Task<void> signingOut = root->chatView().performSignOut();
        QTRY_VERIFY(UnsavedEditsDialog::current() && UnsavedEditsDialog::current()->isVisible());
        UnsavedEditsDialog::current()->discardButton()->click();
        awaitTask(std::move(signingOut));
        QTRY_COMPARE(window.route(), ContentView::Route::SignIn);
        QTRY_VERIFY(root.isNull());
        awaitTask(model->signIn(ada->email, ada->password));
        QTRY_COMPARE(window.route(), ContentView::Route::AuthenticatedRoot);
        auto* next = qobject_cast<AuthenticatedRootView*>(window.screen());
        QVERIFY(next);
        ChatViewModel& chat = next->chatViewModel();
        QTRY_COMPARE(chat.userId(), std::optional<QUuid>(adaId));
        QTRY_VERIFY_WITH_TIMEOUT(!chat.history().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.allVaultDocuments().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!history.history().isEmpty() && !history.isLoading(), 15000);

        // Nothing of Bob's in the models...
        for (const PromptHistoryItem& item : history.history())
            QVERIFY(!bobsEntries.contains(item.id));
        for (const ChatHistoryItem& item : chat.history())
            QVERIFY(!bobsConversations.contains(item.id));
        QVERIFY(!idsOf(chat.allVaultDocuments()).intersects(bobsDocuments));
        QVERIFY(chat.selectedDocuments().isEmpty() && chat.inputText().isEmpty());
        QTRY_COMPARE(permissions.userId(), std::optional<QUuid>(adaId));
        QVERIFY(!permissions.activeRequest());
        // ... over the window...
        QVERIFY(!next->chatView().permissionCard()->shownRequest());
        QVERIFY(!next->chatView().toast() || !next->chatView().toast()->isVisible());
        QVERIFY(!uploads.isVisible());
        QCOMPARE(next->uploadBanner()->presence(), 0.0);
        QCOMPARE(next->uploadBanner()->documentTitleText(), QString());
        QVERIFY(!model->errorMessage());
        // ... and on its pages: the Vault opens on no document, with none of Bob's...
        auto* adasVault = showTab<VaultView>(next, ChatTab::vault);
        QVERIFY(adasVault);
        QVERIFY(adasVault != bobsVault);
        QTest::qWait(100);
        QVERIFY(!adasVault->detailPanel() && !adasVault->selectedDocument());
        QVERIFY(!adasVault->filteredItems().isEmpty());
        QVERIFY(!idsOf(adasVault->filteredItems()).intersects(bobsDocuments));
        // ... and a template opens as it is stored.
        auto* adasTemplates = showTab<TemplatesView>(next, ChatTab::templates);
        QVERIFY(adasTemplates);
        QVERIFY(!adasTemplates->detailPanel());
        QVERIFY(!idsOf(adasTemplates->templates()).intersects(bobsDocuments));
        const VaultDocument template_ = adasTemplates->templates().constFirst();
        adasTemplates->openTemplate(template_);
        auto* panel = qobject_cast<VaultDocumentDetailView*>(adasTemplates->detailPanel());
        QVERIFY(panel);
        QVERIFY(!panel->holdsDraft());
        QCOMPARE(panel->document().title, template_.title);
        QVERIFY(!panel->isEditingTitle());

        awaitTask(next->chatView().performSignOut());
        QTRY_COMPARE(window.route(), ContentView::Route::SignIn);
    }
};

QTEST_MAIN(UserSwitchIntegrationTest)
#include "UserSwitchIntegrationTest.moc"
