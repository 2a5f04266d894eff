// The bar's main road against the local backend's stand-in workflow: a short intent gets a
// question form, the answers get a summary, and the final prompt is copied and recorded.
#include "../localbackend/GatewayClient.h"
#include "../../support/FixedBarUser.h"
#include "../../support/RecordingBackend.h"

#include "backend/PromptHistoryStore.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptTransport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include "platform/net/HttpClient.h"
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::GatewayClient;
using zered::testsupport::LocalBackendEnv;

namespace {

class ClipboardPaster final : public BarPromptPaster
{
public:
    void copyAndPasteFromPanel(const QString& text) override
    {
        QGuiApplication::clipboard()->setText(text);
    }
};

class StoreHistory final : public BarHistorySink
{
public:
    explicit StoreHistory(PromptHistoryStore& store) : store_(store) {}
    void add(const QString& intent, const QString& prompt, const std::optional<QString>& title,
             const QList<DocumentReference>& documents) override
    {
        store_.add(intent, prompt, title, documents);
    }

private:
    PromptHistoryStore& store_;
};

} // namespace

class DesktopViewModelFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void intentQuestionsSummaryClipboardHistory();
};

void DesktopViewModelFlowTest::intentQuestionsSummaryClipboardHistory()
{
    const auto env = LocalBackendEnv::load();
    if (!env)
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
    GatewayClient gateway(*env);
    const auto user = gateway.signUp("promptbar");
    QVERIFY(!user.accessToken.isEmpty());
    const QUuid userId = QUuid::fromString(user.id);
    auto sessions = std::make_unique<MemorySessionStore>();
    awaitTask(sessions->save(QStringLiteral("sb-127-auth-token"),
                             QJsonDocument(zered::testsupport::sessionJson(
                                               userId, user.accessToken, user.refreshToken, 3600,
                                               user.email))
                                 .toJson()));
    SupabaseClient client(QUrl(env->supabaseUrl()), env->anonKey(), std::move(sessions));
    PromptHistoryStore store(client);
    store.setCurrentUserId(userId);

    QTemporaryDir dir;
    Settings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.conf")),
                                                  QSettings::IniFormat));
    settings.setValue(QLatin1String(SettingsKey::language), QStringLiteral("en"));
    HttpClient network;
    NetworkPromptTransport transport(network);
    zered::testsupport::FixedBarUser signedIn(userId);
    ClipboardPaster paster;
    StoreHistory history(store);
    DesktopViewModelServices services;
    services.transport = &transport;
    services.settings = &settings;
    services.user = &signedIn;
    services.paster = &paster;
    services.history = &history;
    services.webhookUrl = QUrl(env->promptWebhookUrl());
    DesktopViewModel model(services);

    QTRY_COMPARE(model.userId(), std::optional<QUuid>(userId));
    model.setInputText(QStringLiteral("launch email"));
    model.sendPrompt();
    QVERIFY(model.isThinking());
    QTRY_VERIFY_WITH_TIMEOUT(!model.isThinking(), 20000);
    QVERIFY2(!model.interactiveElements().isEmpty(), "the stand-in asks about a short intent");
    QVERIFY(!model.lastAIMessage().isEmpty());
    QVERIFY(store.history().isEmpty());

    InteractiveResponse answers;
    answers.toggleValues = QMap<QString, bool>{};
    for (const InteractiveElement& element : model.interactiveElements()) {
        if (element.type == InteractiveElementType::SingleChoice && element.options
            && !element.options->isEmpty())
            answers.singleChoiceValues = QMap<QString, QString>{{element.id, element.options->first()}};
    }
    model.submitInteractiveResponses(answers);
    QVERIFY(model.interactiveElements().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!model.isThinking(), 20000);

    QVERIFY(model.promptSummary().has_value());
    const QString prompt = model.promptSummary()->prompt;
    QVERIFY(prompt.contains(QStringLiteral("launch email")));
    QCOMPARE(model.lastBuiltPrompt(), prompt);
    QCOMPARE(QGuiApplication::clipboard()->text(), prompt);
    QCOMPARE(store.history().size(), 1);
    QCOMPARE(store.history().first().originalIntent, QStringLiteral("launch email"));
    QCOMPARE(store.history().first().generatedPrompt, prompt);
    // The entry reaches the user's table, under the user's own rights.
    QTRY_VERIFY_WITH_TIMEOUT(
        gateway.rest("GET", QStringLiteral("prompt_history?select=original_intent,generated_prompt"), &user)
                .body.contains("launch email"),
        10000);
    const QJsonArray rows = QJsonDocument::fromJson(
        gateway.rest("GET", QStringLiteral("prompt_history?select=original_intent,generated_prompt"), &user).body).array();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value("generated_prompt").toString(), prompt);
    QVERIFY(!model.sessionOriginalIntent);
}

QTEST_MAIN(DesktopViewModelFlowTest)
#include "DesktopViewModelFlowTest.moc"
