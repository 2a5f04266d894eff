// The Templates tab against the local backend when the backend refuses a new template late:
// the insert refused 4 s after Save (the gateway's "refuse" fault), once the sheet has closed.
#include "../../unit/dashboard/StringsFixture.h"
#include "../backend/SignedInClient.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "dashboard/AddTemplateView.h"
#include "dashboard/TemplateCard.h"
#include "dashboard/TemplatesView.h"
#include "dashboard/TemplatesViewMemory.h"
#include "design/PillButton.h"
#include "platform/supabase/SupabaseClient.h"
#include "vault/FailureNote.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::GatewayClient;
using zered::testsupport::LocalBackendEnv;

class TemplatesIntegrationTest : public QObject
{
    Q_OBJECT

    std::optional<GatewayClient> gateway;
    std::optional<zered::testsupport::TestUser> user;
    QTemporaryDir dir;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<PromptHistoryStore> history;
    std::unique_ptr<ConversationStore> store;
    std::unique_ptr<SupabaseConversationService> remote;
    std::unique_ptr<StringsFixture> language;
    std::unique_ptr<ChatViewModel> model;

private Q_SLOTS:
    void initTestCase()
    {
        const auto env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        gateway.emplace(*env);
        user = gateway->signUp("templates");
        QVERIFY(!user->accessToken.isEmpty());
        client = zered::testsupport::signedInClient(*env, *user);
        vault = std::make_unique<VaultService>(*client, QUrl(env->treeIndexWebhookUrl()));
        history = std::make_unique<PromptHistoryStore>(*client);
        store = std::make_unique<ConversationStore>(dir.filePath(QStringLiteral("conversations")));
        remote = std::make_unique<SupabaseConversationService>(*client);
        language = std::make_unique<StringsFixture>();
        model =
            std::make_unique<ChatViewModel>(*vault, *history, *store, *remote, *language->settings);
        model->setUserId(QUuid::fromString(user->id));
    }

    // New Template, a title and a prompt, Save ("Saving..."), the sheet closed; the backend
    // refuses the insert 4 s later. The tab tells it above the grid, and Try again offers what
    // was typed in the next sheet; stored then, it is listed and nothing is told any more.
    void aNewTemplateRefusedAfterItsSheetClosedIsToldAndOfferedAgain()
    {
        TemplatesViewServices services;
        services.vault = vault.get();
        services.strings = &language->strings;
        TemplatesView tab(QUuid::fromString(user->id), *model, services);
        tab.resize(1000, 800);
        tab.show();
        QTRY_VERIFY(!tab.isLoading());
        QVERIFY(tab.templates().isEmpty());

        const auto queued = gateway->fault(
            user->id, "POST", QStringLiteral("/rest/v1/vault_documents"),
            {{"fault", "refuse"},
             {"reply", QJsonObject{{"status", 503},
                                   {"body", QJsonObject{{"message", "Service unavailable"}}},
                                   {"delay_ms", 4000}}}});
        QCOMPARE(queued.status, 200);

        QWidget host;
        host.resize(900, 760);
        host.show();
        QPointer<AddTemplateView> sheet;
        const auto openSheet = [&] {
            sheet = new AddTemplateView(
                QUuid::fromString(user->id),
                [&](const VaultDocument& d) { storeNewTemplate(d, *vault, *model, sheet); },
                [&] { sheet->hide(); }, &host);
            sheet->show();
        };
        openSheet();
        QTest::keyClicks(sheet->titleField(), "Code reviewer");
        QTest::keyClicks(sheet->contentEditor(), "Review this diff.");
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QVERIFY(sheet->isSaving());
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QVERIFY(sheet->isHidden());

        FailureNote* note = tab.unsavedNote();
        QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), 15000);
        QCOMPARE(note->accessibleName(),
                 QStringLiteral("\u201CCode reviewer\u201D was not saved. Failed to save "
                                "template: Service unavailable"));
        QVERIFY(tab.templates().isEmpty());

        note->findChild<PillButton*>()->click();
        QVERIFY(model->isShowingAddVaultItem());
        const std::optional<VaultDocument> typed =
            TemplatesViewMemory::of(*model).takeTemplateDraft();
        QVERIFY(typed);
        openSheet();
        sheet->fill(*typed);
        QCOMPARE(sheet->title(), QStringLiteral("Code reviewer"));
        QCOMPARE(sheet->content(), QStringLiteral("Review this diff."));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isShowingAddVaultItem(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(tab.templates().size(), 1, 15000);
        QCOMPARE(tab.templates()[0].title, QStringLiteral("Code reviewer"));
        QVERIFY(note->isHidden());
    }
};

QTEST_MAIN(TemplatesIntegrationTest)
#include "TemplatesIntegrationTest.moc"
