#include "../../support/EndlessServer.h"
#include "../../support/RecordingBackend.h"

#include "platform/Log.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseJson.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid userId = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
QJsonArray idRows(std::initializer_list<const char*> ids)
{
    QJsonArray rows;
    for (const char* id : ids)
        rows.append(QJsonObject{{"id", id}, {"text", QString(100, QLatin1Char('x'))}});
    return rows;
}

// Rows of a paged read, newest first: three to a second (ties of the sort key), ids in order
// within a tie.
QJsonArray datedRows(int count)
{
    QJsonArray rows;
    const QDateTime base(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))},
                                {"created_at", base.addSecs(-(i / 3)).toString(Qt::ISODateWithMs)},
                                {"text", "x"}});
    return rows;
}

// `count` rows of `textSize` characters each, ids in order.
QJsonArray largeRows(int count, int textSize)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0'))},
                                {"text", QString(textSize, QLatin1Char('x'))}});
    return rows;
}

QJsonArray rowsOf(const QJsonArray& rows, qsizetype from, qsizetype count)
{
    QJsonArray out;
    for (qsizetype i = from; i < from + count; ++i)
        out.append(rows[i]);
    return out;
}

QStringList idsOf(const QJsonValue& rows)
{
    QStringList ids;
    for (const QJsonValue& row : rows.toArray())
        ids.append(row.toObject().value("id").toString());
    return ids;
}

// A read started now and left to run; its rows (or error) land here when it ends.
struct Running
{
    bool done = false;
    std::optional<QJsonValue> rows;
    std::optional<Error> error;
};

QCoro::Task<void> runRead(QCoro::Task<QJsonValue> read, std::shared_ptr<Running> out)
{
    try {
        out->rows = co_await std::move(read);
    } catch (const Error& e) {
        out->error = e;
    }
    out->done = true;
}
} // namespace

class SupabaseRestTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;

    void makeClient(const QString& key = anonKey)
    {
        client = std::make_unique<SupabaseClient>(backend->url(), key,
                                                  std::make_unique<MemorySessionStore>());
    }

    // A paged read, newest first, of a table that holds `before` for its first page and `after`
    // for the pages after it.
    QJsonValue readChangedAfterTheFirstPage(const QJsonArray& before, const QJsonArray& after,
                                            int pageSize)
    {
        backend->script("GET", "/rest/v1/t", 200, before);
        backend->script("GET", "/rest/v1/t", 200, after);
        const PostgrestQuery query =
            client->from("t").select("id,created_at,text").order("created_at", Order::Descending);
        return awaitTask(query.executeAll(QStringLiteral("id"), pageSize));
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        makeClient();
    }
    void cleanup()
    {
        client.reset();
        backend.reset();
    }

    void selectWithFiltersOrderAndLimit()
    {
        backend->script("GET", "/rest/v1/vault_documents", 200,
                        QJsonArray{QJsonObject{{"id", "x"}}});
        const QJsonValue rows = awaitTask(client->from("vault_documents")
                                              .select("id, title,created_at")
                                              .eq("user_id", userId)
                                              .order("created_at", Order::Descending)
                                              .limit(20)
                                              .execute());
        QCOMPARE(rows.toArray().size(), 1);
        const auto r = backend->requests().last();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.queryValue("select"), QString("id,title,created_at"));
        // Ids in filters are the upper-case standard text.
        QCOMPARE(r.queryValue("user_id"), "eq.0F8FAD5B-D9CB-469F-A165-70867728950E");
        QCOMPARE(r.queryValue("order"), QString("created_at.desc.nullslast"));
        QCOMPARE(r.queryValue("limit"), QString("20"));
        QCOMPARE(r.header("apikey"), anonKey.toUtf8());
        QCOMPARE(r.header("authorization"), "Bearer " + anonKey.toUtf8());
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        QVERIFY(r.body.isEmpty());
    }

    // A server whose answers never end, even to a request for no row: the page cut at the size
    // cap is not asked again in smaller pages, each of which would be cut after as many bytes.
    void anEndlessAnswerIsNotAskedAgain()
    {
        testsupport::EndlessServer server;
        SupabaseClient endless(server.url(QStringLiteral("/endless")), anonKey,
                               std::make_unique<MemorySessionStore>());
        endless.setMaxResponseBytes(256 * 1024);
        const PostgrestQuery query = endless.from("t").select("id").order("id", Order::Ascending);
        std::optional<Error> failure;
        try {
            awaitTask(query.executeAllRows(QStringLiteral("id"), 1000), 60000);
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QCOMPARE(failure->code(), HttpOutcome::tooLargeCode);
        // The page, and the count that says the server does not page.
        QCOMPARE(server.endlessStarted(), 2);
    }

    void pagesStartAfterTheLastRowRead()
    {
        // A cap that keeps the pages at two rows (they grow to a quarter of it).
        client->setMaxResponseBytes(600);
        backend->setPagesLists(true);
        backend->script("GET", "/rest/v1/t", 200, datedRows(5));
        const PostgrestQuery query =
            client->from("t").select("id,created_at,text").order("created_at", Order::Descending);
        const QJsonValue rows = awaitTask(query.executeAll(QStringLiteral("id"), 2));
        QCOMPARE(idsOf(rows), idsOf(datedRows(5)));
        const auto sent = backend->requestsTo("GET", "/rest/v1/t");
        QCOMPARE(sent.size(), 3);
        for (const auto& r : sent) {
            QCOMPARE(r.queryValue("order"), QString("created_at.desc.nullslast,id.asc"));
            QCOMPARE(r.queryValue("limit"), QString("2"));
            QVERIFY(!r.query().hasQueryItem("offset"));
        }
        // Counted at the first page and at the one that should hold the rest, never in between.
        QCOMPARE(sent[0].header("prefer"), QByteArray("count=exact"));
        QCOMPARE(sent[1].header("prefer"), QByteArray());
        QCOMPARE(sent[2].header("prefer"), QByteArray("count=exact"));
        QVERIFY(!sent[0].query().hasQueryItem("or"));
        // Rows 0 and 1 were read; row 1 was made in the same second as row 2.
        const QString second = datedRows(5)[1].toObject().value("created_at").toString();
        QCOMPARE(sent[1].queryValue("or"), QString("(created_at.lt.\"%1\",created_at.is.null,and("
                                                   "created_at.eq.\"%1\",id.gt.\"00001\"))")
                                               .arg(second));
    }

    // A server that answers at most `cap` rows (0: any number), and counts the rows a request
    // matches or not: every row is read, in order, in pages no longer than the server answers.
    void aRowCapIsReadToTheEnd_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("cap");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("requests");
        QTest::newRow("none") << 0 << 1000 << true << 1;
        QTest::newRow("one") << 1 << 1000 << true << 1;
        QTest::newRow("a few") << 5 << 1000 << true << 1;
        QTest::newRow("exactly the cap") << 1000 << 1000 << true << 1;
        QTest::newRow("one over the cap") << 1001 << 1000 << true << 2;
        QTest::newRow("3,500 behind 1,000") << 3500 << 1000 << true << 4;
        QTest::newRow("3,500 behind 1,000, not counted") << 3500 << 1000 << false << 5;
        QTest::newRow("25 behind 7") << 25 << 7 << true << 4;
        QTest::newRow("2,500 without a cap") << 2500 << 0 << true << 2;
        QTest::newRow("2,500 without a cap, not counted") << 2500 << 0 << false << 3;
    }
    void aRowCapIsReadToTheEnd()
    {
        QFETCH(int, stored);
        QFETCH(int, cap);
        QFETCH(bool, counted);
        QFETCH(int, requests);
        backend->setPagesLists(true);
        backend->setRowCap(cap);
        backend->setCountsRows(counted);
        const QJsonArray all = datedRows(stored);
        backend->script("GET", "/rest/v1/t", 200, all);
        const PostgrestQuery query =
            client->from("t").select("id,created_at,text").order("created_at", Order::Descending);
        const QJsonValue rows = awaitTask(query.executeAll());
        QCOMPARE(idsOf(rows), idsOf(all));
        const auto sent = backend->requestsTo("GET", "/rest/v1/t");
        QCOMPARE(sent.size(), requests);
        // Once the server has cut a page, no page asks for more than it answers.
        bool cut = false;
        for (const auto& r : sent) {
            const int limit = r.queryValue("limit").toInt();
            if (cut)
                QVERIFY2(limit <= cap, qPrintable(r.rawQuery));
            cut = cut || (cap > 0 && limit > cap);
        }
    }

    // A row deleted between two pages is missing from the next page on: the pages go on from the
    // last row read, wherever it now is, and no other row is skipped.
    void aRowDeletedBetweenPagesHidesNoOther_data()
    {
        QTest::addColumn<int>("deleted"); // the index of the row deleted after the first page
        QTest::newRow("a row read before the last") << 0;
        QTest::newRow("the last row read") << 1;
        QTest::newRow("the next row to read") << 2;
        QTest::newRow("a row further on") << 4;
    }
    void aRowDeletedBetweenPagesHidesNoOther()
    {
        QFETCH(int, deleted);
        client->setMaxResponseBytes(600);
        backend->setPagesLists(true);
        const QJsonArray before = datedRows(6);
        QJsonArray after = before;
        after.removeAt(deleted);
        const QJsonValue rows = readChangedAfterTheFirstPage(before, after, 2);
        // The first page held rows 0 and 1.
        QCOMPARE(idsOf(rows), idsOf(deleted < 2 ? before : after));
    }

    // A row written between two pages behind a row cap (as the history's owed entries are sent
    // again, with their own times, while it loads) is read if it lies beyond the rows read, and
    // pushes no older row out of the read.
    void aRowWrittenBetweenPagesHidesNoOther_data()
    {
        QTest::addColumn<int>("at"); // where the row written after the first page stands
        QTest::newRow("among the rows read") << 500;
        QTest::newRow("the next row to read") << 1000;
        QTest::newRow("inside the next page") << 1501;
        QTest::newRow("after the last row") << 2000;
    }
    void aRowWrittenBetweenPagesHidesNoOther()
    {
        QFETCH(int, at);
        backend->setPagesLists(true);
        backend->setRowCap(1000);
        const QJsonArray before = datedRows(2000);
        // Made in the same second as the row before it, and ordered after it by its id.
        QJsonObject written = before[at - 1].toObject();
        written.insert("id", written.value("id").toString() + "w");
        QJsonArray after = before;
        after.insert(at, written);
        const QJsonValue rows =
            readChangedAfterTheFirstPage(before, after, PostgrestQuery::defaultPageSize);
        // The first page held the rows before 1000.
        QCOMPARE(idsOf(rows), idsOf(at < 1000 ? before : after));
    }

    // A server that reads no paging filter answers the first rows at every page: the read ends
    // at the first page that brings nothing new, with every row it got once, in order. Short of
    // the rows the server counted, or when it counted none, the rows say the read stopped short
    // and how many the server counted.
    void aServerThatIgnoresTheFilterEndsTheRead_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("cap");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("requests");
        QTest::addColumn<std::optional<ShortRead>>("shortRead");
        // The second page is the first again.
        QTest::newRow("3,500 behind 1,000")
            << 3500 << 1000 << true << 1000 << 2 << std::optional(ShortRead{1000, 3500});
        QTest::newRow("3,500 behind 1,000, not counted")
            << 3500 << 1000 << false << 1000 << 2 << std::optional(ShortRead{1000, {}});
        // The second page, larger, holds the first and the rest; the third brings nothing new.
        QTest::newRow("2,500 in pages that grow")
            << 2500 << 0 << true << 2500 << 3 << std::optional<ShortRead>();
    }
    void aServerThatIgnoresTheFilterEndsTheRead()
    {
        QFETCH(int, stored);
        QFETCH(int, cap);
        QFETCH(bool, counts);
        QFETCH(int, read);
        QFETCH(int, requests);
        QFETCH(std::optional<ShortRead>, shortRead);
        backend->setPagesLists(true);
        backend->setRowCap(cap);
        backend->setCountsRows(counts);
        backend->setIgnoresFilters(true);
        const QJsonArray all = datedRows(stored);
        backend->script("GET", "/rest/v1/t", 200, all);
        LogCapture log;
        const PostgrestQuery query =
            client->from("t").select("id,created_at,text").order("created_at", Order::Descending);
        const JsonRows answered = awaitTask(query.executeAllRows());
        QCOMPARE(answered.shortRead(), shortRead);
        const QJsonValue rows = answered.toJsonArray();
        QCOMPARE(idsOf(rows), idsOf(rowsOf(all, 0, read)));
        QCOMPARE(backend->requestsTo("GET", "/rest/v1/t").size(), requests);
        QCOMPARE(log.lines(),
                 QStringList{QStringLiteral("[SupabaseRest] The server answered only rows already "
                                            "read of \"t\"; the read ends with the %1 rows read.")
                                 .arg(read)});
    }

    // Rows deleted between two pages leave the next page short of what was asked: that page held
    // all there was then, and the server's cap is not that small. Rows stored after it are read
    // in a page of the size before.
    void aPageShortenedByDeletionsKeepsThePageSize_data()
    {
        QTest::addColumn<int>("cap");
        QTest::newRow("no cap") << 0;
        QTest::newRow("1,000-row cap") << 1000;
    }
    void aPageShortenedByDeletionsKeepsThePageSize()
    {
        QFETCH(int, cap);
        // Rows large enough that the pages stay at 1,000 rows.
        client->setMaxResponseBytes(200000);
        backend->setPagesLists(true);
        backend->setRowCap(cap);
        const QJsonArray all = datedRows(3300);
        // 3,000 rows for the first page; then 1,999 of the 2,000 unread ones deleted; then 300
        // older ones stored.
        QJsonArray left = rowsOf(all, 0, 1000);
        left.append(all[2999]);
        QJsonArray stored = left;
        for (const QJsonValue& row : rowsOf(all, 3000, 300))
            stored.append(row);
        backend->script("GET", "/rest/v1/t", 200, rowsOf(all, 0, 3000));
        backend->script("GET", "/rest/v1/t", 200, left);
        backend->script("GET", "/rest/v1/t", 200, stored);
        const PostgrestQuery query =
            client->from("t").select("id,created_at,text").order("created_at", Order::Descending);
        const QJsonValue rows = awaitTask(query.executeAll());
        QCOMPARE(idsOf(rows), idsOf(stored));
        QStringList asked;
        for (const auto& r : backend->requestsTo("GET", "/rest/v1/t"))
            asked.append(r.queryValue("limit") + (r.header("prefer").isEmpty() ? "" : " counted"));
        // The page that came back with one row held the rest: the next one is counted.
        QCOMPARE(asked, (QStringList{"1000 counted", "1000", "1000 counted"}));
    }

    void nullsInTheSortKey_data()
    {
        QTest::addColumn<int>("nulls");
        QTest::newRow("last") << int(Nulls::Last);
        QTest::newRow("first") << int(Nulls::First);
    }
    void nullsInTheSortKey()
    {
        QFETCH(int, nulls);
        client->setMaxResponseBytes(600);
        backend->setPagesLists(true);
        // Three undated rows among five, where the order puts them.
        QJsonArray dated = datedRows(5);
        QJsonArray all;
        for (int i = 0; i < 3; ++i) {
            QJsonObject row = dated[i].toObject();
            row.insert("id", QStringLiteral("1000%1").arg(i));
            row.insert("created_at", QJsonValue::Null);
            all.append(row);
        }
        for (const QJsonValue& row : std::as_const(dated)) {
            if (nulls == int(Nulls::First))
                all.append(row);
            else
                all.insert(all.size() - 3, row);
        }
        backend->script("GET", "/rest/v1/t", 200, all);
        const QJsonValue rows = awaitTask(client->from("t")
                                              .select("id,created_at,text")
                                              .order("created_at", Order::Descending, Nulls(nulls))
                                              .executeAll(QStringLiteral("id"), 2));
        QCOMPARE(idsOf(rows), idsOf(all));
    }

    // A page over the answer size cap is asked for again in pages of half the rows it held, which
    // a count of the rows it matched tells.
    void pageOverTheSizeCapIsAskedForInSmallerPages_data()
    {
        QTest::addColumn<QJsonArray>("stored");
        QTest::addColumn<int>("sizeCap");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QStringList>("asked"); // limit@filter
        QTest::newRow("three rows a little over")
            << idRows({"a", "b", "c"}) << 300 << 4
            << QStringList{"4@", "0@", "2@", "2@(id.gt.\"b\")"};
        // Thirty rows of 2.5 kB under a 64 KiB cap, as thirty 2.5 MB documents under 64 MiB: the
        // thousand rows asked for were thirty.
        QTest::newRow("thirty large rows")
            << largeRows(30, 2500) << 64 * 1024 << 1000
            << QStringList{"1000@", "0@", "15@", "15@(id.gt.\"r14\")"};
        // Small rows first, large ones after: the first page counted what is left, so the page
        // refused later needs no count of its own.
        QJsonArray smallThenLarge = largeRows(30, 4000);
        for (int i = 0; i < 10; ++i)
            smallThenLarge[i] = QJsonObject{{"id", smallThenLarge[i].toObject()["id"]}};
        QTest::newRow("a later page refused")
            << smallThenLarge << 64 * 1024 << 4
            << QStringList{"4@", "1260@(id.gt.\"r03\")", "13@(id.gt.\"r03\")",
                           "13@(id.gt.\"r16\")"};
    }
    void pageOverTheSizeCapIsAskedForInSmallerPages()
    {
        QFETCH(QJsonArray, stored);
        QFETCH(int, sizeCap);
        QFETCH(int, pageSize);
        QFETCH(QStringList, asked);
        client->setMaxResponseBytes(sizeCap);
        backend->setPagesLists(true);
        backend->script("GET", "/rest/v1/t", 200, stored);
        const QJsonValue rows =
            awaitTask(client->from("t").select().executeAll(QStringLiteral("id"), pageSize));
        QCOMPARE(idsOf(rows), idsOf(stored));
        QStringList sent;
        for (const auto& r : backend->requestsTo("GET", "/rest/v1/t"))
            sent.append(r.queryValue("limit") + "@" + r.queryValue("and"));
        QCOMPARE(sent, asked);
    }

    // One row over the cap fails the read: an error, never a short list.
    void aRowOverTheSizeCapFailsTheRead()
    {
        client->setMaxResponseBytes(20);
        backend->setPagesLists(true);
        backend->script("GET", "/rest/v1/t", 200, idRows({"a", "b", "c"}));
        try {
            awaitTask(client->from("t").select().executeAll(QStringLiteral("id"), 2));
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.code(), HttpOutcome::tooLargeCode);
        }
    }

    void aReadInFlightIsSharedUntilAWrite()
    {
        backend->script("GET", "/rest/v1/t",
                        RecordingBackend::Reply{200, QJsonDocument(idRows({"a"})).toJson(),
                                                "application/json", true});
        backend->script("GET", "/rest/v1/t", 200, idRows({"a"}));
        backend->script("PATCH", "/rest/v1/t",
                        RecordingBackend::Reply{204, {}, "application/json", false});
        const auto read = [&] {
            auto out = std::make_shared<Running>();
            const PostgrestQuery query = client->from("t").select("id").eq("user_id", userId);
            runRead(query.executeAll(), out);
            return out;
        };
        const auto first = read();
        QVERIFY(backend->waitForRequests(1));
        const auto second = read();
        // A write to the table: the read in flight may predate it, so the next one goes out.
        awaitTask(client->from("t").update(QJsonObject{{"x", 1}}).eq("id", "a").execute());
        const auto third = read();
        QTRY_COMPARE(backend->requestsTo("GET", "/rest/v1/t").size(), 2);
        backend->releaseHeld();
        QTRY_VERIFY(first->done && second->done && third->done);
        QCOMPARE(backend->requestsTo("GET", "/rest/v1/t").size(), 2);
        for (const auto& r : {first, second, third}) {
            QVERIFY(!r->error);
            QCOMPARE(idsOf(*r->rows), QStringList{"a"});
        }
        // Once answered, nothing is kept: the same read asks again.
        awaitTask(client->from("t").select("id").eq("user_id", userId).executeAll());
        QCOMPARE(backend->requestsTo("GET", "/rest/v1/t").size(), 3);
    }

    void filterValuesAreEncoded_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("query delimiters") << "a&b=c+d#e";
        QTest::newRow("percent and spaces") << "50% off now";
        QTest::newRow("non-ascii") << QString::fromUtf8("café ☕");
        QTest::newRow("structural characters") << "x,y(z).w";
    }
    void filterValuesAreEncoded()
    {
        QFETCH(QString, value);
        backend->script("GET", "/rest/v1/t", 200, QJsonArray{});
        awaitTask(client->from("t").select().eq("title", value).execute());
        const auto r = backend->requests().last();
        // Exactly one parameter besides select: nothing in the value split the query.
        QCOMPARE(r.rawQuery.count('&'), 1);
        QCOMPARE(r.queryValue("title"), "eq." + value);
    }

    void inListQuotesReservedCharacters()
    {
        backend->script("GET", "/rest/v1/t", 200, QJsonArray{});
        awaitTask(client->from("t")
                      .select("*")
                      .in("name", QStringList{"plain", "a,b", "(x)", "say \"hi\""})
                      .execute());
        QCOMPARE(backend->requests().last().queryValue("name"),
                 QString("in.(plain,\"a,b\",\"(x)\",\"say \\\"hi\\\"\")"));

        const QUuid other =
            QUuid::fromString(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
        awaitTask(client->from("t").select().in("id", QList<QUuid>{userId, other}).execute());
        QCOMPARE(
            backend->requests().last().queryValue("id"),
            QString(
                "in.(0F8FAD5B-D9CB-469F-A165-70867728950E,6BA7B810-9DAD-11D1-80B4-00C04FD430C8)"));
    }

    void writes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("prefer");
        QTest::addColumn<QString>("onConflict");
        QTest::addColumn<QString>("filter");
        QTest::newRow("insert") << 0 << QByteArray("POST") << QByteArray("return=minimal") << ""
                                << "";
        QTest::newRow("upsert, primary key")
            << 1 << QByteArray("POST") << QByteArray("resolution=merge-duplicates,return=minimal")
            << ""
            << "";
        QTest::newRow("upsert on a column")
            << 2 << QByteArray("POST") << QByteArray("resolution=merge-duplicates,return=minimal")
            << "user_id"
            << "";
        QTest::newRow("update") << 3 << QByteArray("PATCH") << QByteArray("return=minimal") << ""
                                << "eq.0F8FAD5B-D9CB-469F-A165-70867728950E";
        QTest::newRow("delete") << 4 << QByteArray("DELETE") << QByteArray("return=minimal") << ""
                                << "eq.0F8FAD5B-D9CB-469F-A165-70867728950E";
    }
    void writes()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, prefer);
        QFETCH(QString, onConflict);
        QFETCH(QString, filter);
        backend->script(method, "/rest/v1/rows",
                        RecordingBackend::Reply{201, {}, "application/json", false});
        const QJsonObject row{{"title", "T"}, {"n", 1}};
        QJsonValue result;
        switch (kind) {
        case 0:
            result = awaitTask(client->from("rows").insert(row).execute());
            break;
        case 1:
            result = awaitTask(client->from("rows").upsert(row).execute());
            break;
        case 2:
            result = awaitTask(client->from("rows").upsert(row, "user_id").execute());
            break;
        case 3:
            result = awaitTask(client->from("rows").update(row).eq("id", userId).execute());
            break;
        case 4:
            result = awaitTask(client->from("rows").remove().eq("id", userId).execute());
            break;
        }
        QVERIFY(result.isNull());
        const auto r = backend->requests().last();
        QCOMPARE(r.method, method);
        QCOMPARE(r.header("prefer"), prefer);
        QCOMPARE(r.queryValue("on_conflict"), onConflict);
        QCOMPARE(r.queryValue("id"), filter);
        if (kind == 4) {
            QVERIFY(r.body.isEmpty());
        } else {
            QCOMPARE(r.json().toObject(), row);
            QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        }
    }

    void insertSelectSingleReturnsTheRow()
    {
        backend->script("POST", "/rest/v1/vault_folders", 201,
                        QJsonObject{{"id", "f1"}, {"name", "Work"}});
        const QJsonValue row = awaitTask(client->from("vault_folders")
                                             .insert(QJsonObject{{"name", "Work"}})
                                             .select("*")
                                             .single()
                                             .execute());
        QCOMPARE(row.toObject().value("name").toString(), QString("Work"));
        const auto r = backend->requests().last();
        QCOMPARE(r.header("prefer"), QByteArray("return=representation"));
        QCOMPARE(r.header("accept"), QByteArray("application/vnd.pgrst.object+json"));
        QCOMPARE(r.queryValue("select"), QString("*"));
    }

    void noSingleRowIsNotFound()
    {
        backend->script(
            "GET", "/rest/v1/t", 406,
            QJsonObject{{"code", "PGRST116"},
                        {"details", "The result contains 0 rows"},
                        {"message", "JSON object requested, multiple (or no) rows returned"}});
        try {
            awaitTask(client->from("t").select().eq("id", "1").single().execute());
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.kind(), Error::Kind::NotFound);
            QCOMPARE(e.httpStatus(), 406);
            QCOMPARE(e.code(), QString("PGRST116"));
            QCOMPARE(e.description(),
                     QString("JSON object requested, multiple (or no) rows returned"));
        }
    }

    void serverErrorTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        QTest::newRow("postgrest")
            << 400
            << QByteArray(R"({"code":"22P02","message":"invalid input syntax for type uuid"})")
            << "invalid input syntax for type uuid"
            << "22P02" << int(Error::Kind::Http);
        QTest::newRow("row security")
            << 401 << QByteArray(R"({"code":"42501","message":"permission denied"})")
            << "permission denied"
            << "42501" << int(Error::Kind::Auth);
        QTest::newRow("not json") << 502 << QByteArray("Bad Gateway") << "Bad Gateway"
                                  << "" << int(Error::Kind::Http);
        QTest::newRow("empty") << 500 << QByteArray() << "The server answered with status 500."
                               << "" << int(Error::Kind::Http);
    }
    void serverErrorTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, description);
        QFETCH(QString, code);
        QFETCH(int, kind);
        backend->script("GET", "/rest/v1/t",
                        RecordingBackend::Reply{status, body, "application/json", false});
        try {
            awaitTask(client->from("t").select().execute());
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.description(), description);
            QCOMPARE(e.code(), code);
            QCOMPARE(e.httpStatus(), status);
            QCOMPARE(int(e.kind()), kind);
        }
    }

    void undecodableReplyIsADecodingError()
    {
        backend->script("GET", "/rest/v1/t",
                        RecordingBackend::Reply{200, "[{\"id\":", "application/json", false});
        try {
            awaitTask(client->from("t").select().execute());
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.kind(), Error::Kind::Decoding);
        }
    }

    void transportFailures()
    {
        // A held reply runs into the transfer time-out.
        backend->script("POST", "/rest/v1/rpc/slow", RecordingBackend::Reply{200, {}, {}, true});
        HttpRequest slow;
        slow.method = "POST";
        slow.url = client->url("/rest/v1/rpc/slow");
        slow.timeout = std::chrono::milliseconds(300);
        try {
            awaitTask(client->http().send(slow));
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.kind(), Error::Kind::Timeout);
        }
        // Nobody listening: a network error, not a crash or an empty success.
        const QUrl dead = backend->url();
        backend->stop();
        SupabaseClient offline(dead, anonKey, std::make_unique<MemorySessionStore>());
        try {
            awaitTask(offline.from("t").select().execute());
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.kind(), Error::Kind::Network);
        }
    }

    void rpcPostsItsArguments()
    {
        backend->script("POST", "/rest/v1/rpc/count_words", 200, QJsonArray{3});
        const QJsonValue v = awaitTask(client->rpc("count_words", QJsonObject{{"text", "a b c"}}));
        QCOMPARE(v.toArray().at(0).toInt(), 3);
        QCOMPARE(backend->requests().last().json().toObject().value("text").toString(),
                 QString("a b c"));
    }

    void authorizationFollowsTheSession()
    {
        backend->script("POST", "/auth/v1/token", 200,
                        testsupport::sessionJson(userId, "user-access", "r1"));
        awaitTask(client->auth().signIn("ada@example.com", "pw"));
        backend->script("GET", "/rest/v1/t", 200, QJsonArray{});
        awaitTask(client->from("t").select().execute());
        QCOMPARE(backend->requests().last().header("authorization"),
                 QByteArray("Bearer user-access"));
        QCOMPARE(backend->requests().last().header("apikey"), anonKey.toUtf8());

        // A publishable key is no JWT: signed out, it goes in "apikey" only.
        makeClient("sb_publishable_abc123");
        awaitTask(client->from("t").select().execute());
        QCOMPARE(backend->requests().last().header("apikey"), QByteArray("sb_publishable_abc123"));
        QVERIFY(!backend->requests().last().hasHeader("authorization"));
    }

    void timestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime base(QDate(2026, 5, 1), QTime(10, 0, 0), Qt::UTC);
        QTest::newRow("no fraction, Z") << "2026-05-01T10:00:00Z" << base;
        QTest::newRow("3 digits, offset") << "2026-05-01T12:00:00.123+02:00" << base.addMSecs(123);
        QTest::newRow("6 digits, +00") << "2026-05-01 10:00:00.123456+00" << base.addMSecs(123);
        QTest::newRow("6 digits, no zone") << "2026-05-01T10:00:00.000999" << base;
    }
    void timestamps()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = SupabaseJson::date(QJsonValue(text));
        QVERIFY(parsed);
        QCOMPARE(*parsed, expected);
        // What the client writes reads back to the same instant.
        QCOMPARE(*SupabaseJson::date(QJsonValue(SupabaseJson::date(*parsed))), expected);
    }

    void unreadableTimestampsAndUuids()
    {
        QVERIFY(!SupabaseJson::date(QJsonValue("yesterday")));
        QVERIFY(!SupabaseJson::date(QJsonValue(42)));
        QVERIFY(!SupabaseJson::uuid(QJsonValue("not-a-uuid")));
        QCOMPARE(*SupabaseJson::uuid(QJsonValue("0F8FAD5B-D9CB-469F-A165-70867728950E")), userId);
        QCOMPARE(SupabaseJson::uuid(userId), QString("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    }
};

QTEST_MAIN(SupabaseRestTest)
#include "SupabaseRestTest.moc"
