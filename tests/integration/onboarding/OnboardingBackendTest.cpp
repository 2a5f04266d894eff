// The onboarding against the local backend: the warm-up a role pick sends, the profile row of a
// completed onboarding, a first PDF stored and analysed, and the guided prompt's flow over a real
// bar model through scripted failures and questions.
#include "../../support/FixedBarUser.h"
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"
#include "../localbackend/GatewayClient.h"

#include "backend/VaultService.h"
#include "onboarding/OnboardingPromptFlow.h"
#include "onboarding/OnboardingViewModel.h"
#include "platform/OnboardingFlag.h"
#include "platform/Settings.h"
#include "platform/supabase/SupabaseClient.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptTransport.h"
#include "support/RecordPrinters.h"

#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::GatewayClient;
using zered::testsupport::HttpResult;
using zered::testsupport::LocalBackendEnv;
using zered::testsupport::TestUser;

namespace {

class RecordingPaster final : public BarPromptPaster
{
public:
    QStringList delivered;
    void copyAndPasteFromPanel(const QString& text) override { delivered << text; }
};

} // namespace

class OnboardingBackendTest : public QObject
{
    Q_OBJECT

    std::optional<GatewayClient> gateway;
    TestUser user;
    QUuid userId;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    QNetworkAccessManager network;

    OnboardingServices services()
    {
        OnboardingServices s;
        s.settings = settings.get();
        s.client = client.get();
        s.vault = vault.get();
        s.network = &network;
        s.promptWebhookUrl = QUrl(gateway->env().promptWebhookUrl());
        s.analysisUrl = client->url(QStringLiteral("/functions/v1/analyze-document"));
        s.anonKey = gateway->env().anonKey();
        return s;
    }

    QJsonArray rows(const QString& pathAndQuery)
    {
        return gateway->rest("GET", pathAndQuery, &user).array();
    }

private Q_SLOTS:
    void initTestCase()
    {
        const auto env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        gateway.emplace(*env);
        user = gateway->signUp("onboarding");
        QVERIFY(!user.accessToken.isEmpty());
        userId = QUuid::fromString(user.id);
        client =
            zered::testsupport::signedInClient(QUrl(env->supabaseUrl()), env->anonKey(), userId,
                                               user.accessToken, user.refreshToken, user.email);
        vault = std::make_unique<VaultService>(*client, QUrl(env->treeIndexWebhookUrl()));
        settings = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
    }

    void rolePickIsRecordedAsAWarmUp()
    {
        const auto warmUps = [&] {
            return gateway->admin("GET", "webhook-calls?kind=warmup").array();
        };
        const qsizetype before = warmUps().size();
        OnboardingViewModel vm(services());
        vm.goTo(OnboardingStep::RoleSelect);
        vm.selectRole(UserRole::VibeCoder);
        QTRY_COMPARE_WITH_TIMEOUT(warmUps().size(), before + 1, 10000);
        const QJsonObject body = warmUps().last().toObject().value("body").toObject();
        QCOMPARE(body.value("message").toString(), QStringLiteral("__warmup__"));
        QCOMPARE(body.value("userId").toString(), QStringLiteral("warmup"));
        QCOMPARE(body.value("warmup"), QJsonValue(true));
    }

    void completionLeavesTheProfileRow()
    {
        OnboardingViewModel vm(services());
        vm.userId = userId;
        vm.goTo(OnboardingStep::RoleSelect);
        vm.selectRole(UserRole::Marketer);
        vm.selectBranch(UserBranch::MultiClient);
        vm.toggleTool(AITool::Semrush);
        vm.toggleTool(AITool::Claude);
        vm.completeOnboarding();
        QVERIFY(hasCompletedOnboarding(*settings, userId));
        QTRY_COMPARE_WITH_TIMEOUT(rows("user_profiles?select=*").size(), 1, 10000);
        const QJsonObject row = rows("user_profiles?select=*").first().toObject();
        QCOMPARE(row.value("id").toString(), user.id);
        QCOMPARE(row.value("user_role").toString(), QStringLiteral("Marketer"));
        QCOMPARE(row.value("user_branch").toString(), QStringLiteral("MULTI_CLIENT"));
        QCOMPARE(row.value("preferred_tools").toArray(), (QJsonArray{"Claude", "Semrush AI"}));
        QVERIFY(row.value("client_count").isNull() && row.value("builder_type").isNull());
    }

