#include "../../support/RecordingBackend.h"

#include "backend/SupabaseManager.h"
#include "platform/AppConfig.h"
#include "platform/Log.h"
#include "platform/secrets/MemorySessionStore.h"

#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid userId = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QString prefix = QStringLiteral("[SupabaseManager] Aucune session active : ");
} // namespace

class SupabaseManagerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;

    std::unique_ptr<SupabaseManager> manager(std::optional<QJsonObject> stored = std::nullopt)
    {
        auto store = std::make_unique<MemorySessionStore>();
        if (stored)
            awaitTask(store->save("sb-127-auth-token", QJsonDocument(*stored).toJson()));
        return std::make_unique<SupabaseManager>(
            std::make_unique<SupabaseClient>(backend->url(), anonKey, std::move(store)));
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
    }
    void cleanup() { backend.reset(); }

    void noSessionGivesNothingAndOneLine()
    {
        auto m = manager();
        LogCapture log;
        QCOMPARE(awaitTask(m->currentUserId()), std::nullopt);
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(log.lines().first(), prefix + "Auth session missing.");
    }

    void followsSignInAndSignOut()
    {
        auto m = manager();
        backend->script("POST", "/auth/v1/token", 200, sessionJson(userId, "a1", "r1"));
        backend->script("POST", "/auth/v1/logout", RecordingBackend::Reply{204, {}, {}, false});
        awaitTask(m->client().auth().signIn("ada@example.com", "pw"));
        LogCapture log;
        QCOMPARE(awaitTask(m->currentUserId()), std::optional<QUuid>(userId));
        QVERIFY(log.lines().isEmpty());
        awaitTask(m->client().auth().signOut());
        QCOMPARE(awaitTask(m->currentUserId()), std::nullopt);
        QCOMPARE(log.countStartingWith(prefix), 1);
    }

    void restoredSessionAnswersBeforeAnySignIn()
    {
        auto m = manager(sessionJson(userId, "a1", "r1"));
        QCOMPARE(awaitTask(m->currentUserId()), std::optional<QUuid>(userId));
        QVERIFY(backend->requests().isEmpty());
    }

    void failedRefreshIsReportedAsNoSession()
    {
        auto m = manager(sessionJson(userId, "a1", "spent", 5));
        backend->script("POST", "/auth/v1/token", 400,
                        QJsonObject{{"msg", "Invalid Refresh Token: Already Used"}});
        LogCapture log;
        QCOMPARE(awaitTask(m->currentUserId()), std::nullopt);
        QCOMPARE(log.lines(), QStringList{prefix + "Invalid Refresh Token: Already Used"});
    }

    // Run as a child process by the test below: reaching the client must end the process.
    void childReachesClient()
    {
        if (!qEnvironmentVariableIsSet("ZERED_TEST_CHILD_URL"))
            QSKIP("only run as the child of unusableUrlStopsClearly");
        AppConfig config;
        config.supabaseUrl = qEnvironmentVariable("ZERED_TEST_CHILD_URL");
        config.supabaseAnonKey = anonKey;
        AppConfig::setCurrent(config);
        SupabaseManager::shared();
        QFAIL("the program went on without a usable backend URL");
    }

    void unusableUrlStopsClearly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << " "
                                 << "ZERED_SUPABASE_URL is not set";
        QTest::newRow("no scheme") << "project.example.com"
                                   << "ZERED_SUPABASE_URL is not an absolute http(s) URL";
        QTest::newRow("not http") << "ftp://project.example.com"
                                  << "ZERED_SUPABASE_URL is not an absolute http(s) URL";
    }

    void unusableUrlStopsClearly()
    {
        QFETCH(QString, url);
        QFETCH(QString, problem);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZERED_TEST_CHILD_URL", url);
        env.insert("XDG_CONFIG_HOME", "/nonexistent-config");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"childReachesClient"});
        QVERIFY(child.waitForFinished(20000));
        // A plain exit with the configuration status, not an abort with a backtrace.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 78);
        QStringList ours;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split('\n'))
            if (line.startsWith("[SupabaseManager]"))
                ours << line;
        QCOMPARE(ours,
                 QStringList{"[SupabaseManager] " + problem +
                             ": set it in the environment or in "
                             "/nonexistent-config/RudivUD/config.ini (README, Configuration)."});
    }
};

QTEST_MAIN(SupabaseManagerTest)
#include "SupabaseManagerTest.moc"
