#include "../../support/RecordingBackend.h"

#include "backend/PromptHistoryStore.h"
#include "backend/PromptPrecision.h"
#include "model/Dates.h"
#include "platform/Log.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid userA = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid userB = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
const QString path = QStringLiteral("/rest/v1/prompt_history");
const QString skipped =
    QStringLiteral("[PromptHistoryStore] add() called without a signed-in user — skipped");

QJsonObject historyRow(const QUuid& id, const QUuid& user, const QString& when,
                       const QString& prompt = "p")
{
    return QJsonObject{{"id", id.toString(QUuid::WithoutBraces)},
                       {"user_id", user.toString(QUuid::WithoutBraces)},
                       {"original_intent", "intent"},
                       {"generated_prompt", prompt},
                       {"timestamp", when},
                       {"is_saved_as_template", false},
                       {"input_precision", 12.5},
                       {"output_precision", 80.0},
                       {"documents_used", QJsonValue()}};
}

RecordingBackend::Reply empty(int status)
{
    return RecordingBackend::Reply{status, {}, {}, false};
}
} // namespace

class PromptHistoryStoreTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<PromptHistoryStore> store;
    QDateTime now = QDateTime(QDate(2026, 5, 10), QTime(15, 0), Qt::LocalTime);

    QList<RecordingBackend::Request> posts() const { return backend->requestsTo("POST", path); }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey,
                                                  std::make_unique<MemorySessionStore>());
        store = std::make_unique<PromptHistoryStore>(*client, [this] { return now; });
    }
    void cleanup()
    {
        store.reset();
        client.reset();
        backend.reset();
    }

    void addWithoutUserIsSkipped()
    {
        LogCapture log;
        store->add("i", "p", std::nullopt, {});
        QVERIFY(store->history().isEmpty());
        QCOMPARE(log.lines(), QStringList{skipped});
        QTest::qWait(20);
        QVERIFY(backend->requests().isEmpty());
    }

    void addRecordsAtOnceAndInsertsRow()
    {
        backend->script("POST", path, empty(201));
        store->setCurrentUserId(userA);
        store->add("first intent", "first", std::nullopt, {});
        DocumentReference ref{"d1", "Doc", std::nullopt, 2};
        store->add("Write: 3 tiers, $10", "second", QStringLiteral("Tpl"), {ref});

        QCOMPARE(store->history().size(), 2);
        const PromptHistoryItem& newest = store->history()[0];
        QCOMPARE(newest.generatedPrompt, QStringLiteral("second"));
        QCOMPARE(store->history()[1].generatedPrompt, QStringLiteral("first"));
        QVERIFY(newest.id != store->history()[1].id);
        QCOMPARE(newest.timestamp, now);
        QCOMPARE(newest.isSavedAsTemplate, false);
        QCOMPARE(newest.inputPrecision, inputPrecisionScore("Write: 3 tiers, $10"));
        QCOMPARE(newest.outputPrecision, outputPrecisionScore("second"));

        QVERIFY(backend->waitForRequests(2));
        QTRY_COMPARE(store->unsavedCount(), 0);
        const QJsonObject first = posts()[0].json().toObject();
        QCOMPARE(first.value("user_id").toString(), userA.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(first.value("is_saved_as_template"), QJsonValue(false));
        QVERIFY(!first.contains("used_template_title"));
        QCOMPARE(first.value("documents_used"), QJsonValue(QJsonArray{}));
        QCOMPARE(Dates::parseBackend(first.value("timestamp").toString()),
                 std::optional(now.toUTC()));
        const QJsonObject second = posts()[1].json().toObject();
        QCOMPARE(second.value("used_template_title").toString(), QStringLiteral("Tpl"));
        QCOMPARE(second.value("documents_used"), QJsonValue(QJsonArray{ref.toJson()}));
        QCOMPARE(second.value("input_precision").toDouble(), newest.inputPrecision);
    }

    void loadReplacesHistory()
    {
        const QUuid id = QUuid::createUuid();
        QJsonObject r = historyRow(id, userA, "2026-05-10T08:00:00.5+00:00");
        r.remove("used_template_title");
        backend->script("GET", path, 200, QJsonArray{r});
        backend->script("GET", path, 200, QJsonArray{});
        QSignalSpy loading(store.get(), &PromptHistoryStore::isLoadingChanged);
        awaitTask(store->load(userA));
        QCOMPARE(loading.count(), 2);
        QVERIFY(!store->isLoading());
        QCOMPARE(store->currentUserId(), std::optional(userA));
        QCOMPARE(store->history().size(), 1);
        const PromptHistoryItem& item = store->history()[0];
        QCOMPARE(item.id, id);
        QCOMPARE(item.inputPrecision, 12.5); // as stored, not recomputed
        QVERIFY(item.documentsUsed.isEmpty());
        QVERIFY(!item.usedTemplateTitle);

        const auto sent = backend->requestsTo("GET", path);
        QCOMPARE(sent[0].queryValue("select"), PromptHistoryStore::columns);
        QCOMPARE(sent[0].queryValue("user_id"),
                 "eq." + userA.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(sent[0].queryValue("order"), QStringLiteral("timestamp.desc.nullslast,id.asc"));
        // Counted: a page the server cuts short is told from the last one.
        QCOMPARE(sent[0].header("prefer"), QByteArray("count=exact"));

        awaitTask(store->load(userA));
        QVERIFY(store->history().isEmpty());
    }

    void failedLoadKeepsHistory_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<QString>("error"); // what the screens are told, up to the row's fault
        const QString unreadable = QString::fromUtf8(
            "The data couldn’t be read because it isn’t in the correct format. (");
        QTest::newRow("server error") << 500 << QJsonObject{} << "down";
        QTest::newRow("null precision")
            << 200 << QJsonObject{{"input_precision", QJsonValue()}} << unreadable;
        QTest::newRow("document without title")
            << 200 << QJsonObject{{"documents_used", QJsonArray{QJsonObject{{"id", "x"}}}}}
            << unreadable;
        QTest::newRow("title of wrong type")
            << 200 << QJsonObject{{"used_template_title", 3}} << unreadable;
    }

    void failedLoadKeepsHistory()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, patch);
        QFETCH(QString, error);
        backend->script("GET", path, 200,
                        QJsonArray{historyRow(QUuid::createUuid(), userA, "2026-05-10T08:00:00Z")});
        QJsonObject bad = historyRow(QUuid::createUuid(), userA, "2026-05-10T09:00:00Z");
        for (auto it = patch.begin(); it != patch.end(); ++it)
            bad.insert(it.key(), it.value());
        backend->script("GET", path, status,
                        status == 200 ? QJsonValue(QJsonArray{bad})
                                      : QJsonValue(QJsonObject{{"message", "down"}}));
        awaitTask(store->load(userA));
        QVERIFY(!store->loadError());
        const auto before = store->history();
        LogCapture log;
        awaitTask(store->load(userA));
        QCOMPARE(store->history(), before);
        QVERIFY(!store->isLoading());
        QCOMPARE(log.countStartingWith("[PromptHistoryStore] Failed to load: "), 1);
        // The screens tell this from an empty history; another user starts without it.
        QVERIFY(store->loadError());
        QVERIFY2(store->loadError()->startsWith(error), qPrintable(*store->loadError()));
        store->setCurrentUserId(userB);
        QVERIFY(!store->loadError());
    }

    void changeOfUserClearsHistoryAndDropsStaleLoads()
    {
        backend->script("POST", path, empty(201));
        store->setCurrentUserId(userA);
        store->add("i", "a's prompt", std::nullopt, {});
        store->setCurrentUserId(userB);
        QVERIFY(store->history().isEmpty());
        store->setCurrentUserId(std::nullopt);

        // A's load is still on its way when B signs in: only B's list may land.
        backend->script(
            "GET", path, 200,
            QJsonArray{historyRow(QUuid::createUuid(), userA, "2026-05-10T08:00:00Z", "A")});
        backend->script(
            "GET", path, 200,
            QJsonArray{historyRow(QUuid::createUuid(), userB, "2026-05-10T08:00:00Z", "B")});
        auto loadA = store->load(userA);
        auto loadB = store->load(userB);
        awaitTask(std::move(loadA));
        awaitTask(std::move(loadB));
        QCOMPARE(store->history().size(), 1);
        QCOMPARE(store->history()[0].generatedPrompt, QStringLiteral("B"));
        QVERIFY(!store->isLoading());

        // Signed out while a load runs: the list stays empty.
        auto late = store->load(userB);
        store->setCurrentUserId(std::nullopt);
        awaitTask(std::move(late));
        QVERIFY(store->history().isEmpty());
    }

    void insertRetries_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // the table's answers to the inserts, in order
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("failureLines");
        QTest::addColumn<bool>("owed");        // still to be stored after the retries
        QTest::addColumn<bool>("afterReload"); // on the list after a load that lacks it
        // After a conflict, what the row's read back finds: "there", "gone" or "unreadable".
        QTest::addColumn<QString>("readBack");
        const int all = PromptHistoryStore::maxRetries + 1;
        QTest::newRow("stored at once") << QList<int>{201} << 1 << 0 << false << false << "";
        QTest::newRow("server error, then stored")
            << QList<int>{500, 503, 201} << 3 << 2 << false << false << "";
        QTest::newRow("throttled, then stored")
            << QList<int>{429, 201} << 2 << 1 << false << false << "";
        QTest::newRow("request time-out, then stored")
            << QList<int>{408, 201} << 2 << 1 << false << false << "";
        QTest::newRow("conflict: an earlier attempt arrived")
            << QList<int>{409} << 1 << 0 << false << false << "there";
        QTest::newRow("conflict on another key: dropped")
            << QList<int>{409, 201} << 1 << 1 << false << false << "gone";
        QTest::newRow("conflict, row unreadable: tried again")
            << QList<int>{409, 201} << 2 << 1 << false << false << "unreadable";
        QTest::newRow("bad row: dropped") << QList<int>{400, 201} << 1 << 1 << false << false << "";
        QTest::newRow("refused access: dropped")
            << QList<int>{403, 201} << 1 << 1 << false << false << "";
        QTest::newRow("down throughout: owed")
            << QList<int>{500} << all << all << true << true << "";
    }

    void insertRetries()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, sent);
        QFETCH(int, failureLines);
        QFETCH(bool, owed);
        QFETCH(bool, afterReload);
        QFETCH(QString, readBack);
        for (int status : statuses)
            backend->script("POST", path, status,
                            status >= 400 ? QJsonObject{{"message", "no"}} : QJsonObject{});
        store->setRetryDelay(std::chrono::milliseconds(5));
        store->setCurrentUserId(userA);
        LogCapture log;
        store->add("i", "kept", std::nullopt, {});
        const QUuid id = store->history()[0].id;
        if (readBack == "unreadable")
            backend->script("GET", path, 503, QJsonObject{{"message", "down"}});
        else if (!readBack.isEmpty())
            backend->script("GET", path, 200,
                            readBack == "there"
                                ? QJsonArray{historyRow(id, userA, "2026-05-09T08:00:00Z")}
                                : QJsonArray{});
        QTRY_COMPARE(posts().size(), sent);
        QTRY_COMPARE(store->unsavedCount(), owed ? 1 : 0);
        QTest::qWait(60);
        QCOMPARE(posts().size(), sent);
        QCOMPARE(log.countStartingWith("[PromptHistoryStore] Failed to persist: "), failureLines);
        for (const auto& post : posts())
            QCOMPARE(post.json().toObject().value("id").toString(),
                     id.toString(QUuid::WithoutBraces).toUpper());
        // Until the next load the entry is on screen whatever became of its insert.
        QCOMPARE(store->history().size(), 1);

        // A load that lacks the entry shows it only while it is owed, and does not wait for the
        // insert it sends again.
        backend->script("POST", path, RecordingBackend::Reply{201, {}, {}, true});
        backend->script("GET", path, 200,
                        QJsonArray{historyRow(QUuid::createUuid(), userA, "2026-05-09T08:00:00Z")});
        awaitTask(store->load(userA));
        QCOMPARE(store->history().size(), afterReload ? 2 : 1);
        if (afterReload) {
            QCOMPARE(store->history()[0].id, id);
            QTRY_COMPARE(posts().size(), sent + 1);
            backend->releaseHeld();
            QTRY_COMPARE(store->unsavedCount(), 0);
        } else {
            QTest::qWait(30);
            QCOMPARE(posts().size(), sent);
        }
    }

    void owedInsertWaitsForItsUser()
    {
        backend->script("POST", path, 500, QJsonObject{{"message", "down"}});
        store->setRetryDelay(std::chrono::milliseconds(40));
        store->setCurrentUserId(userA);
        store->add("i", "Alice's", std::nullopt, {});
        QTRY_COMPARE(posts().size(), 1);
        // Signed out during the back-off: nothing goes out under nobody's (or Bob's) session.
        store->setCurrentUserId(userB);
        QTest::qWait(150);
        QCOMPARE(posts().size(), 1);
        QCOMPARE(store->unsavedCount(), 1);

        backend->script("POST", path, empty(201));
        backend->script("GET", path, 200, QJsonArray{});
        awaitTask(store->load(userA));
        QTRY_COMPARE(store->unsavedCount(), 0);
        QCOMPARE(posts().size(), 2);
    }

    void markAsTemplate()
    {
        backend->script("POST", path, empty(201));
        backend->script("PATCH", path, empty(204));
        store->setCurrentUserId(userA);
        store->add("i", "p", std::nullopt, {});
        QTRY_COMPARE(store->unsavedCount(), 0);

        store->markAsTemplate(QUuid::createUuid());
        QTest::qWait(20);
        QVERIFY(backend->requestsTo("PATCH", path).isEmpty());

        const QUuid id = store->history()[0].id;
        store->markAsTemplate(id);
        QVERIFY(store->history()[0].isSavedAsTemplate);
        store->markAsTemplate(id);
        QVERIFY(backend->waitForRequests(3));
        const auto patches = backend->requestsTo("PATCH", path);
        QCOMPARE(patches.size(), 2);
        QCOMPARE(patches[0].queryValue("id"), "eq." + id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(patches[0].json().toObject(), (QJsonObject{{"is_saved_as_template", true}}));
    }

    // The mark's answer settles it; a lost answer is settled by the row read back: marked as
    // asked → marked; unmarked → shown unmarked again and told; unreadable → kept, told as not
    // confirmed. A refusal is told as it came.
    void markOutcome_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("told"); // "", "refused" or "unconfirmed"
        QTest::newRow("stored") << "204"
                                << "" << true << "";
        QTest::newRow("refused") << "503"
                                 << "" << false << "refused";
        QTest::newRow("lost, then marked") << "drop"
                                           << "true" << true << "";
        QTest::newRow("lost, then unmarked") << "drop"
                                             << "false" << false << "refused";
        QTest::newRow("lost, then unreadable") << "drop"
                                               << "503" << true << "unconfirmed";
    }
    void markOutcome()
    {
        QFETCH(QString, answer);
        QFETCH(QString, readBack);
        QFETCH(bool, marked);
        QFETCH(QString, told);
        backend->script("POST", path, empty(201));
        store->setCurrentUserId(userA);
        store->add("i", "p", std::nullopt, {});
        QTRY_COMPARE(store->unsavedCount(), 0);
        const QUuid id = store->history()[0].id;
        if (answer == "drop") {
            RecordingBackend::Reply dropped;
            dropped.drop = true;
            backend->script("PATCH", path, dropped);
        } else {
            backend->script("PATCH", path, empty(answer.toInt()));
        }
        if (readBack == "503")
            backend->script("GET", path, 503, QJsonObject{{"message", "down"}});
        else if (!readBack.isEmpty())
            backend->script("GET", path, 200,
                            QJsonArray{QJsonObject{{"id", id.toString(QUuid::WithoutBraces)},
                                                   {"is_saved_as_template", readBack == "true"}}});
        QSignalSpy notSaved(store.get(), &PromptHistoryStore::markNotSaved);
        store->markAsTemplate(id);
        QVERIFY(store->history()[0].isSavedAsTemplate);
        if (!readBack.isEmpty())
            QTRY_COMPARE(backend->requestsTo("GET", path).size(), 1);
        else
            QTRY_COMPARE(backend->requestsTo("PATCH", path).size(), 1);
        if (told.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(notSaved.size(), 0);
        } else {
            QTRY_COMPARE(notSaved.size(), 1);
            QCOMPARE(notSaved[0][0].toUuid(), id);
            QCOMPARE(notSaved[0][2].toBool(), told == "unconfirmed");
        }
        QCOMPARE(store->history()[0].isSavedAsTemplate, marked);
        if (!readBack.isEmpty())
            QCOMPARE(backend->requestsTo("GET", path)[0].queryValue("id"),
                     "eq." + id.toString(QUuid::WithoutBraces).toUpper());
    }

    void statistics()
    {
        QList<PromptHistoryItem> items;
        for (const auto& [prompt, when] :
             {std::pair{QString("a b"), now}, std::pair{QString("  c  "), now.addDays(-1)},
              std::pair{QString("d"), now.addDays(-3)}}) {
            PromptHistoryItem item;
            item.generatedPrompt = prompt;
            item.timestamp = when;
            items.append(item);
        }
        store->setHistory(items);
        QCOMPARE(store->totalWords(), qsizetype(4));
        QCOMPARE(store->currentStreak(), 2);
        now = now.addDays(3);
        QCOMPARE(store->currentStreak(), 0);
        store->setHistory({});
        QCOMPARE(store->totalWords(), qsizetype(0));
    }

    void itemJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("expect"); // "fail", "stored", "computed"
        const QJsonObject base{{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                               {"originalIntent", "Plan: 3 steps"},
                               {"generatedPrompt", "Context: x\n- y"},
                               {"timestamp", "2026-05-10T08:00:00Z"}};
        auto with = [&](QJsonObject extra) {
            QJsonObject o = base;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        QTest::newRow("both scores")
            << with({{"inputPrecision", 1.5}, {"outputPrecision", 2.5}}) << "stored";
        QTest::newRow("only input score") << with({{"inputPrecision", 1.5}}) << "computed";
        QTest::newRow("no scores, output ignored")
            << with({{"outputPrecision", "x"}}) << "computed";
        QTest::newRow("documents as string") << with({{"documentsUsed", "oops"}}) << "computed";
        QTest::newRow("flag as string") << with({{"isSavedAsTemplate", "yes"}}) << "fail";
        QTest::newRow("input score as string") << with({{"inputPrecision", "1"}}) << "fail";
        QJsonObject noPrompt = base;
        noPrompt.remove("generatedPrompt");
        QTest::newRow("missing prompt") << noPrompt << "fail";
    }

    void itemJson()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, expect);
        const auto item = PromptHistoryItem::fromJson(json);
        if (expect == "fail") {
            QVERIFY(!item);
            return;
        }
        QVERIFY(item);
        QVERIFY(item->documentsUsed.isEmpty());
        QVERIFY(!item->isSavedAsTemplate);
        if (expect == "stored") {
            QCOMPARE(item->inputPrecision, 1.5);
            QCOMPARE(item->outputPrecision, 2.5);
        } else {
            QCOMPARE(item->inputPrecision, inputPrecisionScore("Plan: 3 steps"));
            QCOMPARE(item->outputPrecision, 80.39999999999999);
        }
        // Round trip: the encoded form reads back equal.
        QCOMPARE(PromptHistoryItem::fromJson(item->toJson()), item);
    }

    void itemWithoutIdGetsAFreshOne()
    {
        const QJsonObject json{{"originalIntent", "i"},
                               {"generatedPrompt", "p"},
                               {"timestamp", "2026-05-10T08:00:00Z"}};
        const auto a = PromptHistoryItem::fromJson(json);
        const auto b = PromptHistoryItem::fromJson(json);
        QVERIFY(a && b);
        QVERIFY(a->id != b->id);
        QVERIFY(!a->toJson().contains("usedTemplateTitle"));
        QCOMPARE(a->toJson().value("documentsUsed"), QJsonValue(QJsonArray{}));
    }
};

QTEST_GUILESS_MAIN(PromptHistoryStoreTest)
#include "PromptHistoryStoreTest.moc"