    void aPdfBecomesAVaultDocumentAndIsAnalysed()
    {
        const QString path = dir.filePath(QStringLiteral("acme_budget-review.pdf"));
        {
            QPdfWriter writer(path);
            QPainter painter(&writer);
            const QRect page(QPoint(0, 0),
                             writer.pageLayout().paintRectPixels(writer.resolution()).size());
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
            painter.drawText(page, Qt::TextWordWrap, QStringLiteral("Acme Budget Review"));
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
            painter.drawText(
                page.adjusted(0, page.height() / 10, 0, 0), Qt::TextWordWrap,
                QStringLiteral("The budget must stay under 10k. "
                               "Our revenue and invoice tracking, budget and accounting."));
        }
        OnboardingViewModel vm(services());
        vm.userId = userId;
        vm.handleDroppedFile({QUrl::fromLocalFile(path)});
        QTRY_VERIFY_WITH_TIMEOUT(vm.isStreamingComplete(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(vm.vaultPhase(), OnboardingViewModel::VaultPhase::Saved, 10000);
        QVERIFY(vm.createdVaultDocument());
        const VaultDocument document = *vm.createdVaultDocument();

        const QJsonArray found =
            rows("vault_documents?select=*&id=eq." + document.id.toString(QUuid::WithoutBraces));
        QCOMPARE(found.size(), 1);
        const QJsonObject row = found.first().toObject();
        QCOMPARE(row.value("title").toString(), QStringLiteral("acme_budget-review"));
        QCOMPARE(row.value("tags").toArray(), QJsonArray{"onboarding"});
        QCOMPARE(row.value("source").toString(), QStringLiteral("onboarding_drag"));
        QCOMPARE(row.value("category").toString(), QStringLiteral("document"));
        QCOMPARE(row.value("mime_type").toString(), QStringLiteral("application/pdf"));
        const auto stored = gateway->send("GET", *document.fileUrl, {}, {}, false);
        QCOMPARE(stored.status, 200);
        QVERIFY(stored.body.startsWith("%PDF"));

        // The local analysis: the first line names it, the words decide sector and topics.
        QCOMPARE(vm.extractedContext().name, QStringLiteral("Acme Budget Review"));
        QCOMPARE(vm.extractedContext().sector, QStringLiteral("Finance"));
        QVERIFY(vm.streamedText().startsWith(
            QStringLiteral("Detected: Acme Budget Review\nSector: Finance\nTone: ")));
        QVERIFY(vm.streamedText().contains(QStringLiteral("\nConstraints: ")));
        QVERIFY(vm.extractedContext().constraints.contains(
            QStringLiteral("The budget must stay under 10k.")));
    }

    void guidedPromptSurvivesFailuresAndQuestions()
    {
        const QJsonObject question{
            {"status", "question"},
            {"message", "One detail"},
            {"data", QJsonObject{{"fields", QJsonArray{QJsonObject{
                                                {"id", "tone"},
                                                {"type", "single_choice"},
                                                {"label", "Which tone?"},
                                                {"options", QJsonArray{"Warm", "Dry"}}}}}}}};
        const HttpResult scripted = gateway->admin(
            "POST", "prompt-replies",
            GatewayClient::json(
                {{"user_id", user.id},
                 {"replies", QJsonArray{QJsonObject{{"status", 503},
                                                    {"body", QJsonObject{{"message", "cold"}}}},
                                        QJsonObject{{"body", question}},
                                        QJsonObject{{"body", question}, {"delay_ms", 300}}}}}));
        QCOMPARE(scripted.status, 200);

        OnboardingViewModel onboarding(services());
        onboarding.goTo(OnboardingStep::PromptBuild);
        NetworkPromptTransport transport(network);
        zered::testsupport::FixedBarUser signedIn(userId);
        RecordingPaster paster;
        DesktopViewModelServices bar;
        bar.transport = &transport;
        bar.settings = settings.get();
        bar.user = &signedIn;
        bar.paster = &paster;
        bar.webhookUrl = QUrl(gateway->env().promptWebhookUrl());
        OnboardingPromptFlow flow(onboarding, bar, OnboardingPromptFlow::Delays{});
        DesktopViewModel& model = flow.desktopViewModel();
        QTRY_COMPARE(model.userId(), std::optional<QUuid>(userId));

        model.setInputText(QStringLiteral("announce our spring sale"));
        model.sendPrompt();
        // 503, then a resend 1.5 s later that brings questions: the user answers them.
        QTRY_VERIFY_WITH_TIMEOUT(flow.questionsRoundDone(), 15000);
        QVERIFY(flow.isResendPending());
        InteractiveResponse answers;
        answers.singleChoiceValues = QMap<QString, QString>{{"tone", "Warm"}};
        flow.submitAnswers(answers);
        // A second set of questions is skipped by itself, and the stand-in writes the prompt.
        QTRY_COMPARE_WITH_TIMEOUT(flow.tutorialStep(),
                                  OnboardingPromptFlow::PromptTutorialStep::ShowPrompt, 20000);
        QVERIFY(!flow.builtPrompt().isEmpty());
        QCOMPARE(paster.delivered, QStringList{model.lastBuiltPrompt()});
        QVERIFY(onboarding.elapsedSeconds() >= 1);

        QStringList messages;
        for (const QJsonValue& call : gateway->admin("GET", "webhook-calls?kind=prompt").array()) {
            const QJsonObject body = call.toObject().value("body").toObject();
            if (body.value("userId").toString() == user.id)
                messages << body.value("message").toString();
        }
        QCOMPARE(messages, (QStringList{"announce our spring sale", "announce our spring sale",
                                        "- Which tone?: Warm",
                                        QString::fromLatin1(PromptRequest::skipMessage)}));
    }
};

QTEST_MAIN(OnboardingBackendTest)
#include "OnboardingBackendTest.moc"
