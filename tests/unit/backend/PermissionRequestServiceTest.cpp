#include "../../support/PermissionRequestFixture.h"

#include "backend/RowReadBack.h"
#include "platform/Log.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::PermissionRequestFixture;
using zered::testsupport::RecordingBackend;

namespace {
using Items = QList<QPair<QString, QString>>; // key name, secure value

const QUuid userA = PermissionRequestFixture::userA;
const QUuid userB = PermissionRequestFixture::userB;
const QString table = PermissionRequestFixture::table;
const QString decodeLine = QStringLiteral("[PermissionRequestService] Decode error: ");
const QDateTime decisionTime(QDate(2026, 5, 1), QTime(10, 0, 0, 250), Qt::UTC);

QJsonObject row(const QString& keyName, const QString& status = QStringLiteral("pending"),
                const QUuid& user = userA)
{
    return PermissionRequestFixture::row(keyName, status, user);
}

QJsonObject filedAt(QJsonObject r, const char* createdAt)
{
    r.insert("created_at", QString::fromLatin1(createdAt));
    return r;
}

QJsonObject withoutKeyName()
{
    QJsonObject r = row(QStringLiteral("unused"));
    r.remove("key_name");
    return r;
}
} // namespace

class PermissionRequestServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PermissionRequestFixture> f;
    PermissionRequestService* service = nullptr;
    RecordingBackend* backend = nullptr;

    void listen(const QUuid& user = userA) { awaitTask(service->startListening(user)); }

    // Pushes the rows, then an undecodable one whose log line says every row before it was read.
    void pushAll(const QList<QJsonObject>& rows, LogCapture& log)
    {
        int expected = log.countStartingWith(decodeLine) + 1;
        for (const QJsonObject& r : rows) {
            f->push(r);
            if (!r.contains("key_name"))
                ++expected;
        }
        f->push(withoutKeyName());
        QTRY_COMPARE(log.countStartingWith(decodeLine), expected);
    }

    PermissionRequest shown(const QString& keyName)
    {
        LogCapture log;
        const QJsonObject r = row(keyName);
        pushAll({r}, log);
        return *PermissionRequest::fromJson(r);
    }

    QString shownKeyName() const
    {
        return service->activeRequest() ? service->activeRequest()->keyName : QString();
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<PermissionRequestFixture>();
        QVERIFY(f->start([] { return decisionTime; }));
        service = f->service.get();
        backend = &f->backend;
        backend->script("POST", PermissionRequestFixture::webhook, 200,
                        QJsonObject{{"status", "received"}});
    }

    qsizetype deliveries() const
    {
        return backend->requestsTo("POST", PermissionRequestFixture::webhook).size();
    }

    void cleanup() { f.reset(); }

    void joinsForTheUsersInsertedRows()
    {
        listen();
        const auto join = backend->lastJoin(PermissionRequestFixture::topic);
        QVERIFY(join);
        const QJsonArray bindings =
            join->payload.value("config").toObject().value("postgres_changes").toArray();
        QCOMPARE(bindings, (QJsonArray{QJsonObject{
                               {"event", "INSERT"},
                               {"schema", "public"},
                               {"table", "permission_requests"},
                               {"filter", "user_id=eq.0F8FAD5B-D9CB-469F-A165-70867728950E"}}}));
        QCOMPARE(service->userId(), std::optional<QUuid>(userA));
    }

    void pushedRows_data()
    {
        QTest::addColumn<QList<QJsonObject>>("rows");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pending") << QList<QJsonObject>{row("A")} << "A";
        QTest::newRow("granted") << QList<QJsonObject>{row("A", "granted")} << "";
        QTest::newRow("denied") << QList<QJsonObject>{row("A", "denied")} << "";
        QTest::newRow("no key_name, then a good row")
            << QList<QJsonObject>{withoutKeyName(), row("B")} << "B";
        QTest::newRow("no key_name keeps the shown one")
            << QList<QJsonObject>{row("A"), withoutKeyName()} << "A";
        QTest::newRow("another user's row") << QList<QJsonObject>{row("A", "pending", userB)} << "";
        QTest::newRow("another user's row keeps the shown one")
            << QList<QJsonObject>{row("A"), row("B", "pending", userB)} << "A";
        QTest::newRow("two pending: the newest") << QList<QJsonObject>{row("A"), row("B")} << "B";
        QTest::newRow("granted after pending")
            << QList<QJsonObject>{row("A"), row("B", "granted")} << "A";
    }

    void pushedRows()
    {
        QFETCH(QList<QJsonObject>, rows);
        QFETCH(QString, shown);
        listen();
        QSignalSpy changes(service, &PermissionRequestService::activeRequestChanged);
        LogCapture log;
        pushAll(rows, log);
        QCOMPARE(shownKeyName(), shown);
        QVERIFY(log.contains(decodeLine + "\"key_name\": missing"));
        if (shown.isEmpty())
            QCOMPARE(changes.size(), 0);
    }

    void allow_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::newRow("match") << Items{{"OTHER", "o"}, {"OPENAI_KEY", "sk-1"}} << "OPENAI_KEY"
                               << std::optional<QString>("sk-1");
        QTest::newRow("two matches: the first")
            << Items{{"K", "first"}, {"K", "second"}} << "K" << std::optional<QString>("first");
    }

    void allow()
    {
        f->acceptUpdates();
        QFETCH(Items, items);
        QFETCH(QString, requested);
        QFETCH(std::optional<QString>, value);
        for (const auto& [key, secret] : items)
            f->keyring.add(key, secret);
        listen();
        const PermissionRequest request = shown(requested);

        QCOMPARE(awaitTask(service->respond(request, true)), value);
        const auto patches = backend->requestsTo("PATCH", table);
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.first().queryValue("id"),
                 "eq." + request.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(patches.first().json(),
                 QJsonValue(QJsonObject{{"status", "granted"},
                                        {"resolved_at", "2026-05-01T10:00:00.250Z"}}));
        QCOMPARE(service->activeRequest(), std::nullopt);
        QCOMPARE(f->keyring.reads, 1);
        // The workflow had the value before the row said so.
        QCOMPARE(deliveries(), 1);
        QCOMPARE(backend->requests().first().method, QByteArray("GET")); // the pending read
        QCOMPARE(backend->requests().at(1).path, PermissionRequestFixture::webhook);
        QCOMPARE(backend->requests().at(2).method, QByteArray("PATCH"));
    }

    // The workflow did not take the value: the row stays pending and the request shown, for
    // another try or a Deny; a try that gets through is then written.
    void undeliveredValueLeavesTheRequestPending_data()
    {
        QTest::addColumn<int>("status"); // -1: the connection is dropped without an answer
        QTest::newRow("workflow answers 500") << 500;
        QTest::newRow("webhook not found") << 404;
        QTest::newRow("connection dropped") << -1;
    }

    void undeliveredValueLeavesTheRequestPending()
    {
        QFETCH(int, status);
        RecordingBackend::Reply failed;
        failed.status = std::max(status, 200);
        failed.drop = status < 0;
        backend->unscript("POST", PermissionRequestFixture::webhook);
        backend->script("POST", PermissionRequestFixture::webhook, failed);
        backend->script("POST", PermissionRequestFixture::webhook, 200, QJsonObject{});
        f->acceptUpdates();
        f->keyring.add("A", "secret");
        listen();
        const PermissionRequest request = shown("A");
        LogCapture log;

        QVERIFY_THROWS_EXCEPTION(PermissionRequestService::NotDelivered,
                                 awaitTask(service->respond(request, true)));
        QTest::qWait(100);
        QCOMPARE(deliveries(), 1); // sent once, also when the connection dropped
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 0);
        QCOMPARE(service->activeRequest(), std::optional<PermissionRequest>(request));
        QCOMPARE(log.countStartingWith("[PermissionAlert] Failed to send secure value to n8n: "),
                 1);
        for (const QString& line : log.lines())
            QVERIFY(!line.contains("secret"));

        QCOMPARE(awaitTask(service->respond(request, true)), std::optional<QString>("secret"));
        QCOMPARE(deliveries(), 2);
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 1);
        QCOMPARE(service->activeRequest(), std::nullopt);
    }

    void deny()
    {
        f->acceptUpdates();
        f->keyring.add("A", "secret");
        listen();
        const PermissionRequest request = shown("A");
        QCOMPARE(awaitTask(service->respond(request, false)), std::nullopt);
        QCOMPARE(backend->requestsTo("PATCH", table).first().json().toObject().value("status"),
                 QJsonValue("denied"));
        QCOMPARE(service->activeRequest(), std::nullopt);
        QCOMPARE(f->keyring.reads, 0);
    }

    void failedUpdateKeepsTheRequest()
    {
        f->keyring.add("A", "secret");
        backend->script("PATCH", table, 500, QJsonObject{{"message", "boom"}});
        f->acceptUpdates();
        listen();
        const PermissionRequest request = shown("A");
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(service->respond(request, true)));
        QCOMPARE(service->activeRequest(), std::optional<PermissionRequest>(request));
        // The request can be answered again; the workflow, which has the value, does not get it
        // a second time.
        QCOMPARE(awaitTask(service->respond(request, true)), std::optional<QString>("secret"));
        QCOMPARE(service->activeRequest(), std::nullopt);
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 2);
        QCOMPARE(deliveries(), 1);
    }

    // A decision whose write lost its answer is settled by the request's row read back: written
    // as asked, it went through; still pending, the request stays with the lost answer's error;
    // unreadable, it is not confirmed. Either way another press writes it, without sending the
    // value again.
    void lostUpdateIsReadBack_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("readStatus"); // the read-back's HTTP status
        QTest::addColumn<QString>("rowStatus");
        QTest::addColumn<QString>("outcome"); // "stored", "not stored" or "unconfirmed"
        QTest::newRow("allowed, written") << true << 200 << "granted"
                                          << "stored";
        QTest::newRow("allowed, still pending") << true << 200 << "pending"
                                                << "not stored";
        QTest::newRow("allowed, unreadable") << true << 503 << QString() << "unconfirmed";
        QTest::newRow("denied, written") << false << 200 << "denied"
                                         << "stored";
        QTest::newRow("denied, still pending") << false << 200 << "pending"
                                               << "not stored";
    }

    void lostUpdateIsReadBack()
    {
        QFETCH(bool, granted);
        QFETCH(int, readStatus);
        QFETCH(QString, rowStatus);
        QFETCH(QString, outcome);
        f->keyring.add("A", "secret");
        listen();
        const PermissionRequest request = shown("A");
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("PATCH", table, dropped);
        f->acceptUpdates();
        backend->script("GET", table, readStatus,
                        readStatus == 200
                            ? QJsonValue(QJsonArray{PermissionRequestFixture::row(
                                  "A", rowStatus, userA, QJsonValue::Null, request.id)})
                            : QJsonValue(QJsonObject{{"message", "down"}}));

        std::optional<Error> failure;
        try {
            awaitTask(service->respond(request, granted));
        } catch (const Error& error) {
            failure = error;
        }
        if (outcome == "stored") {
            QVERIFY2(!failure, qPrintable(failure ? failure->description() : QString()));
            QCOMPARE(service->activeRequest(), std::nullopt);
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->code() == writeUnconfirmedCode, outcome == "unconfirmed");
        QCOMPARE(service->activeRequest(), std::optional<PermissionRequest>(request));

        awaitTask(service->respond(request, granted));
        QCOMPARE(service->activeRequest(), std::nullopt);
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 2);
        QCOMPARE(deliveries(), granted ? 1 : 0);
    }

    void answeringAnOlderRequestKeepsTheNewer()
    {
        f->acceptUpdates();
        listen();
        const PermissionRequest older = shown("A");
        shown("B");
        awaitTask(service->respond(older, false));
        QCOMPARE(backend->requestsTo("PATCH", table).first().queryValue("id"),
                 "eq." + older.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(shownKeyName(), QString("B"));
    }

    // Without the secret in hand nothing is written: the row stays pending and the request shown,
    // and once the keyring gives the secret the same request is allowed.
    void allowWithoutTheSecretWritesNothing_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<std::optional<qint32>>("keyringError");
        QTest::newRow("keyring locked") << Items{{"A", "secret"}} << std::optional<qint32>(2);
        QTest::newRow("no keyring") << Items{} << std::optional<qint32>(1);
        QTest::newRow("no item") << Items{{"OTHER", "o"}} << std::optional<qint32>();
        QTest::newRow("letter case differs") << Items{{"a", "o"}} << std::optional<qint32>();
    }

    void allowWithoutTheSecretWritesNothing()
    {
        QFETCH(Items, items);
        QFETCH(std::optional<qint32>, keyringError);
        f->acceptUpdates();
        for (const auto& [key, secret] : items)
            f->keyring.add(key, secret);
        f->keyring.errorCode = keyringError;
        listen();
        const PermissionRequest request = shown("A");
        if (keyringError)
            QVERIFY_THROWS_EXCEPTION(CoffreFortStore::KeychainError,
                                     awaitTask(service->respond(request, true)));
        else
            QVERIFY_THROWS_EXCEPTION(PermissionRequestService::MissingSecret,
                                     awaitTask(service->respond(request, true)));
        QCOMPARE(f->keyring.reads, 1);
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 0);
        QCOMPARE(service->activeRequest(), std::optional<PermissionRequest>(request));

        f->keyring.errorCode.reset();
        f->keyring.add("A", "secret");
        QCOMPARE(awaitTask(service->respond(request, true)), std::optional<QString>("secret"));
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 1);
        QCOMPARE(service->activeRequest(), std::nullopt);
    }

    void stoppedServiceShowsAndAnswersNothing()
    {
        f->keyring.add("A", "secret");
        listen();
        const PermissionRequest request = shown("A");
        awaitTask(service->stopListening());
        QCOMPARE(service->activeRequest(), std::nullopt);
        QCOMPARE(service->userId(), std::nullopt);
        QVERIFY(backend->waitForRealtime("phx_leave"));
        QCOMPARE(f->client->realtime().channels().size(), 0);

        QCOMPARE(awaitTask(service->respond(request, true)), std::nullopt);
        f->push(row("B"));
        QTest::qWait(200);
        QCOMPARE(service->activeRequest(), std::nullopt);
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 0);
    }

    void listeningAgainReplacesTheSubscription()
    {
        listen();
        shown("A");
        listen(userA);
        QCOMPARE(backend->realtimeMessages("phx_leave").size(), 1);
        QCOMPARE(f->client->realtime().channels().size(), 1);
        QCOMPARE(backend->realtimeMessages("phx_join").size(), 2);
        QCOMPARE(shownKeyName(), QString("A"));

        // Another user: the earlier user's request goes, and rows are read for the new user.
        listen(userB);
        QCOMPARE(service->activeRequest(), std::nullopt);
        QCOMPARE(backend->lastJoin(PermissionRequestFixture::topic)
                     ->payload.value("config")
                     .toObject()
                     .value("postgres_changes")
                     .toArray()
                     .first()
                     .toObject()
                     .value("filter")
                     .toString(),
                 QString("user_id=eq.7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
        LogCapture log;
        pushAll({row("A", "pending", userA), row("B", "pending", userB)}, log);
        QCOMPARE(shownKeyName(), QString("B"));
    }

    // Sign-out and account deletion stop the listener first: a stop while the join is still
    // unanswered ends at once rather than after the join time-out.
    void stopWhileJoiningEndsAtOnce()
    {
        backend->setDelayJoinReplies(true);
        QCoro::Task<void> start = service->startListening(userA);
        QVERIFY(backend->waitForRealtime("phx_join"));
        QCoro::Task<void> stop = service->stopListening();
        QVERIFY(stop.isReady());
        QCOMPARE(service->userId(), std::nullopt);
        QCOMPARE(f->client->realtime().channels().size(), 0);
        awaitTask(std::move(start));
        backend->releaseJoinReplies();
    }

    // Quick sign-ins and sign-outs: listeners of one topic come and go while earlier ones are
    // still leaving or joining. Every wait ends, and the last listener hears its rows.
    void startAndStopOverAndOver()
    {
        std::vector<QCoro::Task<void>> pending;
        for (int i = 0; i < 20; ++i) {
            if (i % 3 == 0)
                awaitTask(service->startListening(userA));
            else
                pending.push_back(service->startListening(userA));
            pending.push_back(service->stopListening());
        }
        pending.push_back(service->startListening(userA));
        for (QCoro::Task<void>& task : pending)
            awaitTask(std::move(task));
        QCOMPARE(f->client->realtime().channels().size(), 1);
        QTRY_COMPARE(f->client->realtime().channels().first()->status(),
                     RealtimeChannel::Status::Subscribed);
        QCOMPARE(shown("A").keyName, QString("A"));
    }

    // What the workflow filed while the app was closed: the newest pending row, read at start.
    void pendingFiledBeforeStartIsShown()
    {
        backend->script("GET", table, 200, QJsonArray{row("GITHUB_TOKEN")});
        listen();
        QCOMPARE(shownKeyName(), QString("GITHUB_TOKEN"));
        const auto reads = backend->requestsTo("GET", table);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(
            reads.first().rawQuery,
            QString("select=*&user_id=eq.0F8FAD5B-D9CB-469F-A165-70867728950E&status=eq.pending"
                    "&order=created_at.desc.nullslast&limit=1"));
    }

    void pendingFiledWhileRealtimeWasDownIsShownAfterReconnect()
    {
        f->client->realtime().setReconnectDelays({std::chrono::milliseconds(50)});
        backend->script("GET", table, 200, QJsonArray{});
        listen();
        QVERIFY(!service->activeRequest());
        backend->script("GET", table, 200, QJsonArray{row("OPENAI_KEY")});
        backend->dropRealtime();
        QTRY_COMPARE(shownKeyName(), QString("OPENAI_KEY"));
        QCOMPARE(backend->requestsTo("GET", table).size(), 2);
    }

    void answeringShowsWhatStillWaits_data()
    {
        QTest::addColumn<QStringList>("pushed"); // filed one after the other, each newer
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QStringList>(
            "pending"); // the newest pending row, as read back after the answer
        QTest::addColumn<QString>("shown");
        QTest::newRow("one request answered") << QStringList{"A"} << "A" << QStringList{} << "";
        QTest::newRow("the newer answered: the one it pushed aside")
            << QStringList{"A", "B"} << "B" << QStringList{"A"} << "A";
        QTest::newRow("many pushed aside: the newest of them")
            << QStringList{"A", "B", "C", "D"} << "D" << QStringList{"C"} << "C";
        QTest::newRow("the older answered: the newer stays")
            << QStringList{"A", "B"} << "A" << QStringList{"B"} << "B";
        QTest::newRow("a stale read of the one answered")
            << QStringList{"A"} << "A" << QStringList{"A"} << "";
    }

    // A request pushed aside by a newer one is still pending: once the card is free, it comes
    // back, whatever realtime no longer brings.
    void answeringShowsWhatStillWaits()
    {
        QFETCH(QStringList, pushed);
        QFETCH(QString, answered);
        QFETCH(QStringList, pending);
        QFETCH(QString, shown);
        f->acceptUpdates();
        QHash<QString, QJsonObject> rows;
        for (int i = 0; i < pushed.size(); ++i) {
            rows.insert(pushed[i],
                        filedAt(row(pushed[i]),
                                qPrintable(QStringLiteral("2026-05-01T09:%1:00.000001+00:00")
                                               .arg(10 + i, 2, 10, QLatin1Char('0')))));
        }
        backend->script("GET", table, 200, QJsonArray{});
        listen();
        LogCapture log;
        QList<QJsonObject> filed;
        for (const QString& key : pushed)
            filed.append(rows.value(key));
        pushAll(filed, log);
        QCOMPARE(shownKeyName(), pushed.last());

        QJsonArray stillPending;
        for (const QString& key : pending)
            stillPending.append(rows.value(key));
        backend->script("GET", table, 200, stillPending);
        const qsizetype reads = backend->requestsTo("GET", table).size();
        awaitTask(service->respond(*PermissionRequest::fromJson(rows.value(answered)), false));
        if (answered == pushed.last())
            QTRY_COMPARE(backend->requestsTo("GET", table).size(), reads + 1);
        QTRY_COMPARE(shownKeyName(), shown);
        QTest::qWait(50);
        QCOMPARE(shownKeyName(), shown);
    }

    // Read back again and again, a request answered never comes back, and an older one never
    // takes the card from a newer one.
    void nothingIsShownTwice()
    {
        f->client->realtime().setReconnectDelays({std::chrono::milliseconds(50)});
        const QJsonObject early = filedAt(row("EARLY"), "2026-05-01T09:00:00.000001+00:00");
        const QJsonObject later = filedAt(row("LATER"), "2026-05-01T09:30:00.000001+00:00");
        const QJsonObject older = filedAt(row("OLDER"), "2026-05-01T08:00:00+00:00");
        backend->script("GET", table, 200, QJsonArray{early});
        listen();
        QCOMPARE(shownKeyName(), QString("EARLY"));
        QSignalSpy changes(service, &PermissionRequestService::activeRequestChanged);
        auto reconnect = [&](const QJsonArray& pending) {
            const qsizetype reads = backend->requestsTo("GET", table).size();
            backend->script("GET", table, 200, pending);
            backend->dropRealtime();
            QTRY_COMPARE(backend->requestsTo("GET", table).size(), reads + 1);
        };
        reconnect({early}); // still pending and shown
        f->push(later);
        QTRY_COMPARE(shownKeyName(), QString("LATER"));
        QCOMPARE(changes.size(), 1);

        f->acceptUpdates();
        const qsizetype reads = backend->requestsTo("GET", table).size();
        backend->script("GET", table, 200, QJsonArray{later}); // the answer's own read, stale
        awaitTask(service->respond(*PermissionRequest::fromJson(later), false));
        QTRY_COMPARE(backend->requestsTo("GET", table).size(), reads + 1);
        QTest::qWait(50);
        QVERIFY(!service->activeRequest());
        changes.clear();
        reconnect({later}); // answered, though the read came back stale
        QVERIFY(!service->activeRequest());
        reconnect({filedAt(row("NEWEST"), "2026-05-01T09:45:00+00:00")});
        QTRY_COMPARE(shownKeyName(), QString("NEWEST"));
        reconnect({early}); // older than the one shown
        reconnect({older});
        QCOMPARE(shownKeyName(), QString("NEWEST"));
        QCOMPARE(changes.size(), 1);
    }

    void refusedJoinStillReturns()
    {
        backend->refuseJoins(PermissionRequestFixture::topic, "no access");
        listen();
        QCOMPARE(service->userId(), std::optional<QUuid>(userA));
    }
};

QTEST_GUILESS_MAIN(PermissionRequestServiceTest)
#include "PermissionRequestServiceTest.moc"
