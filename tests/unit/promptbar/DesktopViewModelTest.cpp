#include "../../support/FixedBarUser.h"
#include "../../support/PromptsQuotingJson.h"
#include "../../support/RecordingBackend.h"

#include "model/Error.h"
#include "platform/ImagePicker.h"
#include "platform/Log.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptTransport.h"
#include "support/RecordPrinters.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(zered::PromptFailure)

namespace {

// Answers on a later turn of the event loop, like the network, with the next scripted result.
class FakeTransport final : public PromptTransport
{
public:
    QList<PromptTransportResult> script;
    QList<PreparedPromptRequest> sent;
    QList<std::chrono::milliseconds> delays; // per request, in order; 5 ms when none is left
    int answered = 0;

    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest request) override
    {
        sent.append(request);
        PromptTransportResult next = script.isEmpty() ? ok("") : script.takeFirst();
        const auto delay = delays.isEmpty() ? 5ms : delays.takeFirst();
        co_await QCoro::sleepFor(delay);
        ++answered;
        co_return next;
    }
    static PromptTransportResult ok(QByteArray body)
    {
        return {PromptTransportResult::Outcome::Response, 200, std::move(body), {}};
    }
    QJsonObject lastJson() const { return QJsonDocument::fromJson(sent.last().body).object(); }
};

using FakeUser = testsupport::SwitchableBarUser;

class FakeVault final : public BarVaultSource
{
public:
    QHash<QUuid, QList<VaultDocument>> items;
    bool fail = false;
    QList<QUuid> asked;
    QCoro::Task<QList<VaultDocument>> fetchDocuments(QUuid userId) override
    {
        asked.append(userId);
        co_await QCoro::sleepFor(5ms);
        if (fail)
            throw Error(Error::Kind::Network, QStringLiteral("offline"));
        co_return items.value(userId);
    }
};

class FakePaster final : public BarPromptPaster
{
public:
    QStringList copied;
    int dropped = 0; // dropPending() calls
    void copyAndPasteFromPanel(const QString& text) override { copied.append(text); }
    void dropPending() override { ++dropped; }
};

struct HistoryEntry
{
    QString intent;
    QString prompt;
    QList<DocumentReference> documents;
};

class FakeHistory final : public BarHistorySink
{
public:
    QList<HistoryEntry> entries;
    void add(const QString& intent, const QString& prompt, const std::optional<QString>& title,
             const QList<DocumentReference>& documents) override
    {
        QVERIFY(!title);
        entries.append({intent, prompt, documents});
    }
};

class FakeGrabber final : public ScreenGrabber
{
public:
    ScreenGrabResult next;
    QCoro::Task<ScreenGrabResult> grabFirstScreen() override
    {
        co_await QCoro::sleepFor(1ms);
        co_return next;
    }
};

class FakePicker final : public ImagePicker
{
public:
    std::optional<PickedImage> next;
    std::optional<PickedImage> pickImage(QWidget*) override { return next; }
};

VaultDocument document(const QString& title, VaultCategory category,
                       std::optional<QString> content = std::nullopt)
{
    VaultDocument d;
    d.id = QUuid::createUuid();
    d.title = title;
    d.category = category;
    d.contentText = std::move(content);
    return d;
}

QImage redImage()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

class DesktopViewModelTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::unique_ptr<Settings> settings_;
    FakeTransport transport_;
    FakeUser user_;
    FakeVault vault_;
    FakePaster paster_;
    FakeHistory history_;
    FakeGrabber grabber_;
    FakePicker picker_;
    std::chrono::milliseconds retryDelay_ = 10ms;

    std::unique_ptr<DesktopViewModel> makeModel()
    {
        DesktopViewModelServices services;
        services.transport = &transport_;
        services.settings = settings_.get();
        services.user = &user_;
        services.vault = &vault_;
        services.paster = &paster_;
        services.history = &history_;
        services.grabber = &grabber_;
        services.picker = &picker_;
        services.webhookUrl = QUrl(QStringLiteral("http://127.0.0.1:9/webhook/t"));
        services.retryDelay = retryDelay_;
        return std::make_unique<DesktopViewModel>(services);
    }
    static void settle(DesktopViewModel& model) { QTRY_VERIFY(!model.isThinking()); }

private Q_SLOTS:
    void init();
    void freshModelAndNewSession();
    void sendPromptBuildsTheRequest();
    void sendPromptIgnoresBlankText();
    void followUpKeepsTheOriginalIntent();
    void replyStateTable_data();
    void replyStateTable();
    void replyShapesAndTheNextRecord_data();
    void replyShapesAndTheNextRecord();
    void questionsFromBeforeAResetAreDropped();
    void failedRequestPutsTheIntentBack_data();
    void failedRequestPutsTheIntentBack();
    void failureIsToldUntilTheUserMovesOn_data();
    void failureIsToldUntilTheUserMovesOn();
    void failedRequestKeepsWhatTheUserTypedSince();
    void aFailedAttemptIsNoFollowUp_data();
    void aFailedAttemptIsNoFollowUp();
    void restoreAfterFailure_data();
    void restoreAfterFailure();
    void resetWhileThinkingStillDeliversThePrompt();
    void lateReplyAfterAReset_data();
    void lateReplyAfterAReset();
    void replyForAnEarlierUserIsDropped();
    void aChangeOfUserStartsTheBarAnew_data();
    void aChangeOfUserStartsTheBarAnew();
    void whatIsOnItsWayForTheEarlierUserDoesNothing();
    void answersAndSkip();
    void mentions_data();
    void mentions();
    void userLookupAndVaultItems();
    void barFollowsTheSignedInUser();
    void screenshotAndPickedImage();
};

void DesktopViewModelTest::init()
{
    retryDelay_ = 10ms;
    settings_ = std::make_unique<Settings>(
        std::make_unique<QSettings>(dir_.filePath(QStringLiteral("s.conf")), QSettings::IniFormat));
    settings_->remove(QLatin1String(SettingsKey::language));
    transport_ = FakeTransport();
    user_.id.reset();
    user_.lookups = 0;
    user_.delays.clear();
    vault_.items.clear();
    vault_.fail = false;
    vault_.asked.clear();
    paster_.copied.clear();
    paster_.dropped = 0;
    history_.entries.clear();
}

void DesktopViewModelTest::freshModelAndNewSession()
{
    auto a = makeModel();
    auto b = makeModel();
    QVERIFY(a->inputText().isEmpty() && !a->isThinking() && a->interactiveElements().isEmpty());
    QVERIFY(!a->promptSummary() && a->selectedDocuments().isEmpty() && !a->attachedImage());
    QVERIFY(!a->userId());
    QVERIFY(a->conversationId() != b->conversationId());

    transport_.script = {FakeTransport::ok("Final prompt")};
    a->sendPrompt(QStringLiteral("first"));
    settle(*a);
    a->setAllVaultItems({document(QStringLiteral("Doc"), VaultCategory::Document)});
    a->setInputText(QStringLiteral("draft"));
    a->setSelectedDocuments({document(QStringLiteral("Doc"), VaultCategory::Document)});
    a->setAttachedImage(AttachedImage::make(redImage(), QStringLiteral("x")));
    a->setInteractiveElements({InteractiveElement{QStringLiteral("t"),
                                                  InteractiveElementType::Toggle,
                                                  QStringLiteral("L"),
                                                  {},
                                                  {},
                                                  {},
                                                  {},
                                                  {}}});
    a->sessionOriginalIntent = QStringLiteral("intent");
    a->setIsThinking(true);
    const QUuid before = a->conversationId();

    QSignalSpy conversation(a.get(), &DesktopViewModel::conversationIdChanged);
    a->startNewSession();
    QCOMPARE(conversation.size(), 1);
    QVERIFY(a->conversationId() != before && !a->conversationId().isNull());
    QVERIFY(a->inputText().isEmpty() && !a->isThinking() && a->interactiveElements().isEmpty());
    QVERIFY(a->selectedDocuments().isEmpty() && !a->attachedImage() && !a->sessionOriginalIntent);
    QVERIFY(!a->currentMessageId() && a->lastAIMessage().isEmpty());
    QCOMPARE(a->lastBuiltPrompt(), QStringLiteral("Final prompt"));
    QCOMPARE(a->lastSubmittedText, QStringLiteral("first"));
    QCOMPARE(a->allVaultItems().size(), 1);
}

