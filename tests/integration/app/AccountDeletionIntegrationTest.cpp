// Deleting an account from the account page against the local backend: the user's rows and
// stored files are gone, the old password no longer signs in, this machine forgets the user's
// onboarding and conversations, and the window is back on the sign-in screen.

#include "../../support/PermissionRequestFixture.h"
#include "../../unit/mainwindow/MainWindowFakes.h"
#include "../localbackend/GatewayClient.h"

#include "app/AuthenticatedRootView.h"
#include "app/ContentView.h"
#include "design/Transition.h"
#include "mainwindow/AccountView.h"
#include "mainwindow/AuthViewModel.h"
#include "platform/OnboardingFlag.h"
#include "platform/secrets/MemorySessionStore.h"

#include <QAbstractButton>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

class AccountDeletionIntegrationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void deleteFromTheAccountPage()
    {
        REQUIRE_LOCAL_BACKEND(gateway);
        const TestUser leaving = gateway.signUp("leaving");
        const TestUser staying = gateway.signUp("staying");
        const QUuid leavingId = QUuid::fromString(leaving.id);
        const QByteArray service = "Bearer " + gateway.env().serviceKey().toUtf8();
        const auto rowsOf = [&](const QString& table, const TestUser& user) {
            return gateway
                .send("GET",
                      gateway.env().supabaseUrl() + "/rest/v1/" + table + "?select=id&user_id=eq." +
                          user.id,
                      {}, {{"Authorization", service}})
                .array()
                .size();
        };
        // What the user leaves behind: a document with its file, a prompt, a conversation.
        for (const TestUser* user : {&leaving, &staying}) {
            QCOMPARE(gateway
                         .rest("POST", "vault_documents", user,
                               GatewayClient::json({{"id", GatewayClient::newId()},
                                                    {"user_id", user->id},
                                                    {"title", "Notes"},
                                                    {"category", "note"}}))
                         .status,
                     201);
            QCOMPARE(gateway
                         .rest("POST", "prompt_history", user,
                               GatewayClient::json({{"id", GatewayClient::newId()},
                                                    {"user_id", user->id},
                                                    {"original_intent", "plan"},
                                                    {"generated_prompt", "Plan my week"},
                                                    {"timestamp", "2026-05-01T10:00:00Z"}}))
                         .status,
                     201);
        }
        const QString file = gateway.env().supabaseUrl() +
                             "/storage/v1/object/public/vault-files/" + leaving.id + "/notes.txt";
        QCOMPARE(gateway
                     .send("POST",
                           gateway.env().supabaseUrl() + "/storage/v1/object/vault-files/" +
                               leaving.id + "/notes.txt",
                           "hello",
                           {{"Authorization", "Bearer " + leaving.accessToken.toUtf8()},
                            {"Content-Type", "text/plain"}})
                     .status,
                 200);
        QCOMPARE(gateway.send("GET", file, {}, {}, false).status, 200);

        // The window of the signed-in, onboarded user, on the local backend.
        MainWindowWorld world;
        QVERIFY(world.start());
        SupabaseClient client(QUrl(gateway.env().supabaseUrl()), gateway.env().anonKey(),
                              std::make_unique<MemorySessionStore>());
        PromptHistoryStore history(client);
        ConversationStore conversations(world.dir.filePath("conversations"));
        conversations.save({QUuid::createUuid(), "Plans", QDateTime::currentDateTimeUtc(), {}, {}},
                           leavingId);
        markOnboardingCompleted(*world.settings, leavingId);
        auto* model = new AuthViewModel(&client.auth(), &history, nullptr);
        model->setAccountRemoval({&client, world.settings.get(), &conversations});
        SignedInServices services;
        services.makeChatViewModel = [&](QObject* parent) {
            return new ChatViewModel(*world.vault, history, conversations, *world.remote,
                                     *world.settings, parent);
        };
        services.permissions = world.permissions.service.get();
        services.mainWindow = world.services();
        services.mainWindow.history = &history;
        ContentView window(model, *world.settings, services);
        window.resize(1000, 700);
        window.show();
        QTRY_COMPARE(window.route(), ContentView::Route::SignIn);
        awaitTask(model->signIn(leaving.email, "correct horse"));
        QTRY_COMPARE(window.route(), ContentView::Route::AuthenticatedRoot);
        QTRY_COMPARE(history.history().size(), 1);

        // Account page, "Delete account", then "Delete" in the confirmation.
        auto* root = qobject_cast<AuthenticatedRootView*>(window.screen());
        QVERIFY(root);
        // The signed-in start-up has opened the user's conversations.
        QTRY_VERIFY(root->chatViewModel().currentConversationId());
        root->chatView().navigate(SidebarPage::account);
        auto* page = qobject_cast<AccountView*>(root->chatView().destinationView());
        QVERIFY(page);
        QTRY_COMPARE(page->userEmail(), leaving.email);
        page->deleteAccountRow()->click();
        QVERIFY(world.confirmer.press("Delete"));

        QTRY_COMPARE_WITH_TIMEOUT(window.route(), ContentView::Route::SignIn, 15000);
        QVERIFY(!model->errorMessage());
        QCOMPARE(rowsOf("vault_documents", leaving), 0);
        QCOMPARE(rowsOf("prompt_history", leaving), 0);
        QCOMPARE(rowsOf("vault_documents", staying), 1);
        QCOMPARE(rowsOf("prompt_history", staying), 1);
        QCOMPARE(gateway.send("GET", file, {}, {}, false).status, 404);
        QVERIFY(history.history().isEmpty() && !history.currentUserId());
        QVERIFY(!hasCompletedOnboarding(*world.settings, leavingId));
        QVERIFY(conversations.loadAll(leavingId).isEmpty());

        awaitTask(model->signIn(leaving.email, "correct horse"));
        QVERIFY(!model->isAuthenticated());
        QVERIFY(model->errorMessage());
        QCOMPARE(window.route(), ContentView::Route::SignIn);
    }
};

QTEST_MAIN(AccountDeletionIntegrationTest)
#include "AccountDeletionIntegrationTest.moc"
