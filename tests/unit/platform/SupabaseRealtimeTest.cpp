#include "../../support/RecordingBackend.h"

#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zered;
using namespace std::chrono_literals;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid userId = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QString topic = QStringLiteral("realtime:public:permission_requests");
const QString filter = QStringLiteral("user_id=eq.0F8FAD5B-D9CB-469F-A165-70867728950E");

QJsonObject insertData(const QString& keyName)
{
    return QJsonObject{{"type", "INSERT"},
                       {"schema", "public"},
                       {"table", "permission_requests"},
                       {"commit_timestamp", "2026-05-01T10:00:00.123456Z"},
                       {"record", QJsonObject{{"key_name", keyName}, {"status", "pending"}}},
                       {"old_record", QJsonObject{}}};
}
} // namespace

class SupabaseRealtimeTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    QList<PostgresChange> inserts;
    QList<PostgresChange> updates;

    RealtimeChannel* subscribedChannel()
    {
        RealtimeChannel* ch = client->realtime().channel("public:permission_requests");
        ch->onPostgresChange(PostgresChangeEvent::Insert, "public", "permission_requests", filter,
                             [this](const PostgresChange& c) { inserts.append(c); });
        ch->onPostgresChange(PostgresChangeEvent::Update, "public", "conversations", "id=eq.X",
                             [this](const PostgresChange& c) { updates.append(c); });
        awaitTask(ch->subscribe());
        return ch;
    }