void DesktopViewModelTest::sendPromptBuildsTheRequest()
{
    auto model = makeModel();
    const QUuid user = QUuid::fromString(QStringLiteral("{6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B}"));
    model->setUserId(user);
    settings_->setValue(QLatin1String(SettingsKey::language), QStringLiteral("fr"));
    const VaultDocument doc = document(QStringLiteral("Brief"), VaultCategory::Note);
    const VaultDocument tpl = document(QStringLiteral("Email"), VaultCategory::Template);
    model->setSelectedDocuments({tpl, doc});
    model->setInputText(QStringLiteral("  \n write it \t"));

    QSignalSpy thinking(model.get(), &DesktopViewModel::isThinkingChanged);
    model->sendPrompt();
    QVERIFY(model->isThinking());
    QVERIFY(model->inputText().isEmpty());
    QVERIFY(model->currentMessageId());
    QVERIFY(model->selectedDocuments().isEmpty());
    QCOMPARE(model->lastSubmittedText, QStringLiteral("write it"));
    QCOMPARE(model->sessionOriginalIntent, std::optional<QString>(QStringLiteral("write it")));

    const QJsonObject body = transport_.lastJson();
    QCOMPARE(body.value("message").toString(), QStringLiteral("write it"));
    QCOMPARE(body.value("userId").toString(),
             QStringLiteral("6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b"));
    QCOMPARE(body.value("conversationId").toString(),
             model->conversationId().toString(QUuid::WithoutBraces));
    QCOMPARE(body.value("language").toString(), QStringLiteral("fr"));
    const QJsonArray expectedDocuments{
        QJsonObject{{"id", doc.id.toString(QUuid::WithoutBraces)}, {"title", "Brief"}}};
    const QJsonArray expectedTemplates{QJsonObject{{"title", "Email"}, {"content", ""}}};
    QCOMPARE(body.value("documents").toArray(), expectedDocuments);
    QCOMPARE(body.value("documentIds").toArray(),
             QJsonArray{doc.id.toString(QUuid::WithoutBraces)});
    QCOMPARE(body.value("templates").toArray(), expectedTemplates);
    QCOMPARE(transport_.sent.last().url, QUrl(QStringLiteral("http://127.0.0.1:9/webhook/t")));
    settle(*model);
    QVERIFY(model->lastPromptRequestTime());

    // With an image and in onboarding mode: multipart, without the onboarding keys; the
    // attachment goes with that one request.
    model->isOnboardingMode = true;
    model->setAttachedImage(AttachedImage::make(redImage(), QString()));
    model->sendPrompt(QStringLiteral("describe"));
    QVERIFY(!model->attachedImage());
    const PreparedPromptRequest& multipart = transport_.sent.last();
    QVERIFY(multipart.header("Content-Type").startsWith("multipart/form-data; boundary=RudivUD."));
    QVERIFY(multipart.body.contains(
        "filename=\"image.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8"));
    QVERIFY(!multipart.body.contains("skip_clarification"));
    settle(*model);
}

void DesktopViewModelTest::sendPromptIgnoresBlankText()
{
    auto model = makeModel();
    model->setInputText(QStringLiteral(" \n\t "));
    QSignalSpy any(model.get(), &DesktopViewModel::isThinkingChanged);
    model->sendPrompt();
    model->sendPrompt(QString());
    QVERIFY(transport_.sent.isEmpty());
    QCOMPARE(model->inputText(), QStringLiteral(" \n\t "));
    QVERIFY(!model->sessionOriginalIntent && model->lastSubmittedText.isEmpty());
    QCOMPARE(any.size(), 0);

    // An explicit text goes out untrimmed.
    model->sendPrompt(QStringLiteral(" padded "));
    QCOMPARE(transport_.lastJson().value("message").toString(), QStringLiteral(" padded "));
    QCOMPARE(transport_.lastJson().value("userId").toString(), QStringLiteral("anonymous"));
    settle(*model);
}

void DesktopViewModelTest::followUpKeepsTheOriginalIntent()
{
    auto model = makeModel();
    transport_.script = {
        FakeTransport::ok(R"({"status":"question","message":"Tone?","data":{"fields":[
            {"id":"tone","type":"single_choice","label":"Tone","options":["Warm","Dry"]}]}})"),
        FakeTransport::ok(R"({"render_type":"prompt_summary","data":{"prompt":"P1","response":"R",
            "documents_used":[{"id":"d","title":"Doc"}]}})"),
        FakeTransport::ok("P2 as text")};
    model->sendPrompt(QStringLiteral("launch email"));
    settle(*model);
    QCOMPARE(model->interactiveElements().size(), 1);
    QCOMPARE(model->lastAIMessage(), QStringLiteral("Tone?"));

    InteractiveResponse answers;
    answers.singleChoiceValues =
        QMap<QString, QString>{{QStringLiteral("tone"), QStringLiteral("Warm")}};
    model->submitInteractiveResponses(answers);
    QVERIFY(model->interactiveElements().isEmpty());
    QCOMPARE(transport_.lastJson().value("message").toString(), QStringLiteral("- Tone: Warm"));
    QCOMPARE(model->lastSubmittedText, QStringLiteral("- Tone: Warm"));
    settle(*model);
    QCOMPARE(history_.entries.size(), 1);
    QCOMPARE(history_.entries[0].intent, QStringLiteral("launch email"));
    QCOMPARE(history_.entries[0].documents.size(), 1);

    // After the summary was recorded, the next text is a new original intent.
    model->sendPrompt(QStringLiteral("second idea"));
    settle(*model);
    QCOMPARE(history_.entries.size(), 2);
    QCOMPARE(history_.entries[1].intent, QStringLiteral("second idea"));
    QCOMPARE(history_.entries[1].prompt, QStringLiteral("P2 as text"));
}

