// The bar's main road against the local backend's stand-in workflow: a short intent gets a
// question form, the answers get a summary, and the final prompt is copied and recorded.
#include "../../support/FixedBarUser.h"
#include "../../support/RecordingBackend.h"
#include "../localbackend/GatewayClient.h"

#include "backend/PromptHistoryStore.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptTransport.h"

#include "platform/net/HttpClient.h"
#include "support/RecordPrinters.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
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
    explicit StoreHistory(PromptHistoryStore& store)
        : store_(store)
    {}
    void add(const QString& intent, const QString& prompt, const std::optional<QString>& title,
             const QList<DocumentReference>& documents) override
    {
        store_.add(intent, prompt, title, documents);
    }

private:
    PromptHistoryStore& store_;
};

// A new user of the local backend, signed in, with the bar's model over the real transport, the
// system clipboard and the prompt history store.
struct SignedInBar
{
    explicit SignedInBar(const LocalBackendEnv& env)
        : gateway(env)
        , user(gateway.signUp("promptbar"))
        , userId(QUuid::fromString(user.id))
        , client(QUrl(env.supabaseUrl()), env.anonKey(), sessionFor(user))
        , store(client)
        , settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.conf")),
                                               QSettings::IniFormat))
        , transport(network)
        , signedIn(userId)
        , history(store)
    {
        store.setCurrentUserId(userId);
        settings.setValue(QLatin1String(SettingsKey::language), QStringLiteral("en"));
        DesktopViewModelServices services;
        services.transport = &transport;
        services.settings = &settings;
        services.user = &signedIn;
        services.paster = &paster;
        services.history = &history;
        services.webhookUrl = QUrl(env.promptWebhookUrl());
        model = std::make_unique<DesktopViewModel>(services);
    }

    static std::unique_ptr<MemorySessionStore> sessionFor(const zered::testsupport::TestUser& user)
    {
        auto sessions = std::make_unique<MemorySessionStore>();
        awaitTask(sessions->save(QStringLiteral("sb-127-auth-token"),
                                 QJsonDocument(zered::testsupport::sessionJson(
                                                   QUuid::fromString(user.id), user.accessToken,
                                                   user.refreshToken, 3600, user.email))
                                     .toJson()));
        return sessions;
    }

    // The user's rows of prompt_history, as the table holds them.
    QJsonArray storedRows()
    {
        return QJsonDocument::fromJson(
                   gateway
                       .rest(
                           "GET",
                           QStringLiteral("prompt_history?select=original_intent,generated_prompt"),
                           &user)
                       .body)
            .array();
    }

    GatewayClient gateway;
    zered::testsupport::TestUser user;
    QUuid userId;
    SupabaseClient client;
    PromptHistoryStore store;
    QTemporaryDir dir;
    Settings settings;
    HttpClient network;
    NetworkPromptTransport transport;
    zered::testsupport::FixedBarUser signedIn;
    ClipboardPaster paster;
    StoreHistory history;
    std::unique_ptr<DesktopViewModel> model;
};

// A new user of the local backend with the bar over them; none without the backend.
std::unique_ptr<SignedInBar> signedInBar()
{
    const auto env = LocalBackendEnv::load();
    return env ? std::make_unique<SignedInBar>(*env) : nullptr;
}

const char* const kNoBackend = "no local backend: run through ctest (fixture \"localbackend\")";

} // namespace

class DesktopViewModelFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void intentQuestionsSummaryClipboardHistory();
    void lateReplyAfterAReset_data();
    void lateReplyAfterAReset();
    void whatTheWorkflowAnswersIsWhatTheUserGets_data();
    void whatTheWorkflowAnswersIsWhatTheUserGets();
};

void DesktopViewModelFlowTest::intentQuestionsSummaryClipboardHistory()
{
    const auto signedIn = signedInBar();
    if (!signedIn)
        QSKIP(kNoBackend);
    SignedInBar& bar = *signedIn;
    QVERIFY(!bar.user.accessToken.isEmpty());
    DesktopViewModel& model = *bar.model;
    PromptHistoryStore& store = bar.store;

    QTRY_COMPARE(model.userId(), std::optional<QUuid>(bar.userId));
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
        if (element.type == InteractiveElementType::SingleChoice && element.options &&
            !element.options->isEmpty())
            answers.singleChoiceValues =
                QMap<QString, QString>{{element.id, element.options->first()}};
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
    QTRY_VERIFY_WITH_TIMEOUT(!bar.storedRows().isEmpty(), 10000);
    const QJsonArray rows = bar.storedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value("original_intent").toString(),
             QStringLiteral("launch email"));
    QCOMPARE(rows.first().toObject().value("generated_prompt").toString(), prompt);
    QVERIFY(!model.sessionOriginalIntent);
}

// Send A, press the reset, send B at once, with the workflow slow to answer: whichever reply
// lands first, the bar, the clipboard and the user's prompt_history rows all hold B's prompt
// under B's intent, and nothing of A.
void DesktopViewModelFlowTest::lateReplyAfterAReset_data()
{
    QTest::addColumn<int>("aDelay");
    QTest::addColumn<int>("bDelay");
    QTest::newRow("A lands first") << 100 << 1200;
    QTest::newRow("B lands first") << 1200 << 100;
}

