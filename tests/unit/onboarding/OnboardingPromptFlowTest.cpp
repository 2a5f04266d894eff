// The guided first prompt's flow over a real bar model with a scripted transport: hints, the
// time the prompt took, automatic resends, questions, the end of the page and the late document.
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"

#include "backend/VaultService.h"
#include "onboarding/OnboardingPromptFlow.h"
#include "onboarding/OnboardingViewModel.h"
#include "platform/Log.h"
#include "platform/supabase/SupabaseClient.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/PromptFailureLine.h"
#include "promptbar/PromptTransport.h"
#include "support/RecordPrinters.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using namespace std::chrono_literals;
using Step = OnboardingPromptFlow::PromptTutorialStep;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {

// Answers each request with the next scripted result after its delay; unscripted requests get
// an empty reply.
class ScriptedTransport final : public PromptTransport
{
public:
    struct Answer
    {
        PromptTransportResult result;
        std::chrono::milliseconds delay{10};
    };
    QList<Answer> script;
    QList<PreparedPromptRequest> sent;

    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest request) override
    {
        sent.append(request);
        const Answer next = script.isEmpty() ? Answer{ok(""), 10ms} : script.takeFirst();
        co_await QCoro::sleepFor(next.delay);
        co_return next.result;
    }
    QJsonObject body(qsizetype i) const
    {
        return QJsonDocument::fromJson(sent.value(i).body).object();
    }

    static PromptTransportResult ok(const QByteArray& body)
    {
        return {PromptTransportResult::Outcome::Response, 200, body, {}};
    }
    static PromptTransportResult status(int code)
    {
        return {PromptTransportResult::Outcome::Response, code, "{}", {}};
    }
    static PromptTransportResult failed()
    {
        return {
            PromptTransportResult::Outcome::Failed, 0, {}, QStringLiteral("Connection refused")};
    }
    static PromptTransportResult prompt(const QString& text)
    {
        return ok(QJsonDocument(QJsonObject{{"status", "success"}, {"message", text}}).toJson());
    }
    static PromptTransportResult questions()
    {
        const QJsonObject field{{"id", "tone"},
                                {"type", "single_choice"},
                                {"label", "Which tone?"},
                                {"options", QJsonArray{"Warm", "Dry"}}};
        return ok(QJsonDocument(QJsonObject{{"status", "question"},
                                            {"message", "A detail"},
                                            {"data", QJsonObject{{"fields", QJsonArray{field}}}}})
                      .toJson());
    }
};

class RecordingPaster final : public BarPromptPaster
{
public:
    QStringList delivered;
    void copyAndPasteFromPanel(const QString& text) override { delivered << text; }
};

// What goes to the prompt history: "intent -> prompt" per entry.
class RecordingHistory final : public BarHistorySink
{
public:
    QStringList entries;
    void add(const QString& intent, const QString& prompt, const std::optional<QString>&,
             const QList<DocumentReference>&) override
    {
        entries << intent + " -> " + prompt;
    }
};

InteractiveResponse warmTone()
{
    InteractiveResponse r;
    r.singleChoiceValues = QMap<QString, QString>{{"tone", "Warm"}};
    return r;
}

constexpr OnboardingPromptFlow::Delays kDelays{100ms, 30ms, 30ms};

struct Fixture
{
    ScriptedTransport transport;
    RecordingPaster paster;
    RecordingHistory history;
    OnboardingViewModel onboarding{OnboardingServices{}};
    std::unique_ptr<OnboardingPromptFlow> flow;

    Fixture() { create(); }
    void create()
    {
        DesktopViewModelServices services;
        services.transport = &transport;
        services.paster = &paster;
        services.history = &history;
        services.webhookUrl = QUrl(QStringLiteral("http://127.0.0.1:9/webhook/prompt"));
        services.retryDelay = 10ms;
        flow = std::make_unique<OnboardingPromptFlow>(onboarding, services, kDelays);
    }
    DesktopViewModel& bar() { return flow->desktopViewModel(); }
    void type(const QString& text)
    {
        bar().setInputText(text);
        QTest::qWait(1);
    }
    void send(const QString& text)
    {
        type(text);
        bar().sendPrompt();
    }
    void settle(int ms = 250) { QTest::qWait(ms); }
};

} // namespace

class OnboardingPromptFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hintsFollowTheBarText()
    {
        Fixture f;
        QVERIFY(f.bar().isOnboardingMode);
        QCOMPARE(f.flow->tutorialStep(), Step::TypeHere);
        f.type(" "); // any character counts
        QCOMPARE(f.flow->tutorialStep(), Step::SendIt);
        f.type("");
        QCOMPARE(f.flow->tutorialStep(), Step::TypeHere);
        f.transport.script = {{ScriptedTransport::prompt("P"), 200ms}};
        f.send("write a launch email");
        QTRY_COMPARE(f.flow->tutorialStep(), Step::Thinking);
        f.type("more"); // typing while thinking changes nothing
        QCOMPARE(f.flow->tutorialStep(), Step::Thinking);
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
    }

    void promptRecordsWholeSecondsAtLeastOne_data()
    {
        QTest::addColumn<int>("startedMsAgo");
        QTest::addColumn<int>("seconds");
        QTest::newRow("0.4 s") << 400 << 1;
        QTest::newRow("1.5 s") << 1500 << 1;
        QTest::newRow("12.7 s") << 12700 << 12;
    }
    void promptRecordsWholeSecondsAtLeastOne()
    {
        QFETCH(int, startedMsAgo);
        QFETCH(int, seconds);
        Fixture f;
        const QString prompt = QStringLiteral("  Act as a copywriter.\n");
        f.transport.script = {{ScriptedTransport::prompt(prompt), 20ms}};
        f.send("write a launch email");
        // The attempt started just now; move its start back to the case's time.
        f.bar().setLastPromptRequestTime(QDateTime::currentDateTime().addMSecs(-startedMsAgo + 20));
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        QCOMPARE(f.onboarding.elapsedSeconds(), seconds);
        QCOMPARE(f.flow->builtPrompt(), f.bar().lastBuiltPrompt());
        QCOMPARE(f.flow->displayedPrompt(), QStringLiteral("Act as a copywriter."));
        QCOMPARE(f.paster.delivered, QStringList{QStringLiteral("Act as a copywriter.")});
        QCOMPARE(f.transport.body(0).value("skip_clarification"), QJsonValue(true));
        QCOMPARE(f.transport.body(0).value("model").toString(), QStringLiteral("gemini-2.0-flash"));
    }

    void twoResendsThenTheIntentIsBack_data()
    {
        QTest::addColumn<int>(
            "kind"); // 0: HTTP 500, 1: reply without a prompt, 2: transport failure
        // What the page says once it gives up, in the bar's words.
        QTest::addColumn<QString>("line");
        QTest::newRow("HTTP 500") << 0 << "No prompt was made: the server answered with error 500";
        QTest::newRow("no prompt in the reply") << 1 << "No prompt was made: the answer was empty";
        QTest::newRow("transport failure")
            << 2 << "No prompt was made: the workflow could not be reached";
    }
    void twoResendsThenTheIntentIsBack()
    {
        QFETCH(int, kind);
        QFETCH(QString, line);
        const PromptTransportResult failure = kind == 0   ? ScriptedTransport::status(500)
                                              : kind == 1 ? ScriptedTransport::ok("")
                                                          : ScriptedTransport::failed();
        Fixture f;
        f.transport.script = {{failure}, {failure}, {failure}};
        QList<Step> steps;
        connect(f.flow.get(), &OnboardingPromptFlow::tutorialStepChanged, this,
                [&] { steps << f.flow->tutorialStep(); });
        QElapsedTimer clock;
        clock.start();
        f.send("plan my week");
        QTRY_COMPARE(f.flow->autoRetryCount(), 1);
        QVERIFY(f.flow->isResendPending());
        QTRY_COMPARE(f.transport.sent.size(), 2);
        QTRY_COMPARE(f.transport.sent.size(), 3);
        QVERIFY(clock.elapsed() >= 2 * kDelays.resend.count());
        QTRY_COMPARE(f.flow->tutorialStep(), Step::SendIt); // the intent is back, so: send it
        QCOMPARE(f.flow->autoRetryCount(), 0);
        QCOMPARE(f.bar().inputText(), QStringLiteral("plan my week"));
        for (qsizetype i = 0; i < 3; ++i)
            QCOMPARE(f.transport.body(i).value("message").toString(),
                     QStringLiteral("plan my week"));
        // The send empties the bar and starts thinking in one go, and the last failure gives up
        // and puts the intent back in one go: the steps in between are never announced.
        QCOMPARE(steps, (QList<Step>{Step::SendIt, Step::Thinking, Step::SendIt}));
        f.settle();
        QCOMPARE(f.transport.sent.size(), 3);
        QVERIFY(f.paster.delivered.isEmpty());
        // Only the last try is told, and only once the page gave up.
        QVERIFY(f.flow->failure());
        QCOMPARE(PromptFailureLine::textFor(*f.flow->failure(), false), line);
        // Typing moves on from it.
        f.bar().setInputText(QStringLiteral("plan my weekend"));
        QTRY_VERIFY(!f.flow->failure());

        // The next intent gets its two resends again.
        f.transport.script = {{failure}, {failure}, {ScriptedTransport::prompt("P")}};
        f.bar().sendPrompt();
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        QCOMPARE(f.transport.sent.size(), 6);
    }

    void successAfterOneResendResetsTheCount()
    {
        Fixture f;
        f.transport.script = {{ScriptedTransport::status(502)}, {ScriptedTransport::prompt("P")}};
        f.send("plan my week");
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        QCOMPARE(f.flow->autoRetryCount(), 0);
        QCOMPARE(f.transport.sent.size(), 2);
    }

    void questionsAnsweredInTimeMakeOneRequest()
    {
        Fixture f;
        f.transport.script = {{ScriptedTransport::questions()}, {ScriptedTransport::prompt("P")}};
        f.send("email");
        QTRY_VERIFY(f.flow->questionsRoundDone());
        QVERIFY(f.flow->isResendPending());
        f.flow->submitAnswers(warmTone());
        QVERIFY(!f.flow->isResendPending());
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        f.settle();
        QCOMPARE(f.transport.sent.size(), 2);
        QCOMPARE(f.transport.body(1).value("message").toString(),
                 QStringLiteral("- Which tone?: Warm"));
        QCOMPARE(f.flow->autoRetryCount(), 0);
    }

    void unansweredQuestionsAreSentAgain()
    {
        Fixture f;
        f.transport.script = {{ScriptedTransport::questions()}, {ScriptedTransport::prompt("P")}};
        f.send("email");
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        QCOMPARE(f.transport.sent.size(), 2);
        QCOMPARE(f.transport.body(1).value("message").toString(), QStringLiteral("email"));
    }

    void aSecondSetOfQuestionsIsSkipped()
    {
        Fixture f;
        f.transport.script = {{ScriptedTransport::questions()},
                              {ScriptedTransport::questions()},
                              {ScriptedTransport::prompt("P")}};
        f.send("email");
        QTRY_VERIFY(f.flow->questionsRoundDone());
        f.flow->submitAnswers(warmTone());
        QTRY_COMPARE(f.transport.sent.size(), 3);
        QCOMPARE(f.transport.body(2).value("message").toString(),
                 QString::fromLatin1(PromptRequest::skipMessage));
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        f.settle();
        QCOMPARE(f.transport.sent.size(), 3); // the resend of the second set was dropped
    }

    void userSkipDropsThePendingResend()
    {
        Fixture f;
        f.transport.script = {{ScriptedTransport::questions()}, {ScriptedTransport::prompt("P")}};
        f.send("email");
        QTRY_VERIFY(f.flow->questionsRoundDone());
        f.flow->skipQuestions();
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        f.settle();
        QCOMPARE(f.transport.sent.size(), 2);
    }

    // The bar's reset while the prompt is being built (or a resend waits) ends the page's wait:
    // nothing is sent again, and a reply still on its way is dropped.
    void resetWhileBuildingSendsNothingAgain_data()
    {
        QTest::addColumn<bool>("inFlight");
        QTest::newRow("request in flight") << true;
        QTest::newRow("resend pending") << false;
    }
    void resetWhileBuildingSendsNothingAgain()
    {
        QFETCH(bool, inFlight);
        LogCapture log;
        Fixture f;
        f.transport.script = {
            {inFlight ? ScriptedTransport::prompt("P") : ScriptedTransport::status(500),
             inFlight ? 1500ms : 10ms}};
        f.send("plan my week");
        QTRY_COMPARE(f.flow->tutorialStep(), Step::Thinking);
        if (!inFlight)
            QTRY_VERIFY(f.flow->isResendPending());
        f.bar().startNewSession();
        QTRY_COMPARE(f.flow->tutorialStep(), Step::TypeHere);
        QVERIFY(!f.flow->isResendPending());
        QCOMPARE(f.flow->autoRetryCount(), 0);
        if (inFlight)
            QTRY_VERIFY_WITH_TIMEOUT(
                log.contains("[DesktopVM] Reply dropped: the guided prompt was started over."),
                10000);
        else
            f.settle(kDelays.resend.count() + 300);
        QVERIFY(f.paster.delivered.isEmpty());
        QVERIFY(f.history.entries.isEmpty());
        QCOMPARE(f.transport.sent.size(), 1);
        QCOMPARE(f.flow->tutorialStep(), Step::TypeHere);
        QCOMPARE(f.bar().inputText(), QString());

        // The next intent is the user's again, with its own resends.
        f.transport.script = {{ScriptedTransport::status(500)}, {ScriptedTransport::prompt("Q")}};
        f.send("draft the newsletter");
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        QCOMPARE(f.transport.sent.size(), 3);
        QCOMPARE(f.transport.body(2).value("message").toString(),
                 QStringLiteral("draft the newsletter"));
        QCOMPARE(f.flow->builtPrompt(), QStringLiteral("Q"));
    }

    // Send A, start over with the bar's reset and send B at once, on a slow workflow: the page,
    // the clipboard and the history all tell B's prompt, whichever reply lands first.
    void startingOverShowsOnlyTheNewPrompt_data()
    {
        QTest::addColumn<int>("aDelay");
        QTest::addColumn<int>("bDelay");
        QTest::newRow("A lands first") << 30 << 400;
        QTest::newRow("B lands first") << 400 << 30;
    }
    void startingOverShowsOnlyTheNewPrompt()
    {
        QFETCH(int, aDelay);
        QFETCH(int, bDelay);
        Fixture f;
        f.transport.script = {
            {ScriptedTransport::prompt("prompt for A"), std::chrono::milliseconds(aDelay)},
            {ScriptedTransport::prompt("prompt for B"), std::chrono::milliseconds(bDelay)}};
        QList<Step> steps;
        connect(f.flow.get(), &OnboardingPromptFlow::tutorialStepChanged, this,
                [&] { steps << f.flow->tutorialStep(); });
        f.send("A");
        f.bar().startNewSession();
        f.send("B");
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        f.settle(std::max(aDelay, bDelay) + 100);
        QCOMPARE(steps.last(), Step::ShowPrompt);
        QCOMPARE(steps.count(Step::ShowPrompt), 1);
        QCOMPARE(f.flow->builtPrompt(), QStringLiteral("prompt for B"));
        QCOMPARE(f.flow->displayedPrompt(), QStringLiteral("prompt for B"));
        QCOMPARE(f.bar().lastBuiltPrompt(), QStringLiteral("prompt for B"));
        QCOMPARE(f.paster.delivered, QStringList{"prompt for B"});
        QCOMPARE(f.history.entries, QStringList{"B -> prompt for B"});
        QCOMPARE(f.transport.sent.size(), 2);
    }

    void nothingHappensOnceThePageIsGone_data()
    {
        QTest::addColumn<bool>("inFlight");
        QTest::newRow("resend pending") << false;
        QTest::newRow("request in flight") << true;
    }
    void nothingHappensOnceThePageIsGone()
    {
        QFETCH(bool, inFlight);
        Fixture f;
        f.transport.script = {
            {inFlight ? ScriptedTransport::prompt("late") : ScriptedTransport::status(500),
             inFlight ? 100ms : 10ms}};
        f.send("email");
        if (!inFlight)
            QTRY_VERIFY(f.flow->isResendPending());
        f.flow.reset();
        f.settle(300);
        QCOMPARE(f.transport.sent.size(), 1);
        QVERIFY(f.paster.delivered.isEmpty());
        QCOMPARE(f.onboarding.elapsedSeconds(), 0);
    }

    void continueMovesOnOnceAfterAPause()
    {
        Fixture f;
        f.onboarding.goTo(OnboardingStep::PromptBuild);
        f.flow->continueToCalculator(); // no prompt yet: nothing
        QCOMPARE(f.flow->tutorialStep(), Step::TypeHere);
        f.transport.script = {{ScriptedTransport::prompt("P")}};
        f.send("email");
        QTRY_COMPARE(f.flow->tutorialStep(), Step::ShowPrompt);
        f.flow->continueToCalculator();
        f.flow->continueToCalculator();
        QCOMPARE(f.flow->tutorialStep(), Step::Done);
        QCOMPARE(f.onboarding.step(), OnboardingStep::PromptBuild);
        QTRY_COMPARE(f.onboarding.step(), OnboardingStep::Calculator);
        f.settle(100);
        QCOMPARE(f.onboarding.step(), OnboardingStep::Calculator);
    }

    void theFirstDocumentGoesWithTheFirstSendOnly()
    {
        // The document comes from a real intake whose row is held back until the page is up.
        QTemporaryDir dir;
        RecordingBackend backend;
        QVERIFY(backend.start());
        const QUuid user = QUuid::createUuid();
        const auto client =
            testsupport::signedInClient(backend.url(), QStringLiteral("anon"), user, "a", "r");
        VaultService vault(*client, QUrl());
        OnboardingServices services;
        services.vault = &vault;
        services.delays = {1ms, 1ms, {}};
        const QUuid docId = QUuid::createUuid();
        services.newDocumentId = [docId] { return docId; };
        backend.script("POST",
                       "/storage/v1/object/vault-files/" + user.toString(QUuid::WithoutBraces) +
                           "/" + docId.toString(QUuid::WithoutBraces) + ".pdf",
                       200, QJsonObject{});
        backend.script("POST", "/rest/v1/vault_documents",
                       RecordingBackend::Reply{201, "", "application/json", true});

        Fixture f;
        OnboardingViewModel onboarding(services);
        onboarding.userId = user;
        QPdfWriter writer(dir.filePath("brief.pdf"));
        QPainter(&writer).drawText(100, 100, "Brief");
        onboarding.handleDroppedFile({QUrl::fromLocalFile(dir.filePath("brief.pdf"))});
        QTRY_COMPARE(backend.requestsTo("POST", "/rest/v1/vault_documents").size(), 1);

        DesktopViewModelServices barServices;
        barServices.transport = &f.transport;
        barServices.paster = &f.paster;
        barServices.webhookUrl = QUrl(QStringLiteral("http://127.0.0.1:9/webhook/prompt"));
        OnboardingPromptFlow flow(onboarding, barServices, kDelays);
        QVERIFY(flow.desktopViewModel().selectedDocuments().isEmpty());
        backend.releaseHeld();
        QTRY_COMPARE(flow.desktopViewModel().selectedDocuments().size(), 1);
        QCOMPARE(flow.desktopViewModel().selectedDocuments().first().id, docId);

        // A first answer of questions left unanswered: the page sends again, without the
        // document. (An answer without a prompt is a failed request, after which the bar puts
        // the document back.)
        f.transport.script = {{ScriptedTransport::ok(
                                  R"({"status":"question","data":{"fields":[
                                  {"id":"t","type":"toggle","label":"Examples?"}]}})")},
                              {ScriptedTransport::prompt("P")}};
        flow.desktopViewModel().setInputText("use my brief");
        flow.desktopViewModel().sendPrompt();
        QTRY_COMPARE(f.transport.sent.size(), 2);
        QCOMPARE(f.transport.body(0).value("documentIds").toArray(),
                 QJsonArray{docId.toString(QUuid::WithoutBraces)});
        QCOMPARE(f.transport.body(1).value("documentIds").toArray(), QJsonArray{});

        // A page built with the document already there starts with it.
        OnboardingPromptFlow again(onboarding, barServices, kDelays);
        QCOMPARE(again.desktopViewModel().selectedDocuments().size(), 1);
    }
};

QTEST_MAIN(OnboardingPromptFlowTest)
#include "OnboardingPromptFlowTest.moc"