void DesktopViewModelTest::replyStateTable_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("intentHeld");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("aiMessage");
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QString>("built");    // lastBuiltPrompt, and what is copied when not empty
    QTest::addColumn<QString>("recorded"); // the intent recorded, empty when nothing is
    QTest::addColumn<bool>("intentAfter");

    QTest::newRow("not UTF-8") << QByteArray("\xFF\xFE") << true << 0 << "" << false << ""
                               << "" << true;
    QTest::newRow("question form with fields")
        << QByteArray(R"({"status":"question","message":"Details?","data":{"fields":[
               {"id":"a","type":"toggle","label":"A"},{"id":"b","type":"wheel","label":"B"}]}})")
        << true << 1 << "Details?" << false << ""
        << "" << true;
    QTest::newRow("question form without usable fields")
        << QByteArray(R"({"render_type":"interactive_form","message":"m","data":{"fields":[]}})")
        << true << 0 << "" << false << ""
        << "" << true;
    QTest::newRow("summary")
        << QByteArray(
               R"({"render_type":"prompt_summary","data":{"prompt":"The prompt","response":"Done"}})")
        << true << 0 << "Done" << true << "The prompt"
        << "intent" << false;
    QTest::newRow("summary without intent records its prompt")
        << QByteArray(R"({"render_type":"prompt_summary","data":"{\"prompt\":\"P\"}"})") << false
        << 0 << "" << true << "P"
        << "P" << false;
    QTest::newRow("JSON success") << QByteArray(
                                         R"("{\"status\":\"success\",\"message\":\"Wrapped\"}")")
                                  << true << 0 << "" << false << "Wrapped"
                                  << "intent" << false;
    QTest::newRow("JSON other status") << QByteArray(R"({"status":"done","message":"Embedded"})")
                                       << true << 0 << "" << false << "Embedded"
                                       << "" << true;
    QTest::newRow("JSON without a status, intent held")
        << QByteArray(R"({"message":"Error: quota exceeded"})") << true << 0 << "" << false
        << "Error: quota exceeded"
        << "" << true;
    QTest::newRow("invalid braces then an object")
        << QByteArray(R"({nope} {"status":"success","message":"Later"})") << true << 0 << ""
        << false << "Later"
        << "intent" << false;
    QTest::newRow("array of objects")
        << QByteArray(R"([{"message":"First"}])") << true << 0 << "" << false << "First"
        << "" << true;
    QTest::newRow("JSON without a status, no intent")
        << QByteArray(R"({"message":"P"})") << false << 0 << "" << false << "P"
        << "" << false;
    QTest::newRow("plain text, intent held")
        << QByteArray("  Plain prompt\n") << true << 0 << "" << false << "Plain prompt"
        << "intent" << false;
    QTest::newRow("plain text, no intent")
        << QByteArray("Plain prompt") << false << 0 << "" << false << "Plain prompt"
        << "" << false;
    QTest::newRow("empty text") << QByteArray(" \n ") << true << 0 << "" << false << ""
                                << "" << true;
}

void DesktopViewModelTest::replyStateTable()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, intentHeld);
    QFETCH(int, questions);
    QFETCH(QString, aiMessage);
    QFETCH(bool, summary);
    QFETCH(QString, built);
    QFETCH(QString, recorded);
    QFETCH(bool, intentAfter);

    auto model = makeModel();
    model->sessionOriginalIntent =
        intentHeld ? std::optional<QString>(QStringLiteral("intent")) : std::nullopt;
    model->setIsThinking(true);
    model->handlePromptReply(body);

    QVERIFY(!model->isThinking());
    QCOMPARE(model->interactiveElements().size(), questions);
    QCOMPARE(model->lastAIMessage(), aiMessage);
    QCOMPARE(model->promptSummary().has_value(), summary);
    QCOMPARE(model->lastBuiltPrompt(), built);
    QCOMPARE(paster_.copied, built.isEmpty() ? QStringList() : QStringList{built});
    if (recorded.isEmpty()) {
        QVERIFY(history_.entries.isEmpty());
    } else {
        QCOMPARE(history_.entries.size(), 1);
        QCOMPARE(history_.entries[0].intent, recorded);
        QCOMPARE(history_.entries[0].prompt, built);
    }
    QCOMPARE(model->sessionOriginalIntent.has_value(), intentAfter);
}

// What the workflow may answer to X, and what then becomes of the next intent typed, Y.
void DesktopViewModelTest::replyShapesAndTheNextRecord_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("delivered"); // copied and pasted; empty: nothing
    QTest::addColumn<QString>("recorded");  // the intent X's answer is recorded under; empty: none
    QTest::addColumn<bool>("givenBack");    // X is back in the field

    const auto failure = [](const char* name, const char* body) {
        QTest::newRow(name) << QByteArray(body) << ""
                            << "" << true;
    };
    failure("failure status",
            R"({"status":"failure","message":"Workflow failed: quota exceeded"})");
    failure("success false", R"({"success":false,"message":"Workflow failed"})");
    failure("error code", R"({"code":500,"message":"Workflow could not be started"})");
    failure("numeric status", R"({"status":404,"message":"Webhook not registered"})");
    failure("error beside another status", R"({"status":"done","error":"timeout"})");
    failure("error beside a success status",
            R"({"status":"success","error":"cache cold","message":"P"})");
    failure("success with an empty message", R"({"status":"success","message":" "})");
    failure("fail status", R"({"status":"fail","message":"Workflow failed: quota exceeded"})");
    failure("status as numeric text", R"({"status":"500","message":"Internal server error"})");
    failure("code as numeric text", R"({"code":"500","message":"x"})");
    failure("empty object", "{}");
    failure("summary with an empty prompt",
            R"({"render_type":"prompt_summary","data":{"response":"Here you go","prompt":""}})");
    failure("question form without fields",
            R"({"status":"question","message":"Tell me more","data":{}})");
    failure("failure after a short lead-in", R"(Sorry: {"status":"error","message":"quota"})");

    // Delivered; recorded under X only when `recorded`.
    const auto delivered = [](const char* name, const char* body, const char* text, bool recorded) {
        QTest::newRow(name) << QByteArray(body) << QString::fromUtf8(text) << (recorded ? "X" : "")
                            << false;
    };
    delivered("success, error null", R"({"status":"success","error":null,"message":"P"})", "P",
              true);
    delivered("success in capitals", R"({"status":"Success","message":"P"})", "P", true);
    delivered("summary", R"({"render_type":"prompt_summary","data":{"prompt":"P"}})", "P", true);
    delivered("plain text", "P", "P", true);
    delivered("JSON string literal", R"("P")", "P", true);
    delivered("reply after a short lead-in", R"(Here you go: {"status":"success","message":"P"})",
              "P", true);
    delivered("reply in a code fence", "```json\n{\"status\":\"success\",\"message\":\"P\"}\n```",
              "P", true);
    delivered("reply inside long prose",
              R"(Sure! I have thought carefully about your request and weighed a few ways to )"
              R"(phrase it; here it is: {"status":"success","message":"P"} Let me know if you )"
              R"(need anything else.)",
              "P", true);
    // Any other status, or none, with a message: the prompt is delivered, not kept.
    delivered("status ok", R"({"status": "ok", "message": "P"})", "P", false);
    delivered("status 200", R"({"status": 200, "message": "P"})", "P", false);
    delivered("message without a status", R"({"message": "Error: quota exceeded"})",
              "Error: quota exceeded", false);
    // JSON of another shape without a message is delivered as the workflow wrote it.
    const auto raw = [&delivered](const char* name, const char* body) {
        delivered(name, body, body, false);
    };
    raw("prompt under another key", R"({"prompt": "P"})");
    raw("output key", R"({"output": "P"})");
    raw("array of chat messages",
        R"([{"role": "user", "content": "Plan a menu."}, {"role": "assistant", "content": "Sure"}])");
    raw("status without a message", R"({"status":"done"})");
    raw("success flag without a message", R"({"success":true})");
    raw("empty error alone", R"({"error":""})");
    raw("JSON without a message", R"({"role":"reviewer","code":7})");
    QTest::newRow("question form") << QByteArray(R"({"status":"question","data":{"fields":[
               {"id":"a","type":"text","label":"A"}]}})")
                                   << ""
                                   << "" << false;
    // A prompt that quotes or asks for JSON is delivered and recorded whole.
    for (const auto& [name, text] : testsupport::kPromptsQuotingJson)
        delivered(name, text, text, true);
}