private Q_SLOTS:
    void init()
    {
        inserts.clear();
        updates.clear();
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey,
                                                  std::make_unique<MemorySessionStore>());
        client->realtime().setJoinTimeout(2s);
        client->realtime().setReconnectDelays({50ms, 100ms});
    }
    void cleanup()
    {
        client.reset();
        backend.reset();
    }

    void joinCarriesBindingsAndToken()
    {
        backend->script("POST", "/auth/v1/token", 200, sessionJson(userId, "user-access", "r1"));
        awaitTask(client->auth().signIn("ada@example.com", "pw"));
        RealtimeChannel* ch = subscribedChannel();
        QCOMPARE(ch->status(), RealtimeChannel::Status::Subscribed);

        const QUrl socketUrl = backend->socketUrls().first();
        QCOMPARE(socketUrl.path(), QString("/realtime/v1/websocket"));
        QCOMPARE(QUrlQuery(socketUrl).queryItemValue("apikey"), anonKey);
        QCOMPARE(QUrlQuery(socketUrl).queryItemValue("vsn"), QString("1.0.0"));

        const auto join = backend->lastJoin(topic);
        QVERIFY(join);
        QCOMPARE(join->payload.value("access_token").toString(), QString("user-access"));
        const QJsonArray bindings =
            join->payload.value("config").toObject().value("postgres_changes").toArray();
        QCOMPARE(bindings.size(), 2);
        QCOMPARE(bindings.at(0).toObject(), (QJsonObject{{"event", "INSERT"},
                                                         {"schema", "public"},
                                                         {"table", "permission_requests"},
                                                         {"filter", filter}}));
        QCOMPARE(backend->realtimeMessages("phx_join").first().value("join_ref").toString(),
                 join->ref);
    }

    void changesAreRoutedBySubscriptionId()
    {
        subscribedChannel();
        const auto join = *backend->lastJoin(topic);
        backend->pushChange(topic, insertData("github_token"), {join.ids.at(0)});
        QTRY_COMPARE(inserts.size(), 1);
        QCOMPARE(inserts.first().record.value("key_name").toString(), QString("github_token"));
        QCOMPARE(inserts.first().event, PostgresChangeEvent::Insert);
        QCOMPARE(inserts.first().commitTimestamp->time().msec(), 123);

        // An id of another binding, or of nobody, reaches nobody else.
        QJsonObject update = insertData("x");
        update.insert("type", "UPDATE");
        update.insert("table", "conversations");
        backend->pushChange(topic, update, {join.ids.at(1)});
        backend->pushChange(topic, insertData("stranger"), {999999});
        QTRY_COMPARE(updates.size(), 1);
        QTest::qWait(100);
        QCOMPARE(inserts.size(), 1);
    }

    void heartbeatIsSentAndAnswered()
    {
        // A beat counts as unanswered when the next one is due first: the interval leaves a busy
        // machine ample time for the loopback answer.
        client->realtime().setHeartbeatInterval(400ms);
        subscribedChannel();
        QVERIFY(backend->waitForRealtime("heartbeat", 3));
        const QJsonObject beat = backend->realtimeMessages("heartbeat").first();
        QCOMPARE(beat.value("topic").toString(), QString("phoenix"));
        QCOMPARE(backend->socketUrls().size(), 1); // answered beats keep the one connection
    }

    void unansweredHeartbeatReconnectsAndRejoins()
    {
        client->realtime().setHeartbeatInterval(100ms);
        subscribedChannel();
        backend->setAnswerHeartbeats(false);
        QTRY_VERIFY_WITH_TIMEOUT(backend->socketUrls().size() >= 2, 5000);
        backend->setAnswerHeartbeats(true);
        QTRY_VERIFY_WITH_TIMEOUT(backend->realtimeMessages("phx_join").size() >= 2, 5000);
    }

    void silentServerDoesNotHoldTheSocketForever()
    {
        // Accepts the connection and never answers the upgrade.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> accepted;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (silent.hasPendingConnections())
                accepted.append(silent.nextPendingConnection());
        });
        SupabaseClient quiet(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())),
                             anonKey, std::make_unique<MemorySessionStore>());
        quiet.realtime().setJoinTimeout(300ms);
        quiet.realtime().setReconnectDelays({50ms});
        RealtimeChannel* ch = quiet.realtime().channel("public:permission_requests");
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(ch->subscribe()));
        // The next attempt opens a new connection instead of waiting on the silent one.
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(ch->subscribe()));
        QTRY_VERIFY_WITH_TIMEOUT(accepted.size() >= 2, 5000);
    }

    void serverDropThenRejoin()
    {
        RealtimeChannel* ch = subscribedChannel();
        QSignalSpy status(ch, &RealtimeChannel::statusChanged);
        backend->dropRealtime();
        QTRY_COMPARE_WITH_TIMEOUT(backend->realtimeMessages("phx_join").size(), 2, 5000);
        QTRY_COMPARE(ch->status(), RealtimeChannel::Status::Subscribed);
        QVERIFY(status.count() >= 2); // Subscribing, then Subscribed again

        // Changes flow on the new join, under its new ids.
        backend->pushChange(topic, insertData("after-rejoin"),
                            {backend->lastJoin(topic)->ids.at(0)});
        QTRY_COMPARE(inserts.size(), 1);
        QCOMPARE(inserts.first().record.value("key_name").toString(), QString("after-rejoin"));
    }

    void refreshedTokenIsPushedToJoinedChannels()
    {
        backend->script("POST", "/auth/v1/token", 200, sessionJson(userId, "a1", "r1"));
        awaitTask(client->auth().signIn("ada@example.com", "pw"));
        subscribedChannel();
        backend->script("POST", "/auth/v1/token", 200, sessionJson(userId, "a2", "r2"));
        awaitTask(client->auth().refreshSession());
        QVERIFY(backend->waitForRealtime("access_token"));
        const QJsonObject push = backend->realtimeMessages("access_token").first();
        QCOMPARE(push.value("topic").toString(), topic);
        QCOMPARE(push.value("payload").toObject().value("access_token").toString(), QString("a2"));
    }

    void unsubscribeLeaves()
    {
        RealtimeChannel* ch = subscribedChannel();
        awaitTask(ch->unsubscribe());
        QCOMPARE(ch->status(), RealtimeChannel::Status::Unsubscribed);
        QCOMPARE(backend->realtimeMessages("phx_leave").size(), 1);
        QCOMPARE(backend->realtimeMessages("phx_leave").first().value("topic").toString(), topic);
        // Nothing is delivered after leaving, and a dropped socket brings no rejoin.
        backend->pushChange(topic, insertData("late"));
        backend->dropRealtime();
        QTest::qWait(300);
        QVERIFY(inserts.isEmpty());
        QCOMPARE(backend->realtimeMessages("phx_join").size(), 1);
    }

    // Two leaves of one topic answered together, a second leave of the same channel, a join
    // again before the leave's answer: each leave signals its end once. The service closes a
    // topic without a join ref, so every channel of the topic hears each close; a second end
    // resumed a wait that had already finished.
    void eachLeaveEndsOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("two channels of one topic") << "two channels";
        QTest::newRow("one channel left twice") << "twice";
        QTest::newRow("joined again while leaving") << "rejoin";
    }

    void eachLeaveEndsOnce()
    {
        QFETCH(QString, how);
        RealtimeChannel* first = subscribedChannel();
        RealtimeChannel* second = how == "two channels" ? subscribedChannel() : first;
        QSignalSpy firstEnds(first, &RealtimeChannel::leaveFinished);
        QSignalSpy secondEnds(second, &RealtimeChannel::leaveFinished);

        std::vector<QCoro::Task<void>> leaves;
        leaves.push_back(first->unsubscribe());
        if (how == "rejoin")
            awaitTask(first->subscribe());
        else
            leaves.push_back(second->unsubscribe());
        for (QCoro::Task<void>& leave : leaves)
            awaitTask(std::move(leave));
        // Everything the server said before a later join's answer has been read by then.
        RealtimeChannel* probe = client->realtime().channel("public:probe");
        awaitTask(probe->subscribe());

        if (how == "two channels") {
            QCOMPARE(firstEnds.count(), 1);
            QCOMPARE(secondEnds.count(), 1);
            QCOMPARE(first->status(), RealtimeChannel::Status::Unsubscribed);
            QCOMPARE(second->status(), RealtimeChannel::Status::Unsubscribed);
        } else if (how == "twice") {
            QCOMPARE(firstEnds.count(), 1);
            QCOMPARE(backend->realtimeMessages("phx_leave").size(), 1);
            QCOMPARE(first->status(), RealtimeChannel::Status::Unsubscribed);
        } else {
            QCOMPARE(firstEnds.count(), 1);
            QCOMPARE(first->status(), RealtimeChannel::Status::Subscribed);
            backend->pushChange(topic, insertData("joined again"));
            QTRY_COMPARE(inserts.size(), 1);
        }
    }

    // A leave while the join is in flight ends the channel at once: the server answers the join
    // first, and that late "ok" must neither join the channel again nor hold the leave until the
    // join time-out (sign-out waits for this leave).
    void leaveWhileJoiningEndsAtOnce()
    {
        client->realtime().setJoinTimeout(60s);
        backend->setDelayJoinReplies(true);
        RealtimeChannel* ch = client->realtime().channel("public:permission_requests");
        ch->onPostgresChange(PostgresChangeEvent::Insert, "public", "permission_requests", filter,
                             [this](const PostgresChange& c) { inserts.append(c); });
        QSignalSpy status(ch, &RealtimeChannel::statusChanged);
        QCoro::Task<void> join = ch->subscribe();
        QVERIFY(backend->waitForRealtime("phx_join"));

        QCoro::Task<void> leave = ch->unsubscribe();
        QVERIFY(leave.isReady());
        QCOMPARE(ch->status(), RealtimeChannel::Status::Unsubscribed);
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(std::move(join)));
        // The server is still told, so that it drops the join it is about to grant.
        QVERIFY(backend->waitForRealtime("phx_leave"));

        backend->setDelayJoinReplies(false);
        backend->releaseJoinReplies();
        RealtimeChannel* probe = client->realtime().channel("public:probe");
        awaitTask(probe->subscribe());
        QCOMPARE(ch->status(), RealtimeChannel::Status::Unsubscribed);
        for (const QList<QVariant>& change : status)
            QVERIFY(change.first().value<RealtimeChannel::Status>() !=
                    RealtimeChannel::Status::Subscribed);
    }

    void joinErrorIsSurfaced()
    {
        backend->refuseJoins(
            topic, "Unauthorized: You do not have permissions to read from this Channel topic");
        RealtimeChannel* ch = client->realtime().channel("public:permission_requests");
        ch->onPostgresChange(PostgresChangeEvent::Insert, "public", "permission_requests", filter,
                             {});
        QSignalSpy errors(ch, &RealtimeChannel::errorOccurred);
        try {
            awaitTask(ch->subscribe());
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY(e.description().contains("Unauthorized: You do not have permissions"));
        }
        QCOMPARE(errors.count(), 1);
        QCOMPARE(ch->status(), RealtimeChannel::Status::Unsubscribed);
    }
};

QTEST_MAIN(SupabaseRealtimeTest)
#include "SupabaseRealtimeTest.moc"
