// The onboarding model's step machine, completion, warm-up, profile row and savings estimate,
// against the recording backend.
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"
#include "OnboardingTestValues.h"

#include "onboarding/OnboardingViewModel.h"
#include "platform/Log.h"
#include "platform/OnboardingFlag.h"
#include "platform/Settings.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using namespace std::chrono_literals;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
using onboardingtest::anonKey;
using onboardingtest::userA;
const QString profiles = QStringLiteral("/rest/v1/user_profiles");
const QString webhook = QStringLiteral("/webhook/prompt");
const QString completedLine = QStringLiteral("[Onboarding] onboarding_completed");

QString stepLine(int raw)
{
    return QStringLiteral("[Onboarding] onboarding_step_%1").arg(raw);
}

struct Fixture
{
    RecordingBackend backend;
    QTemporaryDir dir;
    Settings settings{
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat)};
    QNetworkAccessManager network;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<OnboardingViewModel> vm;

    explicit Fixture(QList<std::chrono::milliseconds> retries = {20ms, 40ms})
    {
        if (!backend.start())
            qFatal("no loopback port");
        client =
            testsupport::signedInClient(backend.url(), anonKey, userA, "access-a", "refresh-a");
        OnboardingServices services;
        services.settings = &settings;
        services.client = client.get();
        services.network = &network;
        QUrl hook = backend.url();
        hook.setPath(webhook);
        services.promptWebhookUrl = hook;
        services.delays.profileRetries = retries;
        vm = std::make_unique<OnboardingViewModel>(services);
    }

    QList<RecordingBackend::Request> upserts() const
    {
        return backend.requestsTo("POST", profiles);
    }
};
} // namespace

class OnboardingViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshModel()
    {
        Fixture f;
        QCOMPARE(f.vm->step(), OnboardingStep::Welcome);
        QCOMPARE(f.vm->direction(), 1);
        QVERIFY(!f.vm->userRole() && !f.vm->branch() && !f.vm->userId);
        QVERIFY(f.vm->selectedTools().isEmpty() && f.vm->selectedPainPoints().isEmpty());
        QCOMPARE(f.vm->calcPromptsPerDay(), 0);
        QCOMPARE(f.vm->calcHourlyRate(), 50);
        QCOMPARE(f.vm->elapsedSeconds(), 0);
        QCOMPARE(f.vm->vaultPhase(), OnboardingViewModel::VaultPhase::Idle);
    }

    void goToSetsDirectionBeforeStepAndLogs_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("direction");
        QTest::newRow("forward") << 0 << 1 << 1;
        QTest::newRow("same step") << 3 << 3 << -1;
        QTest::newRow("backward") << 7 << 5 << -1;
        QTest::newRow("calculator to done") << 8 << 10 << 1;
    }
    void goToSetsDirectionBeforeStepAndLogs()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, direction);
        Fixture f;
        f.vm->goTo(OnboardingStep(from));
        QList<int> directionSeenByStep;
        connect(f.vm.get(), &OnboardingViewModel::stepChanged, this,
                [&] { directionSeenByStep << f.vm->direction(); });
        LogCapture log;
        f.vm->goTo(OnboardingStep(to));
        QCOMPARE(f.vm->step(), OnboardingStep(to));
        QCOMPARE(f.vm->direction(), direction);
        QCOMPARE(directionSeenByStep, from == to ? QList<int>{} : QList<int>{direction});
        QCOMPARE(log.lines(), QStringList{stepLine(to)});
    }

    void aWholeRunGoesForward()
    {
        Fixture f;
        f.backend.script("POST", webhook, 200, QJsonObject{});
        QList<int> directions;
        connect(f.vm.get(), &OnboardingViewModel::stepChanged, this,
                [&] { directions << f.vm->direction(); });
        LogCapture log;
        f.vm->advanceStep();
        f.vm->selectRole(UserRole::Freelancer);
        f.vm->selectBranch(UserBranch::Solo);
        f.vm->continueFromTools(); // nothing picked: stays
        QCOMPARE(f.vm->step(), OnboardingStep::Branching2);
        f.vm->toggleTool(AITool::Cursor);
        f.vm->toggleTool(AITool::Claude);
        f.vm->toggleTool(AITool::Gemini);
        f.vm->toggleTool(AITool::Gemini); // twice: as before
        QCOMPARE(f.vm->selectedTools(), (QList<AITool>{AITool::Claude, AITool::Cursor}));
        f.vm->continueFromTools();
        f.vm->togglePainPoint("time");
        f.vm->togglePainPoint("time");
        QVERIFY(f.vm->selectedPainPoints().isEmpty());
        f.vm->advanceStep();
        f.vm->selectReadyFileType(ReadyFileType::Nothing); // stays, shows the warning
        QCOMPARE(f.vm->step(), OnboardingStep::Branching3);
        QVERIFY(f.vm->showNoDocumentWarning());
        f.vm->selectReadyFileType(ReadyFileType::Pdf);
        QCOMPARE(f.vm->step(), OnboardingStep::VaultDrag);
        f.vm->advanceStep();
        f.vm->advanceStep();
        f.vm->advanceStep();
        QCOMPARE(f.vm->step(), OnboardingStep::Done);
        f.vm->advanceStep(); // at the end: nothing, not even a line
        QCOMPARE(log.lines(),
                 (QStringList{stepLine(1), stepLine(2), stepLine(3), stepLine(4), stepLine(5),
                              stepLine(6), stepLine(7), stepLine(8), stepLine(10)}));
        QCOMPARE(directions, QList<int>(9, 1));
    }

    void everyRolePickSendsItsOwnWarmUp()
    {
        Fixture f;
        f.backend.script("POST", webhook, 200, QJsonObject{{"status", "warm"}});
        f.vm->goTo(OnboardingStep::RoleSelect);
        LogCapture log;
        f.vm->selectRole(UserRole::Marketer);
        f.vm->goTo(OnboardingStep::RoleSelect);
        f.vm->selectRole(UserRole::Marketer);
        QTRY_COMPARE(f.backend.requestsTo("POST", webhook).size(), 2);
        QStringList conversations;
        for (const auto& r : f.backend.requestsTo("POST", webhook)) {
            QCOMPARE(r.header("content-type"), QByteArray("application/json"));
            QVERIFY(!r.hasHeader("apikey") && !r.hasHeader("authorization"));
            const QJsonObject body = r.json().toObject();
            QCOMPARE(body.keys(), (QStringList{"conversationId", "message", "userId", "warmup"}));
            QCOMPARE(body.value("message").toString(), QStringLiteral("__warmup__"));
            QCOMPARE(body.value("userId").toString(), QStringLiteral("warmup"));
            QCOMPARE(body.value("warmup"), QJsonValue(true));
            const QString id = body.value("conversationId").toString();
            QCOMPARE(id, id.toLower());
            QVERIFY(!QUuid::fromString(id).isNull());
            conversations << id;
        }
        QVERIFY(conversations[0] != conversations[1]);
        // The reply leaves no trace.
        QTest::qWait(50);
        QCOMPARE(log.lines(), (QStringList{stepLine(2), stepLine(1), stepLine(2)}));
    }

    void unreachableWarmUpLeavesNoTrace()
    {
        Fixture f;
        f.backend.stop();
        f.vm->goTo(OnboardingStep::RoleSelect);
        LogCapture log;
        f.vm->selectRole(UserRole::Solopreneur);
        QTest::qWait(200);
        QCOMPARE(log.lines(), QStringList{stepLine(2)});
        QCOMPARE(f.vm->step(), OnboardingStep::Branching1);
    }

    void completionStoresFlagAndUpsertsProfile_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QJsonObject>("expected"); // without id and updated_at
        QTest::addColumn<QString>("savedLine");
        QTest::newRow("freelancer, solo, one tool")
            << true
            << QJsonObject{{"user_role", "Freelancer"},
                           {"user_branch", "SOLO"},
                           {"preferred_tools", QJsonArray{"Claude", "Cursor"}}}
            << QString::fromUtf8("[Onboarding] Profile saved — role: Freelancer, tools: "
                                 "[\"Claude\", \"Cursor\"]");
        QTest::newRow("nothing answered")
            << false << QJsonObject{{"preferred_tools", QJsonArray{}}}
            << QString::fromUtf8("[Onboarding] Profile saved — role: nil, tools: []");
    }
    void completionStoresFlagAndUpsertsProfile()
    {
        QFETCH(bool, answered);
        QFETCH(QJsonObject, expected);
        QFETCH(QString, savedLine);
        Fixture f;
        f.backend.script("POST", webhook, 200, QJsonObject{});
        f.backend.script("POST", profiles, 201,
                         QJsonArray{QJsonObject{{"id", userA.toString(QUuid::WithoutBraces)}}});
        if (answered) {
            f.vm->selectRole(UserRole::Freelancer);
            f.vm->selectBranch(UserBranch::Solo);
            f.vm->toggleTool(AITool::Cursor);
            f.vm->toggleTool(AITool::Claude);
        }
        f.vm->userId = userA;
        LogCapture log;
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        f.vm->completeOnboarding();
        QVERIFY(f.settings.isStored("hasCompletedOnboarding_0F8FAD5B-D9CB-469F-A165-70867728950E"));
        QVERIFY(hasCompletedOnboarding(f.settings, userA));
        QCOMPARE(log.lines(), QStringList{completedLine});

        QTRY_VERIFY(log.contains(savedLine));
        const auto sent = f.upserts();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].header("prefer").contains("resolution=merge-duplicates"));
        QVERIFY(sent[0].header("prefer").contains("return=representation"));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer access-a"));
        QJsonObject row = sent[0].json().toObject();
        QCOMPARE(QUuid::fromString(row.take("id").toString()), userA);
        const QDateTime updated =
            QDateTime::fromString(row.take("updated_at").toString(), Qt::ISODateWithMs);
        QVERIFY(updated >= before && updated <= QDateTime::currentDateTimeUtc());
        QCOMPARE(row, expected);

        // Completing again stores and sends again.
        f.vm->completeOnboarding();
        QTRY_COMPARE(f.upserts().size(), 2);
    }

    void completionWithoutUserOnlyLogs()
    {
        Fixture f;
        LogCapture log;
        f.vm->completeOnboarding();
        QTest::qWait(50);
        QCOMPARE(log.lines(), QStringList{completedLine});
        QVERIFY(f.backend.requests().isEmpty());
    }

    void profileRetries_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("saved");
        QTest::newRow("503 then success") << QList<int>{503, 201} << 2 << true;
        QTest::newRow("three failures") << QList<int>{502, 504, 500} << 3 << false;
        QTest::newRow("refused row is not retried") << QList<int>{400} << 1 << false;
        QTest::newRow("forbidden is not retried") << QList<int>{403} << 1 << false;
    }
    void profileRetries()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, attempts);
        QFETCH(bool, saved);
        Fixture f;
        for (int status : statuses)
            f.backend.script("POST", profiles, status,
                             QJsonObject{{"message", QStringLiteral("status %1").arg(status)}});
        f.vm->userId = userA;
        LogCapture log;
        f.vm->completeOnboarding();
        QTRY_COMPARE(f.upserts().size(), attempts);
        QTest::qWait(150);
        QCOMPARE(f.upserts().size(), attempts);
        const int failures = saved ? attempts - 1 : attempts;
        QCOMPARE(log.countStartingWith("[Onboarding] Profile save error: "), failures);
        QVERIFY(log.contains(
            QStringLiteral("[Onboarding] Profile save error: status %1").arg(statuses.first())));
        QCOMPARE(log.countStartingWith("[Onboarding] Profile saved"), saved ? 1 : 0);
        QVERIFY(hasCompletedOnboarding(f.settings, userA));
    }

    void noRetryOnceTheUserSignedOut()
    {
        Fixture f({300ms, 300ms});
        f.backend.script("POST", profiles, 503, QJsonObject{{"message", "busy"}});
        f.vm->userId = userA;
        LogCapture log;
        f.vm->completeOnboarding();
        QTRY_COMPARE(f.upserts().size(), 1);
        awaitTask(f.client->auth().signOut(SignOutScope::Local));
        QTest::qWait(700);
        QCOMPARE(f.upserts().size(), 1);
        QCOMPARE(log.countStartingWith("[Onboarding] Profile save error: "), 1);
    }

    void unreachableBackendIsTriedThreeTimes()
    {
        Fixture f;
        f.backend.stop();
        f.vm->userId = userA;
        LogCapture log;
        f.vm->completeOnboarding();
        QTRY_COMPARE(log.countStartingWith("[Onboarding] Profile save error: "), 3);
        QTest::qWait(150);
        QCOMPARE(log.countStartingWith("[Onboarding] Profile save error: "), 3);
    }

    void profileSaveOutlivesTheModel()
    {
        Fixture f;
        f.backend.script("POST", profiles,
                         RecordingBackend::Reply{201, "[]", "application/json", true});
        f.vm->userId = userA;
        f.vm->selectRole(UserRole::PowerUser);
        LogCapture log;
        f.vm->completeOnboarding();
        f.vm.reset(); // the screen went away: the upsert goes on
        QTRY_COMPARE(f.upserts().size(), 1);
        f.backend.releaseHeld();
        QTRY_VERIFY(log.contains(
            QString::fromUtf8("[Onboarding] Profile saved — role: Power user, tools: []")));
    }

    void estimate_data()
    {
        QTest::addColumn<int>("role"); // -1: none
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("hours");
        QTest::addColumn<int>("gain");
        QTest::newRow("12 at 50") << -1 << 12 << 50 << 4.0 << 800;
        QTest::newRow("25 at 50") << -1 << 25 << 50 << 25 * 20 / 60.0 << 1666;
        QTest::newRow("marketer at 0") << int(UserRole::Marketer) << 0 << 50 << 6.0 << 1200;
        QTest::newRow("no role at 0") << -1 << 0 << 10 << 4.0 << 160;
        QTest::newRow("13 at 105, whole minutes") << -1 << 13 << 105 << 13 * 20 / 60.0 << 1820;
        QTest::newRow("80 at 200")
            << int(UserRole::PowerUser) << 80 << 200 << 80 * 20 / 60.0 << 21333;
    }
    void estimate()
    {
        QFETCH(int, role);
        QFETCH(int, prompts);
        QFETCH(int, rate);
        QFETCH(double, hours);
        QFETCH(int, gain);
        Fixture f;
        f.backend.script("POST", webhook, 200, QJsonObject{});
        if (role >= 0)
            f.vm->selectRole(UserRole(role));
        f.vm->setCalcPromptsPerDay(prompts);
        f.vm->setCalcHourlyRate(rate);
        QCOMPARE(f.vm->hoursSavedPerWeek(), hours);
        QCOMPARE(QString::number(f.vm->hoursSavedPerWeek(), 'f', 1),
                 QString::number(hours, 'f', 1));
        QCOMPARE(f.vm->monthlyGain(), gain);
    }

    void roleDefaultsOnlyFillAnEmptyVolume_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << -1 << 0 << 12;
        QTest::newRow("creator") << int(UserRole::ContentCreator) << 0 << 15;
        QTest::newRow("freelancer") << int(UserRole::Freelancer) << 0 << 10;
        QTest::newRow("vibe coder") << int(UserRole::VibeCoder) << 0 << 20;
        QTest::newRow("power user") << int(UserRole::PowerUser) << 0 << 25;
        QTest::newRow("already set") << int(UserRole::PowerUser) << 7 << 7;
    }
    void roleDefaultsOnlyFillAnEmptyVolume()
    {
        QFETCH(int, role);
        QFETCH(int, prompts);
        QFETCH(int, expected);
        Fixture f;
        f.backend.script("POST", webhook, 200, QJsonObject{});
        if (role >= 0)
            f.vm->selectRole(UserRole(role));
        f.vm->setCalcPromptsPerDay(prompts);
        f.vm->setCalcHourlyRate(75);
        f.vm->applyRoleDefaults();
        QCOMPARE(f.vm->calcPromptsPerDay(), expected);
        QCOMPARE(f.vm->calcHourlyRate(), 75);
    }
};

QTEST_MAIN(OnboardingViewModelTest)
#include "OnboardingViewModelTest.moc"