void DesktopViewModelTest::replyShapesAndTheNextRecord()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, delivered);
    QFETCH(QString, recorded);
    QFETCH(bool, givenBack);
    auto model = makeModel();
    transport_.script = {FakeTransport::ok(body), FakeTransport::ok("prompt for Y")};
    model->sendPrompt(QStringLiteral("X"));
    settle(*model);
    QCOMPARE(paster_.copied, delivered.isEmpty() ? QStringList() : QStringList{delivered});
    QCOMPARE(model->lastBuiltPrompt(), delivered);
    QCOMPARE(history_.entries.size(), recorded.isEmpty() ? 0 : 1);
    if (!recorded.isEmpty()) {
        QCOMPARE(history_.entries[0].intent, recorded);
        QCOMPARE(history_.entries[0].prompt, delivered);
    }
    QCOMPARE(model->inputText(), givenBack ? QStringLiteral("X") : QString());

    model->setInputText(QStringLiteral("Y"));
    model->sendPrompt();
    settle(*model);
    QCOMPARE(paster_.copied.last(), QStringLiteral("prompt for Y"));
    QCOMPARE(history_.entries.last().intent, QStringLiteral("Y"));
    QCOMPARE(history_.entries.last().prompt, QStringLiteral("prompt for Y"));
}

// ↻ while the questions are on their way: the fresh bar shows none of them, so no answer
// goes out under the new conversation.
void DesktopViewModelTest::questionsFromBeforeAResetAreDropped()
{
    LogCapture log;
    auto model = makeModel();
    transport_.script = {FakeTransport::ok(R"({"status":"question","message":"Tone?","data":{
        "fields":[{"id":"tone","type":"text","label":"Tone"}]}})")};
    transport_.delays = {50ms};
    model->sendPrompt(QStringLiteral("short"));
    model->startNewSession();
    QTRY_COMPARE(transport_.answered, 1);
    QTest::qWait(10);
    QVERIFY(model->interactiveElements().isEmpty());
    QVERIFY(model->lastAIMessage().isEmpty());
    QVERIFY(!model->isThinking());
    QVERIFY(paster_.copied.isEmpty() && history_.entries.isEmpty());
    QVERIFY(log.countStartingWith("[DesktopVM] Reply dropped") == 1);
}

void DesktopViewModelTest::failedRequestPutsTheIntentBack_data()
{
    QTest::addColumn<QList<PromptTransportResult>>("script");
    QTest::addColumn<QString>("reason");        // the log's
    QTest::addColumn<PromptFailure>("failure"); // what the user is told
    using O = PromptTransportResult::Outcome;
    using C = PromptFailure::Cause;
    const auto answer = [](QByteArray body, QByteArray type = "application/json") {
        return PromptTransportResult{O::Response, 200, std::move(body), {}, std::move(type)};
    };
    QTest::newRow("HTTP 500") << QList<PromptTransportResult>{{O::Response, 500, {}, {}}}
                              << "the server answered HTTP 500"
                              << PromptFailure{C::HttpError, {}, 500};
    QTest::newRow("HTTP 500 with the workflow's words")
        << QList<
               PromptTransportResult>{{O::Response,
                                       500,
                                       R"({"code":500,"message":"Workflow could not be started"})",
                                       {}}}
        << "the server answered HTTP 500"
        << PromptFailure{C::HttpError, QStringLiteral("Workflow could not be started"), 500};
    QTest::newRow("HTTP 502 page of a proxy")
        << QList<PromptTransportResult>{{O::Response,
                                         502,
                                         "<html><body>Bad gateway</body></html>",
                                         {}}}
        << "the server answered HTTP 502" << PromptFailure{C::HttpError, {}, 502};
    QTest::newRow("transport error")
        << QList<PromptTransportResult>{{O::Failed, 0, {}, QStringLiteral("Connection refused")}}
        << "Connection refused" << PromptFailure{C::Unreachable, {}, 0};
    QTest::newRow("time-out twice")
        << QList<PromptTransportResult>{{O::TimedOut, 0, {}, {}},
                                        {O::TimedOut, 0, {}, QStringLiteral("No answer for 60 s")}}
        << "No answer for 60 s" << PromptFailure{C::TimedOut, {}, 0};
    QTest::newRow("connection lost twice")
        << QList<PromptTransportResult>{{O::ConnectionLost, 0, {}, {}},
                                        {O::ConnectionLost, 0, {}, QStringLiteral("closed")}}
        << "closed" << PromptFailure{C::ConnectionLost, {}, 0};
    QTest::newRow("HTML page")
        << QList<PromptTransportResult>{answer(
               "\n<!DOCTYPE html><html><body>Sign in to the Wi-Fi</body></html>",
               "text/html; charset=utf-8")}
        << "the answer is an HTML page, not a prompt" << PromptFailure{C::NotAPrompt, {}, 0};
    QTest::newRow("HTML page sent as text")
        << QList<PromptTransportResult>{answer("<html><head><title>Proxy</title></head></html>",
                                               "text/plain")}
        << "the answer is an HTML page, not a prompt" << PromptFailure{C::NotAPrompt, {}, 0};
    QTest::newRow("not UTF-8") << QList<PromptTransportResult>{answer("prompt \xFF\xFE")}
                               << "the answer is not valid UTF-8 text"
                               << PromptFailure{C::NotAPrompt, {}, 0};
    QTest::newRow("empty") << QList<PromptTransportResult>{answer(" \r\n ")}
                           << "the answer is empty" << PromptFailure{C::Empty, {}, 0};
    QTest::newRow("JSON reporting an error")
        << QList<PromptTransportResult>{answer(
               R"({"status":"error","message":"Workflow failed: quota exceeded"})")}
        << "the workflow reported a failure: Workflow failed: quota exceeded"
        << PromptFailure{C::Reported, QStringLiteral("Workflow failed: quota exceeded"), 0};
    QTest::newRow("JSON with an error key")
        << QList<PromptTransportResult>{answer(R"({"error":{"message":"Rate limited"}})")}
        << "the workflow reported a failure: Rate limited"
        << PromptFailure{C::Reported, QStringLiteral("Rate limited"), 0};
    QTest::newRow("JSON failed without a word")
        << QList<PromptTransportResult>{answer(R"({"status":"failed"})")}
        << "the workflow reported a failure" << PromptFailure{C::Reported, {}, 0};
    QTest::newRow("question form without fields")
        << QList<PromptTransportResult>{answer(
               R"({"status":"question","message":"Tell me more","data":{}})")}
        << "the workflow's answer holds no prompt" << PromptFailure{C::NoPrompt, {}, 0};
}