void DesktopViewModelFlowTest::lateReplyAfterAReset()
{
    QFETCH(int, aDelay);
    QFETCH(int, bDelay);
    const auto signedIn = signedInBar();
    if (!signedIn)
        QSKIP(kNoBackend);
    SignedInBar& bar = *signedIn;
    DesktopViewModel& model = *bar.model;
    QTRY_COMPARE(model.userId(), std::optional<QUuid>(bar.userId));
    const auto summary = [](const QString& prompt, int delay) {
        return QJsonObject{
            {"delay_ms", delay},
            {"body", QJsonObject{{"render_type", "prompt_summary"},
                                 {"data", QJsonObject{{"prompt", prompt}, {"response", "Done"}}}}}};
    };
    const zered::testsupport::HttpResult queued = bar.gateway.admin(
        "POST", QStringLiteral("prompt-replies"),
        GatewayClient::json({{"user_id", bar.user.id},
                             {"replies", QJsonArray{summary("prompt for A", aDelay),
                                                    summary("prompt for B", bDelay)}}}));
    QCOMPARE(queued.status, 200);

    model.sendPrompt(QStringLiteral("intent A"));
    QTest::qWait(50); // A's request reaches the workflow first and takes its reply
    model.startNewSession();
    model.sendPrompt(QStringLiteral("intent B"));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isThinking(), 20000);
    QTest::qWait(std::max(aDelay, bDelay) + 300); // the other reply lands meanwhile

    QVERIFY(model.promptSummary());
    QCOMPARE(model.promptSummary()->prompt, QStringLiteral("prompt for B"));
    QCOMPARE(model.lastBuiltPrompt(), QStringLiteral("prompt for B"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("prompt for B"));
    QCOMPARE(bar.store.history().size(), 1);
    QCOMPARE(bar.store.history().first().originalIntent, QStringLiteral("intent B"));
    QTRY_VERIFY_WITH_TIMEOUT(!bar.storedRows().isEmpty(), 10000);
    const QJsonArray rows = bar.storedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value("original_intent").toString(),
             QStringLiteral("intent B"));
    QCOMPARE(rows.first().toObject().value("generated_prompt").toString(),
             QStringLiteral("prompt for B"));
}

// The stand-in workflow answers as the hosted one does at times: a plain-text prompt that quotes
// JSON (delivered and recorded whole), a failure it reports, an HTTP error. A failure puts the
// intent back, copies nothing, records nothing and tells why.
void DesktopViewModelFlowTest::whatTheWorkflowAnswersIsWhatTheUserGets_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("prompt"); // delivered and recorded; empty: a failure
    QTest::addColumn<int>("cause");      // PromptFailure::Cause of a failure
    QTest::addColumn<QString>("said");   // its words
    const auto text = [](const char* prompt) {
        return QJsonObject{{"status", 200}, {"text", QString::fromUtf8(prompt)}};
    };
    for (const char* prompt :
         {R"(Act as an API designer. Return each item as {"id": 1, "name": "…"}.)",
          R"(Write a jq filter that turns {"status": "open"} into a CSV row.)",
          R"(You are a greeter bot. Answer {"message":"hi"} to every hello.)"})
        QTest::newRow(prompt) << text(prompt) << QString::fromUtf8(prompt) << 0 << QString();
    QTest::newRow("a reply after a short lead-in")
        << text(R"(Here you go: {"status":"success","message":"P"})") << "P" << 0 << QString();
    QTest::newRow("a failure the workflow reports")
        << QJsonObject{{"status", 200},
                       {"body", QJsonObject{{"status", "error"}, {"message", "quota exceeded"}}}}
        << QString() << int(PromptFailure::Cause::Reported) << "quota exceeded";
    QTest::newRow("HTTP 500") << QJsonObject{{"status", 500}} << QString()
                              << int(PromptFailure::Cause::HttpError) << QString();
}

void DesktopViewModelFlowTest::whatTheWorkflowAnswersIsWhatTheUserGets()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, prompt);
    QFETCH(int, cause);
    QFETCH(QString, said);
    const auto signedIn = signedInBar();
    if (!signedIn)
        QSKIP(kNoBackend);
    SignedInBar& bar = *signedIn;
    QTRY_COMPARE(bar.model->userId(), std::optional<QUuid>(bar.userId));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const zered::testsupport::HttpResult queued = bar.gateway.admin(
        "POST", QStringLiteral("prompt-replies"),
        GatewayClient::json({{"user_id", bar.user.id}, {"replies", QJsonArray{reply}}}));
    QCOMPARE(queued.status, 200);

    DesktopViewModel& model = *bar.model;
    model.setInputText(QStringLiteral("my intent"));
    model.sendPrompt();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isThinking(), 20000);
    if (prompt.isEmpty()) {
        QVERIFY(model.promptFailure());
        QCOMPARE(int(model.promptFailure()->cause), cause);
        QCOMPARE(model.promptFailure()->said, said);
        QCOMPARE(model.inputText(), QStringLiteral("my intent"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(bar.store.history().isEmpty());
        QTest::qWait(300);
        QVERIFY(bar.storedRows().isEmpty());
        return;
    }
    QVERIFY(!model.promptFailure());
    QCOMPARE(model.lastBuiltPrompt(), prompt);
    QCOMPARE(QGuiApplication::clipboard()->text(), prompt);
    QTRY_VERIFY_WITH_TIMEOUT(!bar.storedRows().isEmpty(), 10000);
    const QJsonArray rows = bar.storedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value("original_intent").toString(),
             QStringLiteral("my intent"));
    QCOMPARE(rows.first().toObject().value("generated_prompt").toString(), prompt);
}

QTEST_MAIN(DesktopViewModelFlowTest)
#include "DesktopViewModelFlowTest.moc"