void DesktopViewModelTest::failedRequestPutsTheIntentBack()
{
    QFETCH(QList<PromptTransportResult>, script);
    QFETCH(QString, reason);
    QFETCH(PromptFailure, failure);
    LogCapture log;
    auto model = makeModel();
    transport_.script = script;
    const VaultDocument doc = document(QStringLiteral("Brief"), VaultCategory::Document);
    model->setSelectedDocuments({doc});
    model->setAttachedImage(AttachedImage::make(redImage(), QStringLiteral("shot")));
    model->setInputText(QStringLiteral("my careful intent"));
    model->sendPrompt();
    QVERIFY(model->inputText().isEmpty());
    QVERIFY(!model->promptFailure());
    settle(*model);

    QCOMPARE(transport_.sent.size(), script.size());
    QCOMPARE(model->inputText(), QStringLiteral("my careful intent"));
    QCOMPARE(model->selectedDocuments().size(), 1);
    QCOMPARE(model->selectedDocuments().first().id, doc.id);
    QVERIFY(model->attachedImage() && model->attachedImage()->name == QStringLiteral("shot"));
    QVERIFY(model->lastBuiltPrompt().isEmpty() && model->lastAIMessage().isEmpty());
    QVERIFY(paster_.copied.isEmpty() && history_.entries.isEmpty());
    QCOMPARE(log.lines().count(QStringLiteral("[DesktopVM] Prompt request failed: ") + reason), 1);
    // The user is told that no prompt was made, and why.
    QVERIFY(model->promptFailure());
    QCOMPARE(*model->promptFailure(), failure);
}

// The line telling why no prompt was made stays until the user moves on: types, sends again,
// starts over, or someone else signs in.
void DesktopViewModelTest::failureIsToldUntilTheUserMovesOn_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("types") << "types";
    QTest::newRow("sends again") << "sends";
    QTest::newRow("starts over") << "reset";
    QTest::newRow("another user signs in") << "user";
}

void DesktopViewModelTest::failureIsToldUntilTheUserMovesOn()
{
    QFETCH(QString, move);
    user_.id = QUuid::createUuid();
    auto model = makeModel();
    QTRY_VERIFY(model->userId());
    transport_.script = {FakeTransport::ok(R"({"status":"error","message":"quota exceeded"})")};
    model->sendPrompt(QStringLiteral("intent"));
    settle(*model);
    QVERIFY(model->promptFailure());
    QSignalSpy told(model.get(), &DesktopViewModel::promptFailureChanged);
    model->setSelectedDocuments({document(QStringLiteral("D"), VaultCategory::Note)});
    QVERIFY(model->promptFailure()); // choosing a document is no new text
    if (move == QLatin1String("types")) {
        model->setInputText(model->inputText() + QLatin1Char('!'));
    } else if (move == QLatin1String("sends")) {
        transport_.delays = {50ms};
        model->sendPrompt();
        QVERIFY(model->isThinking());
    } else if (move == QLatin1String("reset")) {
        model->startNewSession();
    } else {
        user_.change(QUuid::createUuid());
    }
    QVERIFY(!model->promptFailure());
    QCOMPARE(told.size(), 1);
    settle(*model);
}

void DesktopViewModelTest::failedRequestKeepsWhatTheUserTypedSince()
{
    auto model = makeModel();
    transport_.script = {{PromptTransportResult::Outcome::Response, 502, {}, {}}};
    model->sendPrompt(QStringLiteral("old intent"));
    model->setInputText(QStringLiteral("new words"));
    settle(*model);
    QCOMPARE(model->inputText(), QStringLiteral("new words"));
}

// The prompt that finally comes is recorded with the intent that asked for it, not with the
// one of an attempt that failed before it.
void DesktopViewModelTest::aFailedAttemptIsNoFollowUp_data()
{
    QTest::addColumn<bool>("typedMeanwhile");
    QTest::newRow("text given back, then edited") << false;
    QTest::newRow("new words typed while it ran") << true;
}

void DesktopViewModelTest::aFailedAttemptIsNoFollowUp()
{
    QFETCH(bool, typedMeanwhile);
    auto model = makeModel();
    transport_.script = {{PromptTransportResult::Outcome::Response, 502, {}, {}},
                         FakeTransport::ok("The prompt")};
    model->sendPrompt(QStringLiteral("failed intent"));
    if (typedMeanwhile)
        model->setInputText(QStringLiteral("new words"));
    settle(*model);
    if (!typedMeanwhile) {
        QCOMPARE(model->inputText(), QStringLiteral("failed intent"));
        model->setInputText(QStringLiteral("new words"));
    }
    model->sendPrompt();
    settle(*model);
    QCOMPARE(history_.entries.size(), 1);
    QCOMPARE(history_.entries[0].intent, QStringLiteral("new words"));
    QCOMPARE(history_.entries[0].prompt, QStringLiteral("The prompt"));
}

void DesktopViewModelTest::restoreAfterFailure_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("restored"); // the bar's text once the failure is in
    QTest::addColumn<bool>("thinking");    // the thinking row once the failure is in
    QTest::newRow("first send") << "first"
                                << "the intent" << false;
    QTest::newRow("follow-up with answers") << "answers"
                                            << "the intent" << false;
    QTest::newRow("skip") << "skip"
                          << "the intent" << false;
    QTest::newRow("older request") << "older"
                                   << "" << true;
    QTest::newRow("after a reset") << "reset"
                                   << "" << false;
}

void DesktopViewModelTest::restoreAfterFailure()
{
    QFETCH(QString, situation);
    QFETCH(QString, restored);
    QFETCH(bool, thinking);
    using O = PromptTransportResult::Outcome;
    const PromptTransportResult failed{O::Response, 500, {}, {}};
    auto model = makeModel();
    const QList<InteractiveElement> form{InteractiveElement{QStringLiteral("tone"),
                                                            InteractiveElementType::Text,
                                                            QStringLiteral("Tone"),
                                                            {},
                                                            {},
                                                            {},
                                                            {},
                                                            {}}};
    if (situation == QLatin1String("first")) {
        transport_.script = {failed};
        model->sendPrompt(QStringLiteral("the intent"));
    } else if (situation == QLatin1String("answers") || situation == QLatin1String("skip")) {
        transport_.script = {
            FakeTransport::ok(R"({"status":"question","message":"?","data":{"fields":[
            {"id":"tone","type":"text","label":"Tone"}]}})"),
            failed};
        model->sendPrompt(QStringLiteral("the intent"));
        QTRY_COMPARE(model->interactiveElements(), form);
        if (situation == QLatin1String("answers")) {
            InteractiveResponse answers;
            answers.textValues =
                QMap<QString, QString>{{QStringLiteral("tone"), QStringLiteral("warm")}};
            model->submitInteractiveResponses(answers);
            QCOMPARE(QJsonDocument::fromJson(transport_.sent.last().body)["message"].toString(),
                     QStringLiteral("- Tone: warm"));
        } else {
            model->skipClarification();
        }
    } else if (situation == QLatin1String("older")) {
        transport_.script = {failed};
        model->sendPrompt(QStringLiteral("the intent"));
        transport_.delays = {300ms};
        model->sendPrompt(QStringLiteral("newer intent"));
    } else {
        transport_.script = {failed};
        model->sendPrompt(QStringLiteral("the intent"));
        model->startNewSession();
    }
    QTRY_COMPARE(transport_.answered,
                 transport_.sent.size() - (situation == QLatin1String("older") ? 1 : 0));
    QCOMPARE(model->inputText(), restored);
    QCOMPARE(model->isThinking(), thinking);
    QVERIFY(paster_.copied.isEmpty());
    QTRY_COMPARE(transport_.answered, transport_.sent.size());
}

void DesktopViewModelTest::resetWhileThinkingStillDeliversThePrompt()
{
    retryDelay_ = 150ms;
    auto model = makeModel();
    // The reply of a request sent before the reset is handled under the new session.
    transport_.script = {FakeTransport::ok("the prompt")};
    model->sendPrompt(QStringLiteral("old"));
    model->startNewSession();
    QVERIFY(!model->isThinking());
    QTRY_COMPARE(paster_.copied, QStringList{QStringLiteral("the prompt")});
    QCOMPARE(model->lastBuiltPrompt(), QStringLiteral("the prompt"));
    // Recorded with the intent it answers, though the reset emptied the session's.
    QCOMPARE(history_.entries.size(), 1);
    QCOMPARE(history_.entries[0].intent, QStringLiteral("old"));
    QVERIFY(!model->sessionOriginalIntent);

    // A retry pending at the reset still goes out and delivers.
    transport_.script = {{PromptTransportResult::Outcome::TimedOut, 0, {}, {}},
                         FakeTransport::ok("after the retry")};
    model->sendPrompt(QStringLiteral("again"));
    QTRY_COMPARE(transport_.answered, 2);
    model->startNewSession();
    QTRY_COMPARE(transport_.sent.size(), 3);
    QTRY_COMPARE(paster_.copied.size(), 2);
    QCOMPARE(paster_.copied.last(), QStringLiteral("after the retry"));
}

// Send A, reset, send B at once, against a slow workflow: only the newest request's reply is
// shown, copied and recorded (with its own intent), whichever lands first, and the thinking row
// stays until it lands. A reply with no newer request is still the bar's after a reset; the
// guided page, which starts over at a reset, drops it.
void DesktopViewModelTest::lateReplyAfterAReset_data()
{
    QTest::addColumn<bool>("guided");
    QTest::addColumn<int>("aDelay");      // ms until A's reply
    QTest::addColumn<int>("bDelay");      // ms until B's reply; -1: B is not sent
    QTest::addColumn<QString>("prompt");  // the prompt shown, copied and recorded; empty: none
    QTest::addColumn<QString>("intent");  // what it is recorded under
    QTest::addColumn<QString>("dropped"); // why the other reply was dropped; empty: none was
    const QString newer = QStringLiteral("a newer request was sent");
    QTest::newRow("bar, A lands first") << false << 50 << 600 << "prompt for B"
                                        << "B" << newer;
    QTest::newRow("bar, B lands first") << false << 600 << 50 << "prompt for B"
                                        << "B" << newer;
    QTest::newRow("bar, A alone") << false << 50 << -1 << "prompt for A"
                                  << "A"
                                  << "";
    QTest::newRow("guided page, A lands first") << true << 50 << 600 << "prompt for B"
                                                << "B" << newer;
    QTest::newRow("guided page, B lands first") << true << 600 << 50 << "prompt for B"
                                                << "B" << newer;
    QTest::newRow("guided page, A alone") << true << 50 << -1 << ""
                                          << ""
                                          << "the guided prompt was started over";
}

void DesktopViewModelTest::lateReplyAfterAReset()
{
    QFETCH(bool, guided);
    QFETCH(int, aDelay);
    QFETCH(int, bDelay);
    QFETCH(QString, prompt);
    QFETCH(QString, intent);
    QFETCH(QString, dropped);
    LogCapture log;
    testsupport::RecordingBackend backend;
    QVERIFY(backend.start());
    const auto slowly = [](int delay, const QByteArray& body) {
        testsupport::RecordingBackend::Reply reply;
        reply.contentType = "text/plain";
        reply.parts = {{delay, body}};
        return reply;
    };
    backend.script("POST", QStringLiteral("/webhook/prompt"), slowly(aDelay, "prompt for A"));
    backend.script("POST", QStringLiteral("/webhook/prompt"), slowly(bDelay, "prompt for B"));
    QNetworkAccessManager network;
    NetworkPromptTransport transport(network);
    DesktopViewModelServices services;
    services.transport = &transport;
    services.paster = &paster_;
    services.history = &history_;
    services.webhookUrl = backend.url().resolved(QUrl(QStringLiteral("/webhook/prompt")));
    DesktopViewModel model(services);
    model.isOnboardingMode = guided;
    QStringList timeline;
    connect(&model, &DesktopViewModel::isThinkingChanged, this,
            [&] { timeline << (model.isThinking() ? "thinking" : "idle"); });
    connect(&model, &DesktopViewModel::lastBuiltPromptChanged, this,
            [&] { timeline << "shows " + model.lastBuiltPrompt(); });

    model.sendPrompt(QStringLiteral("A"));
    model.startNewSession();
    if (bDelay >= 0)
        model.sendPrompt(QStringLiteral("B"));
    const int requests = bDelay >= 0 ? 2 : 1;
    QVERIFY(backend.waitForRequests(requests));
    // Every reply has landed: it was either delivered or dropped.
    QTRY_COMPARE(paster_.copied.size() + log.countStartingWith("[DesktopVM] Reply dropped"),
                 requests);
    QTest::qWait(20);

    QStringList expected{"thinking", "idle"};
    if (bDelay >= 0)
        expected << "thinking"
                 << "idle";
    if (!prompt.isEmpty())
        expected << "shows " + prompt;
    QCOMPARE(timeline, expected);
    QCOMPARE(model.lastBuiltPrompt(), prompt);
    QCOMPARE(paster_.copied, prompt.isEmpty() ? QStringList() : QStringList{prompt});
    QCOMPARE(history_.entries.size(), prompt.isEmpty() ? 0 : 1);
    if (!prompt.isEmpty()) {
        QCOMPARE(history_.entries[0].intent, intent);
        QCOMPARE(history_.entries[0].prompt, prompt);
    }
    QVERIFY(!model.sessionOriginalIntent);
    if (!dropped.isEmpty())
        QVERIFY(log.contains("[DesktopVM] Reply dropped: " + dropped + "."));
}

void DesktopViewModelTest::replyForAnEarlierUserIsDropped()
{
    LogCapture log;
    retryDelay_ = 150ms;
    user_.id = QUuid::createUuid();
    auto model = makeModel();
    QTRY_VERIFY(model->userId());
    transport_.script = {FakeTransport::ok("Alice's prompt")};
    model->sendPrompt(QStringLiteral("Alice's intent"));
    user_.change(QUuid::createUuid());
    QTRY_VERIFY(!model->isThinking());
    QTest::qWait(30);
    QVERIFY(paster_.copied.isEmpty() && history_.entries.isEmpty());
    QVERIFY(model->lastBuiltPrompt().isEmpty());
    QVERIFY(log.contains(QStringLiteral("[DesktopVM] Reply dropped: the signed-in user changed.")));

    // Nor is a pending retry sent for them.
    transport_.script = {{PromptTransportResult::Outcome::TimedOut, 0, {}, {}},
                         FakeTransport::ok("late")};
    const qsizetype before = transport_.sent.size();
    model->sendPrompt(QStringLiteral("Bob's intent"));
    QTRY_COMPARE(transport_.answered, int(before) + 1);
    user_.change(std::nullopt);
    QTRY_VERIFY(!model->isThinking());
    QTest::qWait(40);
    QCOMPARE(transport_.sent.size(), before + 1);
    QVERIFY(paster_.copied.isEmpty());
}

// Bob's bar in the middle of a session: his intent sent and its questions up, a summary, a
// chosen document, an image, words typed, his Vault items loaded. When the signed-in user
// changes, the bar starts anew at once, before anything of Bob's can reach the next user.
void DesktopViewModelTest::aChangeOfUserStartsTheBarAnew_data()
{
    QTest::addColumn<QList<bool>>("changes"); // each: Alice signs in (true) or nobody is left
    QTest::newRow("sign-out (or the account deleted)") << QList<bool>{false};
    QTest::newRow("another user signs in") << QList<bool>{true};
    QTest::newRow("sign-out, then another user signs in") << QList<bool>{false, true};
}

void DesktopViewModelTest::aChangeOfUserStartsTheBarAnew()
{
    QFETCH(QList<bool>, changes);
    const QUuid bob = QUuid::createUuid();
    const QUuid alice = QUuid::createUuid();
    user_.id = bob;
    vault_.items[bob] = {document(QStringLiteral("Bob's"), VaultCategory::Note)};
    vault_.items[alice] = {document(QStringLiteral("Alice's"), VaultCategory::Note),
                           document(QStringLiteral("Alice's 2"), VaultCategory::Template)};
    auto model = makeModel();
    QTRY_COMPARE(model->allVaultItems().size(), 1);
    transport_.script = {FakeTransport::ok(R"({"status":"question","message":"Tone?","data":{
        "fields":[{"id":"tone","type":"text","label":"Tone"}]}})")};
    model->sendPrompt(QStringLiteral("Bob's intent"));
    settle(*model);
    QCOMPARE(model->interactiveElements().size(), 1);
    const QUuid bobsConversation = model->conversationId();
    PromptSummary summary;
    summary.prompt = QStringLiteral("Bob's prompt");
    model->setPromptSummary(summary);
    model->setLastBuiltPrompt(summary.prompt);
    model->setSelectedDocuments(model->allVaultItems());
    model->setAttachedImage(AttachedImage::make(redImage(), QStringLiteral("Bob's screen")));
    model->setInputText(QStringLiteral("Bob's draft"));
    QSignalSpy anew(model.get(), &DesktopViewModel::signedInUserChanged);
    QSignalSpy conversations(model.get(), &DesktopViewModel::conversationIdChanged);

    for (const bool aliceSignsIn : std::as_const(changes)) {
        const std::optional<QUuid> next = aliceSignsIn ? std::optional(alice) : std::nullopt;
        user_.change(next);
        // At once: nothing waits for the look-up that follows.
        QCOMPARE(model->userId(), next);
        QVERIFY(model->conversationId() != bobsConversation);
        QVERIFY(model->interactiveElements().isEmpty() && model->lastAIMessage().isEmpty());
        QVERIFY(!model->promptSummary() && !model->sessionOriginalIntent);
        QVERIFY(model->inputText().isEmpty() && !model->attachedImage());
        QVERIFY(model->selectedDocuments().isEmpty());
        QVERIFY(model->lastBuiltPrompt().isEmpty() && model->lastSubmittedText.isEmpty());
        for (const VaultDocument& item : model->allVaultItems())
            QVERIFY(!item.title.startsWith(QStringLiteral("Bob")));
    }
    QCOMPARE(anew.size(), changes.size());
    QCOMPARE(conversations.size(), changes.size());
    QCOMPARE(paster_.dropped, int(changes.size()));
    // The look-ups that follow confirm the change: the bar does not start over once more.
    QTest::qWait(30);
    QCOMPARE(anew.size(), changes.size());

    // The next user's "@" and "#" menus offer their own items, and their first request goes
    // out under a conversation of their own, with nothing of Bob's.
    const bool aliceIn = changes.last();
    QTRY_COMPARE(model->allVaultItems().size(), aliceIn ? 2 : 0);
    const QUuid conversation = model->conversationId();
    transport_.script = {FakeTransport::ok("Alice's prompt")};
    model->sendPrompt(QStringLiteral("Alice's intent"));
    const QJsonObject body = transport_.lastJson();
    QCOMPARE(body.value("conversationId").toString(), conversation.toString(QUuid::WithoutBraces));
    QVERIFY(conversation != bobsConversation);
    QCOMPARE(body.value("userId").toString(),
             aliceIn ? alice.toString(QUuid::WithoutBraces) : QStringLiteral("anonymous"));
    QVERIFY(body.value("documents").toArray().isEmpty());
    settle(*model);
    QCOMPARE(history_.entries.size(), 1);
    QCOMPARE(history_.entries[0].intent, QStringLiteral("Alice's intent"));
}

// Bob's reply landing when the session is already Alice's but the bar has not heard of it yet
// (the keyring still storing her session), and Bob's screenshot still being taken: neither
// reaches Alice's bar, clipboard or history.
void DesktopViewModelTest::whatIsOnItsWayForTheEarlierUserDoesNothing()
{
    LogCapture log;
    const QUuid bob = QUuid::createUuid();
    user_.id = bob;
    auto model = makeModel();
    QTRY_COMPARE(model->userId(), std::optional<QUuid>(bob));
    transport_.script = {FakeTransport::ok("Bob's prompt")};
    transport_.delays = {30ms};
    model->sendPrompt(QStringLiteral("Bob's intent"));
    user_.id = QUuid::createUuid();
    QTRY_COMPARE(transport_.answered, 1);
    QTRY_VERIFY(!model->isThinking());
    QVERIFY(paster_.copied.isEmpty() && history_.entries.isEmpty());
    QVERIFY(model->lastBuiltPrompt().isEmpty());
    QVERIFY(log.contains(QStringLiteral("[DesktopVM] Reply dropped: the signed-in user changed.")));

    user_.id = bob;
    grabber_.next = {ScreenGrabResult::Kind::Captured, redImage(), {}};
    model->captureScreenshot();
    user_.change(QUuid::createUuid());
    QTest::qWait(50);
    QVERIFY(!model->attachedImage());
}

void DesktopViewModelTest::answersAndSkip()
{
    auto model = makeModel();
    const QList<InteractiveElement> form{InteractiveElement{QStringLiteral("n"),
                                                            InteractiveElementType::Text,
                                                            QStringLiteral("Notes"),
                                                            {},
                                                            {},
                                                            {},
                                                            {},
                                                            {}}};
    model->setInteractiveElements(form);
    model->submitInteractiveResponses(InteractiveResponse{});
    QCOMPARE(model->interactiveElements(), form);
    QVERIFY(transport_.sent.isEmpty());

    model->sessionOriginalIntent = QStringLiteral("first");
    model->setLastAIMessage(QStringLiteral("Questions"));
    model->setSelectedDocuments({document(QStringLiteral("D"), VaultCategory::Document)});
    model->isOnboardingMode = true;
    model->skipClarification();
    QVERIFY(model->isThinking() && model->interactiveElements().isEmpty());
    QVERIFY(model->lastAIMessage().isEmpty());
    const PreparedPromptRequest& skip = transport_.sent.last();
    QCOMPARE(skip.headers.size(), 1);
    const QJsonObject body = transport_.lastJson();
    QCOMPARE(body.keys(), (QStringList{"conversationId", "message", "response_mode",
                                       "skip_clarification", "userId"}));
    QCOMPARE(model->sessionOriginalIntent, std::optional<QString>(QStringLiteral("first")));
    QCOMPARE(model->selectedDocuments().size(), 1);
    settle(*model);
}

void DesktopViewModelTest::mentions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("menu pick removes the # word") << "write an\temail #ema"
                                                  << "write an email ";
    QTest::newRow("typed shortcut with trailing space") << "draft #launch_email "
                                                        << "draft ";
    QTest::newRow("only the # word") << "#tpl"
                                     << "";
    QTest::newRow("last word without #") << "keep these words "
                                         << "keep these words  ";
    QTest::newRow("# word not last") << "#a then"
                                     << "#a then ";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("line break stays") << "line one\nline two #x"
                                      << "line one\nline two ";
    QTest::newRow("spaces only") << "   "
                                 << "    ";
}

void DesktopViewModelTest::mentions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    auto model = makeModel();
    const VaultDocument tpl = document(QStringLiteral("Launch email"), VaultCategory::Template);
    model->setInputText(text);
    model->selectMentionedDocument(tpl);
    QCOMPARE(model->inputText(), expected);
    // A second mention of the same item rewrites the text but adds nothing.
    model->setInputText(text);
    model->selectMentionedDocument(tpl);
    QCOMPARE(model->selectedDocuments().size(), 1);
    QCOMPARE(model->inputText(), expected);
}

void DesktopViewModelTest::userLookupAndVaultItems()
{
    LogCapture log;
    auto model = makeModel();
    QTRY_COMPARE(user_.lookups, 1);
    QTest::qWait(10);
    QVERIFY(!model->userId());

    // Signed in later: the keyboard button's load looks the user up, then loads the items.
    const QUuid user = QUuid::createUuid();
    user_.id = user;
    vault_.items[user] = {document(QStringLiteral("A"), VaultCategory::Note)};
    model->fetchVaultItems();
    QTRY_COMPARE(model->allVaultItems().size(), 1);
    QCOMPARE(model->userId(), std::optional<QUuid>(user));
    QVERIFY(!model->isFetchingVaultItems());

    // Reload: fetching is shown meanwhile; a failure keeps the earlier list.
    vault_.fail = true;
    model->fetchVaultItems();
    QVERIFY(model->isFetchingVaultItems());
    QTRY_VERIFY(!model->isFetchingVaultItems());
    QCOMPARE(model->allVaultItems().size(), 1);
    QVERIFY(log.contains(QStringLiteral("[DesktopVM] Error fetching vault items: offline")));
}

void DesktopViewModelTest::barFollowsTheSignedInUser()
{
    const QUuid alice = QUuid::createUuid();
    const QUuid bob = QUuid::createUuid();
    user_.id = alice;
    vault_.items[alice] = {document(QStringLiteral("Alice's"), VaultCategory::Note)};
    vault_.items[bob] = {document(QStringLiteral("Bob's"), VaultCategory::Note),
                         document(QStringLiteral("Bob's 2"), VaultCategory::Note)};
    auto model = makeModel();
    QTRY_COMPARE(model->allVaultItems().size(), 1);
    model->setSelectedDocuments(model->allVaultItems());

    user_.change(std::nullopt);
    QTRY_VERIFY(!model->userId());
    QVERIFY(model->allVaultItems().isEmpty() && model->selectedDocuments().isEmpty());
    model->sendPrompt(QStringLiteral("x"));
    QCOMPARE(transport_.lastJson().value("userId").toString(), QStringLiteral("anonymous"));
    settle(*model);

    user_.change(bob);
    QTRY_COMPARE(model->allVaultItems().size(), 2);
    QCOMPARE(model->userId(), std::optional<QUuid>(bob));

    // A load for Alice that ends after Bob signed in does not land on Bob's bar.
    user_.id = alice;
    model->setUserId(alice);
    model->fetchVaultItems();
    user_.change(bob);
    QTRY_COMPARE(model->userId(), std::optional<QUuid>(bob));
    QTRY_VERIFY(!model->isFetchingVaultItems());
    QTest::qWait(20);
    for (const auto& item : model->allVaultItems())
        QVERIFY(item.title.startsWith(QStringLiteral("Bob")));

    // The first look-up of a bar, slow, answers after Alice signed out: it does not bring her
    // back.
    model.reset();
    user_.id = alice;
    user_.delays = {150ms};
    user_.lookups = 0;
    auto slow = makeModel();
    QTRY_COMPARE(user_.lookups, 1);
    user_.change(std::nullopt);
    QCOMPARE(user_.lookups, 2);
    vault_.asked.clear();
    QTest::qWait(250);
    QVERIFY(!slow->userId());
    QVERIFY(vault_.asked.isEmpty() && slow->allVaultItems().isEmpty());
}

void DesktopViewModelTest::screenshotAndPickedImage()
{
    LogCapture log;
    auto model = makeModel();
    grabber_.next = {ScreenGrabResult::Kind::Captured, redImage(), {}};
    settings_->setValue(QLatin1String(SettingsKey::language), QStringLiteral("fr"));
    model->captureScreenshot();
    QTRY_VERIFY(model->attachedImage());
    QCOMPARE(model->attachedImage()->name, QStringLiteral("Capture d’écran"));
    QVERIFY(model->attachedImage()->jpegData.startsWith("\xFF\xD8"));

    settings_->setValue(QLatin1String(SettingsKey::language), QStringLiteral("de"));
    grabber_.next = {ScreenGrabResult::Kind::Captured, redImage(), {}};
    model->captureScreenshot();
    QTRY_COMPARE(model->attachedImage()->name, QStringLiteral("Screenshot"));

    // A failure logs and keeps the attachment; an image that cannot be encoded clears it.
    grabber_.next = {ScreenGrabResult::Kind::Failed, {}, QStringLiteral("denied")};
    model->captureScreenshot();
    QTRY_VERIFY(log.contains(QStringLiteral("[DesktopVM] Screenshot failed: denied")));
    QVERIFY(model->attachedImage());
    grabber_.next = {ScreenGrabResult::Kind::Captured, QImage(), {}};
    model->captureScreenshot();
    QTRY_VERIFY(!model->attachedImage());

    picker_.next =
        PickedImage{redImage(), FileDialogImagePicker::nameFor(QStringLiteral("/x/photo.JPG"))};
    model->pickImage();
    QTRY_COMPARE(model->attachedImage()->name, QStringLiteral("photo"));
    QCOMPARE(FileDialogImagePicker::nameFor(QStringLiteral("/x/holiday.final.png")),
             QStringLiteral("holiday.final"));
    QCOMPARE(FileDialogImagePicker::nameFor(QStringLiteral("/x/README")), QStringLiteral("README"));
    picker_.next.reset();
    model->pickImage();
    QTest::qWait(20);
    QCOMPARE(model->attachedImage()->name, QStringLiteral("photo"));

    // A picked file is read and encoded away from the GUI thread; one that is no image changes
    // nothing, and a reset drops a pick still being made.
    QTemporaryDir files;
    const QString png = files.filePath(QStringLiteral("diagram.v2.png"));
    QImage translucent(64, 48, QImage::Format_ARGB32);
    translucent.fill(Qt::transparent);
    QVERIFY(translucent.save(png));
    picker_.next = PickedImage{QImage(), FileDialogImagePicker::nameFor(png), png};
    model->pickImage();
    QTRY_COMPARE(model->attachedImage()->name, QStringLiteral("diagram.v2"));
    QCOMPARE(model->attachedImage()->image.size(), QSize(64, 48));
    // Flattened onto white, not black.
    QCOMPARE(QImage::fromData(model->attachedImage()->jpegData).pixelColor(3, 3).lightness() > 240,
             true);

    const QString text = files.filePath(QStringLiteral("notes.png"));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not an image");
    notes.close();
    picker_.next = PickedImage{QImage(), QStringLiteral("notes"), text};
    model->pickImage();
    QTest::qWait(50);
    QCOMPARE(model->attachedImage()->name, QStringLiteral("diagram.v2"));

    picker_.next = PickedImage{QImage(), QStringLiteral("late"), png};
    model->pickImage();
    model->startNewSession();
    QTest::qWait(50);
    QVERIFY(!model->attachedImage());
}

QTEST_MAIN(DesktopViewModelTest)
#include "DesktopViewModelTest.moc"
