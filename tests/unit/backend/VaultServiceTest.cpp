#include "../../support/RecordingBackend.h"

#include "backend/VaultService.h"
#include "platform/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid userA = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid userB = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
const QUuid docId = QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
const QUuid folderId = QUuid::fromString(QStringLiteral("f0f0f0f0-1111-4222-8333-444444444444"));
const QString docs = QStringLiteral("/rest/v1/vault_documents");
const QString folders = QStringLiteral("/rest/v1/vault_folders");
const QString webhookPath = QStringLiteral("/webhook/tree-index");
const QDateTime decodeTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC);

QString upper(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
QString lower(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

QJsonObject row(const QUuid& id, const QString& title)
{
    return QJsonObject{{"id", lower(id)},
                       {"user_id", lower(userA)},
                       {"title", title},
                       {"category", "note"},
                       {"tags", QJsonArray{"a"}},
                       {"created_at", "2026-04-01T10:00:00.123456+00:00"},
                       {"updated_at", "2026-04-02T10:00:00Z"}};
}

QJsonArray rows(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(row(QUuid::createUuid(), QStringLiteral("Doc %1").arg(i)));
    return out;
}

RecordingBackend::Reply empty(int status)
{
    return RecordingBackend::Reply{status, {}, {}, false};
}

VaultDocument note(const QString& title)
{
    VaultDocument d;
    d.id = docId;
    d.userId = userA;
    d.title = title;
    d.contentText = QStringLiteral("body");
    d.category = VaultCategory::Note;
    d.createdAt = decodeTime;
    d.updatedAt = decodeTime;
    return d;
}
} // namespace

class VaultServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;

    QUrl webhookUrl() const
    {
        QUrl url = backend->url();
        url.setPath(webhookPath);
        return url;
    }

    QList<RecordingBackend::Request> restAndWebhookRequests() const
    {
        QList<RecordingBackend::Request> out;
        for (const auto& r : backend->requests()) {
            if (!r.path.startsWith(QLatin1String("/auth/")))
                out.append(r);
        }
        return out;
    }

    // Takes the next scripted list reply: the fake answers in the order replies were scripted
    // and keeps repeating the last one, so tests script their whole sequence up front.
    void cacheUserA()
    {
        awaitTask(vault->fetchDocuments(userA));
        QVERIFY(vault->isCacheValid(userA));
        backend->clear();
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey,
                                                  std::make_unique<MemorySessionStore>());
        vault = std::make_unique<VaultService>(*client, webhookUrl());
    }
    void cleanup()
    {
        vault.reset();
        client.reset();
        backend.reset();
    }

    void listReadAsksOnceThenServesCache()
    {
        backend->script("GET", docs, 200, rows(3));
        QCOMPARE(awaitTask(vault->fetchDocuments(userA)).size(), 3);
        const auto sent = backend->requestsTo("GET", docs);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].queryValue("select"), VaultService::documentColumns);
        QCOMPARE(sent[0].queryValue("user_id"), "eq." + upper(userA));
        // The list comes in pages, ordered last by id so that they neither overlap nor leave a gap.
        QCOMPARE(sent[0].queryValue("order"), QStringLiteral("created_at.desc.nullslast,id.asc"));
        // Counted: a page the server cuts short is told from the last one.
        QCOMPARE(sent[0].header("prefer"), QByteArray("count=exact"));

        LogCapture log;
        QCOMPARE(awaitTask(vault->fetchDocuments(userA)).size(), 3);
        QCOMPARE(backend->requestsTo("GET", docs).size(), 1);
        QCOMPARE(log.lines(), QStringList{"[VaultService] Cache hit! Returning 3 items."});
        QCOMPARE(awaitTask(vault->fetchDocuments(userA)).size(), 3); // a hit leaves the cache whole
    }

    void emptyListIsCachedToo()
    {
        // Rows without title and file are dropped; the empty result is a hit next time.
        backend->script("GET", docs, 200,
                        QJsonArray{QJsonObject{{"id", lower(docId)}, {"user_id", lower(userA)}}});
        QVERIFY(awaitTask(vault->fetchDocuments(userA)).isEmpty());
        LogCapture log;
        QVERIFY(awaitTask(vault->fetchDocuments(userA)).isEmpty());
        QCOMPARE(log.lines(), QStringList{"[VaultService] Cache hit! Returning 0 items."});
    }

    void rowDecoding_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<QString>("check");
        QTest::newRow("finance") << QJsonObject{{"category", "finance"}} << "category=finance";
        QTest::newRow("capitalised category")
            << QJsonObject{{"category", "Finance"}} << "category=uncategorized";
        QTest::newRow("unknown category")
            << QJsonObject{{"category", "notes"}} << "category=uncategorized";
        QTest::newRow("null category")
            << QJsonObject{{"category", QJsonValue()}} << "category=uncategorized";
        QTest::newRow("null title keeps row")
            << QJsonObject{{"title", QJsonValue()}, {"file_url", "https://f"}} << "title=Untitled";
        QTest::newRow("no updated_at")
            << QJsonObject{{"updated_at", QJsonValue()}} << "updated=created";
        QTest::newRow("bad created_at")
            << QJsonObject{{"created_at", "yesterday"}, {"updated_at", QJsonValue()}}
            << "created=decode";
        QTest::newRow("null tags") << QJsonObject{{"tags", QJsonValue()}} << "tags=";
        QTest::newRow("tags of wrong type") << QJsonObject{{"tags", QJsonArray{"a", 1}}} << "tags=";
        QTest::newRow("malformed element")
            << QJsonObject{{"interactive_elements",
                            QJsonArray{QJsonObject{{"id", "q"}, {"type", "toggle"}, {"label", "Q"}},
                                       QJsonObject{{"id", "r"}}}},
                           {"word_count", 12}}
            << "elements=none;words=12";
        QTest::newRow("fractional size") << QJsonObject{{"file_size_kb", 1.5}} << "size=none";
        QTest::newRow("folder id")
            << QJsonObject{{"folder_id", lower(folderId)}} << "folder=" + upper(folderId);
        QTest::newRow("bad folder id") << QJsonObject{{"folder_id", "nope"}} << "folder=none";
        const QString escaped = QStringLiteral("Line 1\nLine \"2\"\t\\ déjà \U0001F600");
        QTest::newRow("text with escapes")
            << QJsonObject{{"content_text", escaped}} << "content=" + escaped;
        QTest::newRow("text of wrong type") << QJsonObject{{"content_text", 7}} << "content=none";
    }

    void rowDecoding()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(QString, check);
        QJsonObject r = row(docId, "T");
        for (auto it = patch.begin(); it != patch.end(); ++it)
            r.insert(it.key(), it.value());
        // Read from Qt's JSON and from the answer's own bytes alike.
        const QJsonArray rows{r};
        const QList<VaultDocument> fromJson = VaultService::decodeDocuments(rows, decodeTime);
        const QList<VaultDocument> fromBytes = VaultService::decodeDocuments(
            JsonRows::parse(QJsonDocument(rows).toJson(QJsonDocument::Compact)), decodeTime);
        for (const QList<VaultDocument>& list : {fromJson, fromBytes}) {
            QCOMPARE(list.size(), 1);
            const VaultDocument& d = list[0];
            const QStringList checks = check.split(';');
            for (const QString& c : checks) {
                const QString key = c.section('=', 0, 0);
                const QString value = c.section('=', 1);
                if (key == "category")
                    QCOMPARE(d.category.toRaw(), value);
                else if (key == "title")
                    QCOMPARE(d.title, value);
                else if (key == "updated")
                    QCOMPARE(d.updatedAt, d.createdAt);
                else if (key == "created")
                    QVERIFY(d.createdAt == decodeTime && d.updatedAt == decodeTime);
                else if (key == "tags")
                    QCOMPARE(d.tags.join(','), value);
                else if (key == "elements")
                    QVERIFY(!d.interactiveElements);
                else if (key == "words")
                    QCOMPARE(d.wordCount, std::optional<qint64>(value.toLongLong()));
                else if (key == "size")
                    QVERIFY(!d.fileSizeKb);
                else if (key == "folder")
                    QCOMPARE(d.folderId ? upper(*d.folderId) : QStringLiteral("none"), value);
                else if (key == "content")
                    QCOMPARE(d.contentText ? d.contentText->toString() : QStringLiteral("none"),
                             value);
            }
            QVERIFY(!d.renderType && !d.renderData);
        }
        QCOMPARE(fromBytes[0].toJson(), fromJson[0].toJson());
    }

    void rowWithoutValidIdFailsTheRead()
    {
        QJsonObject bad = row(docId, "T");
        bad.insert("user_id", 42);
        backend->script("GET", docs, 200, QJsonArray{row(QUuid::createUuid(), "ok"), bad});
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(vault->fetchDocuments(userA)));
        QVERIFY(!vault->isCacheValid(userA));
    }

    void fetchByIds()
    {
        QVERIFY(awaitTask(vault->fetchDocuments(QList<QUuid>{})).isEmpty());
        QVERIFY(backend->requests().isEmpty());

        backend->script("GET", docs, 200, rows(1));
        backend->script("GET", docs, 200, QJsonArray{row(userB, "B"), row(docId, "A")});
        cacheUserA();
        const auto found = awaitTask(vault->fetchDocuments(QList<QUuid>{docId, userB}));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].id, userB); // the backend's order, not the ids'
        const auto sent = backend->requestsTo("GET", docs);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].queryValue("id"), "in.(" + upper(docId) + "," + upper(userB) + ")");
        QVERIFY(!sent[0].query().hasQueryItem("order"));
        QVERIFY(vault->isCacheValid(userA));
    }

    // Validity is per user: another user's read never revives a list a write made stale.
    void writeForOneUserIsNotHiddenByAnotherUsersRead()
    {
        backend->script("GET", docs, 200, rows(2));
        backend->script("GET", docs, 200, rows(1));
        backend->script("GET", docs, 200, rows(5));
        cacheUserA();
        backend->script("PATCH", docs, empty(204));
        awaitTask(vault->renameDocument(docId, "Renamed"));
        awaitTask(vault->fetchDocuments(userB));
        QVERIFY(vault->isCacheValid(userB));
        QVERIFY(!vault->isCacheValid(userA));
        backend->clear();
        QCOMPARE(awaitTask(vault->fetchDocuments(userA)).size(), 5);
        QCOMPARE(backend->requestsTo("GET", docs).size(), 1);
    }

    void readOverlappingAWriteIsNotTrusted()
    {
        backend->script("GET", docs, 200, rows(2));
        backend->script("PATCH", docs, empty(204));
        auto read = vault->fetchDocuments(userA); // in flight
        auto write = vault->renameDocument(docId, "New");
        QCOMPARE(awaitTask(std::move(read)).size(), 2);
        awaitTask(std::move(write));
        QVERIFY(!vault->isCacheValid(userA));
    }

    void documentWrites_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QJsonObject>("body");
        InteractiveResponse answers;
        answers.toggleValues = QMap<QString, bool>{{"q1", true}};
        const QJsonObject answersJson = answers.toJson();
        QTest::newRow("answers") << 0 << QByteArray("PATCH")
                                 << QJsonObject{{"interactive_responses", answersJson}};
        QTest::newRow("save without text and answers")
            << 1 << QByteArray("PATCH") << QJsonObject{{"title", "T"}};
        QTest::newRow("save with both")
            << 2 << QByteArray("PATCH")
            << QJsonObject{
                   {"title", "T"}, {"content_text", "C"}, {"interactive_responses", answersJson}};
        QTest::newRow("rename") << 3 << QByteArray("PATCH") << QJsonObject{{"title", ""}};
        QTest::newRow("move into folder")
            << 4 << QByteArray("PATCH") << QJsonObject{{"folder_id", upper(folderId)}};
        QTest::newRow("move out of folder")
            << 5 << QByteArray("PATCH") << QJsonObject{{"folder_id", QJsonValue()}};
        QTest::newRow("no tags") << 6 << QByteArray("PATCH") << QJsonObject{{"tags", QJsonArray{}}};
        QTest::newRow("delete") << 7 << QByteArray("DELETE") << QJsonObject{};
    }

    void documentWrites()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, method);
        QFETCH(QJsonObject, body);
        backend->script("GET", docs, 200, rows(1));
        cacheUserA();
        backend->script(method, docs, empty(204));
        InteractiveResponse answers;
        answers.toggleValues = QMap<QString, bool>{{"q1", true}};
        switch (op) {
        case 0:
            awaitTask(vault->updateInteractiveResponses(docId, answers));
            break;
        case 1:
            awaitTask(vault->updateDocument(docId, "T", std::nullopt, std::nullopt));
            break;
        case 2:
            awaitTask(vault->updateDocument(docId, "T", QStringLiteral("C"), answers));
            break;
        case 3:
            awaitTask(vault->renameDocument(docId, ""));
            break;
        case 4:
            awaitTask(vault->moveDocument(docId, folderId));
            break;
        case 5:
            awaitTask(vault->moveDocument(docId, std::nullopt));
            break;
        case 6:
            awaitTask(vault->updateTags(docId, {}));
            break;
        case 7:
            awaitTask(vault->deleteDocument(docId, std::nullopt));
            break;
        }
        const auto sent = restAndWebhookRequests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, method);
        QCOMPARE(sent[0].path, docs);
        QCOMPARE(sent[0].queryValue("id"), "eq." + upper(docId));
        if (op == 1 || op == 2) {
            QJsonObject sentBody = sent[0].json().toObject();
            QVERIFY(Dates::parseBackend(sentBody.take("updated_at").toString()).has_value());
            QCOMPARE(sentBody, body);
        } else if (method == "PATCH") {
            QCOMPARE(sent[0].json().toObject(), body);
        }
        // An update asks back the ids of the rows it changed.
        if (method == "PATCH") {
            QVERIFY(sent[0].header("prefer").contains("return=representation"));
            QCOMPARE(sent[0].queryValue("select"), QStringLiteral("id"));
        }
        QVERIFY(!vault->isCacheValid(userA));
    }

    // An update that changes no row (the document was deleted elsewhere) is told, never taken
    // as stored, and the lists that show the document hear of it; one that changes its row is
    // stored.
    void updateOfADeletedDocumentIsTold_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("answers") << 0;
        QTest::newRow("save") << 1;
        QTest::newRow("rename") << 2;
        QTest::newRow("move") << 3;
        QTest::newRow("tags") << 4;
    }
    void updateOfADeletedDocumentIsTold()
    {
        QFETCH(int, op);
        const auto update = [&] {
            InteractiveResponse answers;
            answers.toggleValues = QMap<QString, bool>{{"q1", true}};
            switch (op) {
            case 0:
                return vault->updateInteractiveResponses(docId, answers);
            case 1:
                return vault->updateDocument(docId, "T", QStringLiteral("C"), std::nullopt);
            case 2:
                return vault->renameDocument(docId, "T");
            case 3:
                return vault->moveDocument(docId, folderId);
            default:
                return vault->updateTags(docId, {"x"});
            }
        };
        QSignalSpy gone(vault.get(), &VaultService::documentGone);
        backend->script("PATCH", docs, 200, QJsonArray{});
        LogCapture log;
        std::optional<Error> failure;
        try {
            awaitTask(update());
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QCOMPARE(failure->kind(), Error::Kind::NotFound);
        QCOMPARE(failure->code(), VaultService::documentGoneCode);
        QCOMPARE(failure->description(), QStringLiteral("This document no longer exists."));
        QCOMPARE(gone.size(), 1);
        QCOMPARE(gone[0][0].value<QUuid>(), docId);
        QCOMPARE(log.countStartingWith("[VaultService] Update of document " + lower(docId) +
                                       " changed no row"),
                 1);

        backend->script("PATCH", docs, 200, QJsonArray{QJsonObject{{"id", lower(docId)}}});
        awaitTask(update());
        QCOMPARE(gone.size(), 1);
    }

    void failedWriteThrowsAndLeavesCacheStale()
    {
        backend->script("GET", docs, 200, rows(1));
        cacheUserA();
        backend->script("PATCH", docs, 500, QJsonObject{{"message", "boom"}});
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(vault->updateTags(docId, {"x"})));
        QVERIFY(!vault->isCacheValid(userA));
    }

    void deleteRemovesStoredFileAndLogsAFailedRemoval()
    {
        backend->script("DELETE", docs, empty(204));
        backend->script("DELETE", docs, empty(204));
        backend->script("DELETE", docs, 500, QJsonObject{{"message", "no"}});
        backend->script("DELETE", "/storage/v1/object/vault-files", 200, QJsonArray{});
        backend->script("DELETE", "/storage/v1/object/vault-files", 500,
                        QJsonObject{{"message", "down"}});
        awaitTask(vault->deleteDocument(docId, QStringLiteral("u/d.pdf")));
        const auto removal = backend->requestsTo("DELETE", "/storage/v1/object/vault-files");
        QCOMPARE(removal.size(), 1);
        QCOMPARE(removal[0].json().toObject(), (QJsonObject{{"prefixes", QJsonArray{"u/d.pdf"}}}));

        LogCapture log;
        awaitTask(vault->deleteDocument(docId, QStringLiteral("u/e.pdf"))); // still succeeds
        QCOMPARE(log.countStartingWith("[VaultService] Failed to remove stored file u/e.pdf: "), 1);

        // A failed row delete leaves the file alone.
        backend->clear();
        QVERIFY_THROWS_EXCEPTION(
            Error, awaitTask(vault->deleteDocument(docId, QStringLiteral("u/f.pdf"))));
        QVERIFY(backend->requestsTo("DELETE", "/storage/v1/object/vault-files").isEmpty());
    }

    void addSendsInsertWebhookAndFolder()
    {
        backend->script("POST", docs, empty(201));
        backend->script("PATCH", docs, empty(204));
        VaultDocument d = note("Plan");
        d.folderId = folderId;
        d.tags = {};
        // The caller hears of the row before the tree-index call, which may take 30 s.
        QList<qsizetype> requestsWhenInserted;
        awaitTask(vault->addDocument(
            d, [&] { requestsWhenInserted << restAndWebhookRequests().size(); }));
        QCOMPARE(requestsWhenInserted, QList<qsizetype>{1});

        const auto sent = restAndWebhookRequests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].json().toObject(), (QJsonObject{{"id", upper(docId)},
                                                         {"user_id", upper(userA)},
                                                         {"title", "Plan"},
                                                         {"content_text", "body"},
                                                         {"category", "note"},
                                                         {"tags", QJsonArray{}},
                                                         {"source", "manual_upload"},
                                                         {"folder_id", upper(folderId)}}));
        QCOMPARE(sent[1].path, webhookPath);
        QCOMPARE(sent[1].header("content-type"), QByteArray("application/json"));
        QVERIFY(!sent[1].hasHeader("authorization") && !sent[1].hasHeader("apikey"));
        QCOMPARE(sent[1].json().toObject(), (QJsonObject{{"document_id", lower(docId)},
                                                         {"user_id", lower(userA)},
                                                         {"title", "Plan"},
                                                         {"mime_type", "text/plain"},
                                                         {"content_text", "body"},
                                                         {"folder_id", lower(folderId)}}));
        QCOMPARE(sent[2].method, QByteArray("PATCH"));
        QCOMPARE(sent[2].queryValue("id"), "eq." + upper(docId));
        QCOMPARE(sent[2].json().toObject(), (QJsonObject{{"folder_id", upper(folderId)}}));
    }

    void addKeepsGivenSourceAndSendsNothingMoreWithoutFolder()
    {
        backend->script("POST", docs, empty(201));
        VaultDocument d = note("Saved");
        d.source = QStringLiteral("saved_from_history");
        d.pageCount = 3;
        d.renderType = QStringLiteral("markdown");
        awaitTask(vault->addDocument(d));
        const auto sent = restAndWebhookRequests();
        QCOMPARE(sent.size(), 2);
        const QJsonObject insert = sent[0].json().toObject();
        QCOMPARE(insert.value("source").toString(), QStringLiteral("saved_from_history"));
        QCOMPARE(insert.value("render_type").toString(), QStringLiteral("markdown"));
        QVERIFY(!insert.contains("page_count") && !insert.contains("created_at"));
        QCOMPARE(sent[1].path, webhookPath);
    }

    void addPatchesTrustedCacheOnly()
    {
        backend->script("GET", docs, 200, rows(2));
        cacheUserA();
        backend->script("POST", docs, empty(201));
        awaitTask(vault->addDocument(note("New")));
        QVERIFY(vault->isCacheValid(userA));
        backend->clear();
        const auto list = awaitTask(vault->fetchDocuments(userA));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].id, docId);
        QVERIFY(backend->requests().isEmpty());

        // A list a rename made stale stays stale after an add.
        backend->script("PATCH", docs, empty(204));
        awaitTask(vault->renameDocument(QUuid::createUuid(), "x"));
        VaultDocument other = note("Other");
        other.id = QUuid::createUuid();
        awaitTask(vault->addDocument(other));
        QVERIFY(!vault->isCacheValid(userA));

        // No cached list: nothing is made up.
        VaultDocument forB = note("B");
        forB.userId = userB;
        awaitTask(vault->addDocument(forB));
        QVERIFY(!vault->isCacheValid(userB));
    }

    void failedInsertThrowsWithoutWebhook()
    {
        backend->script("GET", docs, 200, rows(1));
        cacheUserA();
        backend->script("POST", docs, 503, QJsonObject{{"message", "down"}});
        bool told = false;
        std::optional<Error> failure;
        try {
            awaitTask(vault->addDocument(note("Dup"), [&] { told = true; }));
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QVERIFY(!told);
        // A refusal is an answer: nothing is read back, and nothing the row would point to
        // needs keeping.
        QCOMPARE(restAndWebhookRequests().size(), 1);
        QVERIFY(!VaultService::mayHaveStored(*failure));
        QVERIFY(!vault->isCacheValid(userA));
    }

    // The connection closes once the insert was sent, without an answer: the row is read back by
    // its id (the client chose it) before anything is told. There, the add is stored (the caller
    // hears of it, the webhook follows, the cached list has it); not there, the insert's own
    // failure; not readable either, a failure that says the outcome is not known. Whatever is
    // told, the insert went out once, and the row may have been stored unless it was seen not
    // to be.
    void lostInsertAnswerIsSettledByItsId_data()
    {
        QTest::addColumn<QString>("readBack");
        QTest::newRow("stored") << QStringLiteral("row");
        QTest::newRow("not stored") << QStringLiteral("none");
        QTest::newRow("read-back refused") << QStringLiteral("refused");
        QTest::newRow("read-back dropped") << QStringLiteral("dropped");
    }
    void lostInsertAnswerIsSettledByItsId()
    {
        QFETCH(QString, readBack);
        backend->script("GET", docs, 200, rows(2));
        cacheUserA();
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("POST", docs, dropped);
        if (readBack == "row")
            backend->script("GET", docs, 200, QJsonArray{QJsonObject{{"id", lower(docId)}}});
        else if (readBack == "none")
            backend->script("GET", docs, 200, QJsonArray{});
        else if (readBack == "refused")
            backend->script("GET", docs, 503, QJsonObject{{"message", "down"}});
        else
            backend->script("GET", docs, dropped);
        bool told = false;
        std::optional<Error> failure;
        try {
            awaitTask(vault->addDocument(note("Plan"), [&] { told = true; }));
        } catch (const Error& error) {
            failure = error;
        }
        QCOMPARE(backend->requestsTo("POST", docs).size(), 1);
        const auto reads = backend->requestsTo("GET", docs);
        QVERIFY(!reads.isEmpty());
        QCOMPARE(reads[0].queryValue("id"), "eq." + upper(docId));
        const auto webhooks = backend->requestsTo("POST", webhookPath);
        if (readBack == "row") {
            QVERIFY(!failure);
            QVERIFY(told);
            QCOMPARE(webhooks.size(), 1);
            QVERIFY(vault->isCacheValid(userA));
            backend->clear();
            QCOMPARE(awaitTask(vault->fetchDocuments(userA)).constFirst().id, docId);
            QVERIFY(backend->requests().isEmpty());
            return;
        }
        QVERIFY(failure);
        QVERIFY(!told);
        QVERIFY(webhooks.isEmpty());
        QVERIFY(VaultService::mayHaveStored(*failure));
        QCOMPARE(failure->code(), readBack == "none" ? HttpOutcome::connectionLostCode
                                                     : VaultService::unconfirmedCode);
        QVERIFY(!vault->isCacheValid(userA));
    }

    // Every write whose answer did not settle it (lost once the server had it, or for an insert
    // a conflict on its own id) reads its row back by its id before anything is told: the row
    // as asked → done; as before → the write's own failure; unreadable → not confirmed. Only a
    // row with the asked id counts. A refusal is told as it came, with nothing read back.
    void unsettledWriteIsReadBack_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("told");
        const auto add = [](const QString& write, const QString& answer, const QString& readBack,
                            const QString& told) {
            QTest::addRow("%s, %s, %s", qPrintable(write), qPrintable(answer), qPrintable(readBack))
                << write << answer << readBack << told;
        };
        for (const char* write :
             {"insert", "title", "folder", "tags", "answers", "text", "delete", "folder delete"}) {
            add(write, "lost", "done", "done");
            add(write, "lost", "not done", "connection_lost");
            add(write, "lost", "unreadable", "write_unconfirmed");
            add(write, "refused", "-", "503");
        }
        add("insert", "409", "done", "done");
        add("insert", "409", "not done", "409");
        add("insert", "409", "unreadable", "write_unconfirmed");
        add("insert", "lost", "another", "connection_lost");
        add("title", "lost", "another", "document_gone");
        add("title", "lost", "gone", "document_gone");
        add("delete", "lost", "another", "done");
    }
    void unsettledWriteIsReadBack()
    {
        QFETCH(QString, write);
        QFETCH(QString, answer);
        QFETCH(QString, readBack);
        QFETCH(QString, told);
        InteractiveResponse given;
        given.textValues = QMap<QString, QString>{{"q1", "yes"}};
        const QJsonObject answers = given.toJson();
        const bool isDelete = write.endsWith("delete");
        const QString path = write == "folder delete" ? folders : docs;
        const QByteArray method = write == "insert" ? "POST" : isDelete ? "DELETE" : "PATCH";
        // The row as the write asked for it, and as it was before.
        QJsonObject asked{{"id", lower(docId)}};
        QJsonObject before = asked;
        if (write == "title" || write == "text") {
            asked.insert("title", "New");
            before.insert("title", "Old");
        }
        if (write == "text") {
            asked.insert("content_text", "body");
            before.insert("content_text", "body");
        }
        if (write == "folder") {
            asked.insert("folder_id", lower(folderId));
            before.insert("folder_id", QJsonValue());
        }
        if (write == "tags") {
            asked.insert("tags", QJsonArray{"x", "y"});
            before.insert("tags", QJsonArray{"x"});
        }
        if (write == "answers") {
            asked.insert("interactive_responses", answers);
            before.insert("interactive_responses", QJsonObject());
        }
        const QJsonArray doneRows = isDelete ? QJsonArray{} : QJsonArray{asked};
        const QJsonArray notDoneRows = write == "insert" ? QJsonArray{} : QJsonArray{before};
        QJsonObject other = asked;
        other.insert("id", lower(QUuid::createUuid()));

        RecordingBackend::Reply dropped;
        dropped.drop = true;
        if (answer == "lost")
            backend->script(method, path, dropped);
        else if (answer == "409")
            backend->script(method, path, 409,
                            QJsonObject{{"message", "duplicate key"}, {"code", "23505"}});
        else
            backend->script(method, path, 503, QJsonObject{{"message", "down"}});
        if (readBack == "done")
            backend->script("GET", path, 200, doneRows);
        else if (readBack == "not done")
            backend->script("GET", path, 200, notDoneRows);
        else if (readBack == "another")
            backend->script("GET", path, 200, QJsonArray{other});
        else if (readBack == "gone")
            backend->script("GET", path, 200, QJsonArray{});
        else
            backend->script("GET", path, dropped);

        auto run = [&]() -> QCoro::Task<void> {
            if (write == "insert")
                return vault->addDocument(note("New"));
            if (write == "title")
                return vault->renameDocument(docId, "New");
            if (write == "text")
                return vault->updateDocument(docId, "New", QStringLiteral("body"), std::nullopt);
            if (write == "folder")
                return vault->moveDocument(docId, folderId);
            if (write == "tags")
                return vault->updateTags(docId, {"x", "y"});
            if (write == "answers")
                return vault->updateInteractiveResponses(docId, given);
            if (write == "delete")
                return vault->deleteDocument(docId, std::nullopt);
            return vault->deleteFolder(docId);
        };
        std::optional<Error> failure;
        try {
            awaitTask(run());
        } catch (const Error& error) {
            failure = error;
        }
        // Sent once (the network layer may send a dropped delete or read once more: those do
        // the same thing twice).
        if (method != "DELETE")
            QCOMPARE(backend->requestsTo(method, path).size(), 1);
        const auto reads = backend->requestsTo("GET", path);
        if (answer == "refused") {
            QVERIFY(reads.isEmpty());
        } else {
            QVERIFY(!reads.isEmpty());
            for (const auto& read : reads)
                QCOMPARE(read.queryValue("id"), "eq." + upper(docId));
        }
        if (told == "done") {
            QVERIFY2(!failure, qPrintable(failure ? failure->description() : QString()));
            return;
        }
        QVERIFY(failure);
        if (told == "503" || told == "409")
            QCOMPARE(QString::number(failure->httpStatus()), told);
        else
            QCOMPARE(failure->code(), told);
    }

    // An add told "not confirmed" is settled when it can be: the next add of the same document
    // reads it back before inserting again, and the next list that holds it makes it a stored
    // document; either way it is indexed once.
    void unconfirmedAddIsSettledLater_data()
    {
        QTest::addColumn<QString>("settledBy");
        QTest::newRow("the next list") << QStringLiteral("list");
        QTest::newRow("the next add, stored") << QStringLiteral("add, stored");
        QTest::newRow("the next add, not stored") << QStringLiteral("add, not stored");
    }
    void unconfirmedAddIsSettledLater()
    {
        QFETCH(QString, settledBy);
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("POST", docs, dropped);
        backend->script("GET", docs, dropped);
        std::optional<Error> failure;
        try {
            awaitTask(vault->addDocument(note("Plan")));
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QCOMPARE(failure->code(), VaultService::unconfirmedCode);
        backend->clear();

        QJsonArray listed = rows(2);
        listed.append(row(docId, "Plan"));
        if (settledBy == "list") {
            backend->script("GET", docs, 200, listed);
            QCOMPARE(awaitTask(vault->fetchDocuments(userA)).size(), 3);
            QVERIFY(QTest::qWaitFor(
                [&] { return backend->requestsTo("POST", webhookPath).size() == 1; }));
            // Settled: the next lists and adds leave it alone.
            awaitTask(vault->fetchDocuments(userA));
        } else {
            const bool stored = settledBy == "add, stored";
            backend->script("GET", docs, 200,
                            stored ? QJsonArray{QJsonObject{{"id", lower(docId)}}} : QJsonArray{});
            backend->script("POST", docs, empty(201));
            bool told = false;
            awaitTask(vault->addDocument(note("Plan"), [&] { told = true; }));
            QVERIFY(told);
            QCOMPARE(backend->requestsTo("GET", docs).size(), 1);
            QCOMPARE(backend->requestsTo("GET", docs)[0].queryValue("id"), "eq." + upper(docId));
            QCOMPARE(backend->requestsTo("POST", docs).size(), stored ? 0 : 1);
            backend->script("GET", docs, 200, listed);
            awaitTask(vault->fetchDocuments(userA));
        }
        QTest::qWait(50);
        QCOMPARE(backend->requestsTo("POST", webhookPath).size(), 1);
    }

    // The same folder asked for again after a create that was not confirmed goes with the same
    // id, read back first: found, it is that folder, and no second one is made.
    void unconfirmedFolderIsNotMadeTwice()
    {
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("POST", folders, dropped);
        backend->script("GET", folders, dropped);
        std::optional<Error> failure;
        try {
            awaitTask(vault->createFolder(userA, "Clients", std::nullopt));
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QCOMPARE(failure->code(), VaultService::unconfirmedCode);
        QCOMPARE(backend->requestsTo("POST", folders).size(), 1);
        const QString sentId =
            backend->requestsTo("POST", folders)[0].json().toObject().value("id").toString();
        backend->clear();
        const QJsonObject stored{{"id", sentId.toLower()},
                                 {"user_id", lower(userA)},
                                 {"name", "Clients"},
                                 {"parent_id", QJsonValue()},
                                 {"created_at", "2026-01-01T00:00:00+00:00"}};
        backend->script("GET", folders, 200, QJsonArray{stored});
        const VaultFolder made = awaitTask(vault->createFolder(userA, "Clients", std::nullopt));
        QCOMPARE(made.id, QUuid::fromString(sentId));
        QVERIFY(backend->requestsTo("POST", folders).isEmpty());
        QCOMPARE(backend->requestsTo("GET", folders)[0].queryValue("id"), "eq." + sentId);
    }

    void webhookBody_data()
    {
        QTest::addColumn<QVariant>("mime");
        QTest::addColumn<QVariant>("fileUrl");
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject base{
            {"document_id", lower(docId)}, {"user_id", lower(userA)}, {"title", "T"}};
        auto with = [&](QJsonObject extra) {
            QJsonObject o = base;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        QTest::newRow("note with text")
            << QVariant() << QVariant() << QVariant("hi")
            << with({{"mime_type", "text/plain"}, {"content_text", "hi"}});
        QTest::newRow("note without text")
            << QVariant() << QVariant() << QVariant()
            << with({{"mime_type", "text/plain"}, {"content_text", ""}});
        QTest::newRow("file wins over text")
            << QVariant("application/pdf") << QVariant("https://f/x.pdf") << QVariant("ignored")
            << with({{"mime_type", "application/pdf"}, {"file_url", "https://f/x.pdf"}});
    }

    void webhookBody()
    {
        QFETCH(QVariant, mime);
        QFETCH(QVariant, fileUrl);
        QFETCH(QVariant, text);
        QFETCH(QJsonObject, expected);
        auto opt = [](const QVariant& v) {
            return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        QCOMPARE(VaultService::treeRAGWebhookBody(docId, userA, "T", opt(mime), opt(fileUrl),
                                                  opt(text), std::nullopt),
                 expected);
    }

    void webhookOutcomeIsLogged()
    {
        backend->script("POST", webhookPath, empty(200));
        backend->script("POST", webhookPath, empty(500));
        LogCapture log;
        awaitTask(vault->fireTreeRAGWebhook(docId, userA, "T", {}, {}, {}, {}));
        QCOMPARE(log.lines(), QStringList{"[VaultService] Tree RAG webhook fired → HTTP 200"});

        log.clear();
        awaitTask(vault->fireTreeRAGWebhook(docId, userA, "T", {}, {}, {}, {}));
        QCOMPARE(log.lines(), QStringList{"[VaultService] Tree RAG webhook failed → HTTP 500"});

        // An add still succeeds when the webhook cannot be reached.
        QUrl closed = backend->url();
        closed.setPort(1);
        VaultService unreachable(*client, closed);
        backend->script("POST", docs, empty(201));
        log.clear();
        awaitTask(unreachable.addDocument(note("x")));
        QCOMPARE(log.countStartingWith("[VaultService] Tree RAG webhook error: "), 1);
    }

    // The connection drops without an answer: the workflow may have the document already, and
    // it is not sent a second time.
    void droppedWebhookIsNotSentAgain()
    {
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("POST", webhookPath, dropped);
        LogCapture log;
        awaitTask(vault->fireTreeRAGWebhook(docId, userA, "T", {}, {}, {}, {}));
        QTest::qWait(100);
        QCOMPARE(backend->requestsTo("POST", webhookPath).size(), 1);
        QCOMPARE(log.countStartingWith("[VaultService] Tree RAG webhook error: "), 1);
    }

    void folderOperations()
    {
        const QJsonObject f1{{"id", lower(folderId)},
                             {"user_id", lower(userA)},
                             {"name", "Zeta"},
                             {"parent_id", QJsonValue()},
                             {"created_at", "2026-01-01T00:00:00+00:00"}};
        backend->script("GET", folders, 200, QJsonArray{f1});
        const auto list = awaitTask(vault->fetchFolders(userA));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].name, QStringLiteral("Zeta"));
        auto sent = backend->requestsTo("GET", folders);
        QCOMPARE(sent[0].queryValue("select"),
                 QStringLiteral("id,user_id,name,parent_id,created_at"));
        QCOMPARE(sent[0].queryValue("user_id"), "eq." + upper(userA));
        QCOMPARE(sent[0].queryValue("order"), QStringLiteral("created_at.asc.nullslast,id.asc"));

        backend->script("GET", docs, 200, rows(1));
        cacheUserA();
        backend->script("POST", folders, 201, f1);
        const VaultFolder created = awaitTask(vault->createFolder(userA, " Zeta ", std::nullopt));
        QCOMPARE(created.id, folderId);
        awaitTask(vault->createFolder(userA, "Child", folderId));
        sent = backend->requestsTo("POST", folders);
        // The folder's id is chosen here, a new one for each folder.
        QJsonObject first = sent[0].json().toObject();
        const QUuid firstId = QUuid::fromString(first.take("id").toString());
        QVERIFY(!firstId.isNull());
        QVERIFY(firstId != QUuid::fromString(sent[1].json().toObject().value("id").toString()));
        QCOMPARE(first, (QJsonObject{{"user_id", upper(userA)}, {"name", " Zeta "}}));
        QCOMPARE(sent[1].json().toObject().value("parent_id").toString(), upper(folderId));
        QVERIFY(sent[0].header("prefer").contains("return=representation"));
        QVERIFY(vault->isCacheValid(userA)); // creating a folder leaves documents alone

        backend->script("DELETE", folders, empty(204));
        awaitTask(vault->deleteFolder(folderId));
        QCOMPARE(backend->requestsTo("DELETE", folders)[0].queryValue("id"),
                 "eq." + upper(folderId));
        QVERIFY(!vault->isCacheValid(userA));
    }

    // A folder whose answer is lost is read back by the id it was sent with; a row of another
    // folder (a server that ignored the filter) is no answer: the create's own failure is told.
    void lostFolderAnswerIsSettledByItsId()
    {
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("POST", folders, dropped);
        const QJsonObject another{{"id", lower(folderId)},
                                  {"user_id", lower(userA)},
                                  {"name", "Clients"},
                                  {"parent_id", QJsonValue()},
                                  {"created_at", "2026-01-01T00:00:00+00:00"}};
        backend->script("GET", folders, 200, QJsonArray{another});
        std::optional<Error> failure;
        try {
            awaitTask(vault->createFolder(userA, "Clients", std::nullopt));
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QCOMPARE(failure->code(), HttpOutcome::connectionLostCode);
        const auto sent = backend->requestsTo("POST", folders);
        const auto reads = backend->requestsTo("GET", folders);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads[0].queryValue("id"),
                 "eq." + sent[0].json().toObject().value("id").toString());
        QCOMPARE(reads[0].queryValue("select"), VaultService::folderColumns);
    }

    // Behind a row cap the folders are read whole, oldest first, as the documents are.
    void foldersBehindARowCap_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("requests");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("one over the cap") << 4 << 2;
        QTest::newRow("many") << 10 << 4;
    }
    void foldersBehindARowCap()
    {
        QFETCH(int, count);
        QFETCH(int, requests);
        backend->setPagesLists(true);
        backend->setRowCap(3);
        QJsonArray stored;
        QStringList names;
        const QDateTime base(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
        for (int i = 0; i < count; ++i) {
            names.append(QStringLiteral("Folder %1").arg(i));
            stored.append(QJsonObject{{"id", lower(QUuid::createUuidV5(folderId, names.last()))},
                                      {"user_id", lower(userA)},
                                      {"name", names.last()},
                                      {"parent_id", QJsonValue()},
                                      {"created_at", base.addSecs(i).toString(Qt::ISODate)}});
        }
        backend->script("GET", folders, 200, stored);
        QStringList read;
        for (const VaultFolder& folder : awaitTask(vault->fetchFolders(userA)))
            read.append(folder.name);
        QCOMPARE(read, names);
        QCOMPARE(backend->requestsTo("GET", folders).size(), requests);
    }

    // A server that does not read the paging filter answers the first page again: each list
    // says its read stopped short, with the count the server gave. A document list so read is
    // not served again from the cache.
    void aListReadThatStopsShortSaysSo()
    {
        backend->setPagesLists(true);
        backend->setRowCap(3);
        backend->setIgnoresFilters(true);
        // In the order read: the same time, then by id.
        QStringList ids;
        for (int i = 0; i < 10; ++i)
            ids.append(lower(QUuid::createUuid()));
        ids.sort();
        QJsonArray listed;
        for (const QString& id : std::as_const(ids))
            listed.append(row(QUuid::fromString(id), id));
        backend->script("GET", docs, 200, listed);
        QJsonArray stored;
        for (int i = 0; i < 5; ++i)
            stored.append(QJsonObject{{"id", lower(QUuid::createUuid())},
                                      {"user_id", lower(userA)},
                                      {"name", QStringLiteral("Folder %1").arg(i)},
                                      {"created_at", "2026-01-01T09:00:00Z"}});
        backend->script("GET", folders, 200, stored);

        const ListRead<VaultDocument> documents = awaitTask(vault->fetchDocumentList(userA));
        QCOMPARE(documents.items.size(), 3);
        QCOMPARE(documents.shortRead, std::optional(ShortRead{3, 10}));
        QVERIFY(!vault->isCacheValid(userA));
        const qsizetype asked = backend->requestsTo("GET", docs).size();
        QCOMPARE(awaitTask(vault->fetchDocuments(userA)).size(), 3);
        QVERIFY(backend->requestsTo("GET", docs).size() > asked);

        const ListRead<VaultFolder> read = awaitTask(vault->fetchFolderList(userA));
        QCOMPARE(read.items.size(), 3);
        QCOMPARE(read.shortRead, std::optional(ShortRead{3, 5}));

        // Read whole, a list says nothing of the kind.
        backend->setIgnoresFilters(false);
        QVERIFY(!awaitTask(vault->fetchDocumentList(userA)).shortRead);
        QVERIFY(vault->isCacheValid(userA));
    }

    void upload_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<int>("sizeKb"); // -1: none
        QTest::newRow("upper-case pdf") << "Report.PDF" << 1000 << ".pdf"
                                        << "application/pdf" << 0;
        QTest::newRow("no extension") << "README" << 2048 << "."
                                      << "application/octet-stream" << 2;
        QTest::newRow("empty file") << "photo.JPEG" << 0 << ".jpeg"
                                    << "image/jpeg" << -1;
        QTest::newRow("rounded down") << "notes.markdown" << 3000 << ".markdown"
                                      << "application/octet-stream" << 2;
    }

    void upload()
    {
        QFETCH(QString, fileName);
        QFETCH(int, bytes);
        QFETCH(QString, suffix);
        QFETCH(QString, contentType);
        QFETCH(int, sizeKb);
        QTemporaryDir dir;
        QFile file(dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        file.close();

        const QString path = lower(userA) + "/" + lower(docId) + suffix;
        backend->script("POST", "/storage/v1/object/vault-files/" + path, 200,
                        QJsonObject{{"Key", "vault-files/" + path}});
        const VaultUploadResult result =
            awaitTask(vault->uploadFile(file.fileName(), userA, docId));
        QCOMPARE(result.filePath, path);
        QCOMPARE(result.fileUrl,
                 backend->url().toString() + "/storage/v1/object/public/vault-files/" + path);
        QCOMPARE(result.fileSizeKb, sizeKb < 0 ? std::nullopt : std::optional<qint64>(sizeKb));
        const auto sent = backend->requests().last();
        QCOMPARE(sent.header("content-type"), contentType.toUtf8());
        QCOMPARE(sent.header("x-upsert"), QByteArray("true"));
        QCOMPARE(sent.header("cache-control"), QByteArray("max-age=3600"));
        QCOMPARE(sent.body.size(), bytes);
    }

    void unreadableFileSendsNothing()
    {
        QVERIFY_THROWS_EXCEPTION(Error,
                                 awaitTask(vault->uploadFile("/nonexistent/x.pdf", userA, docId)));
        QVERIFY(backend->requests().isEmpty());
    }

    void oversizedFileIsRefusedUnread_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte over") << VaultService::maximumUploadBytes + 1;
        QTest::newRow("1.5 GB") << qint64(1536) * 1024 * 1024;
    }

    void oversizedFileIsRefusedUnread()
    {
        QFETCH(qint64, size);
        QTemporaryDir dir;
        QFile file(dir.filePath("Scan.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size)); // sparse: the disk holds none of it
        file.close();
        try {
            awaitTask(vault->uploadFile(file.fileName(), userA, docId));
            QFAIL("an oversized file was uploaded");
        } catch (const Error& error) {
            QCOMPARE(error.code(), VaultService::fileTooLargeCode);
            QCOMPARE(error.message(),
                     QString::fromUtf8(
                         "The file “Scan.pdf” is larger than 50 MB, the most the Vault takes."));
        }
        QVERIFY(backend->requests().isEmpty());
    }

    // An upload whose answer is lost may have left the file in the bucket, where no row would
    // ever point to it: it is taken out again, and the upload fails.
    void aLostUploadIsTakenOutAgain()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("Scan.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
        file.close();
        const QString path = lower(userA) + "/" + lower(docId) + ".pdf";
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("POST", "/storage/v1/object/vault-files/" + path, dropped);
        backend->script("DELETE", "/storage/v1/object/vault-files", 200, QJsonArray{});
        QVERIFY_THROWS_EXCEPTION(Error,
                                 awaitTask(vault->uploadFile(file.fileName(), userA, docId)));
        const auto removal = backend->requestsTo("DELETE", "/storage/v1/object/vault-files");
        QCOMPARE(removal.size(), 1);
        QCOMPARE(removal[0].json().toObject(), (QJsonObject{{"prefixes", QJsonArray{path}}}));
    }

    void removeFileForCleanup()
    {
        backend->script("DELETE", "/storage/v1/object/vault-files", 500,
                        QJsonObject{{"message", "x"}});
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(vault->removeFile("a/b.pdf")));
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "a.pdf"
                             << "application/pdf";
        QTest::newRow("JPEG") << "photo.JPEG"
                              << "image/jpeg";
        QTest::newRow("jpg") << "x.jpg"
                             << "image/jpeg";
        QTest::newRow("png") << "x.png"
                             << "image/png";
        QTest::newRow("heic") << "x.heic"
                              << "image/heic";
        QTest::newRow("txt") << "x.txt"
                             << "text/plain";
        QTest::newRow("md") << "x.md"
                            << "text/markdown";
        QTest::newRow("swift") << "x.swift"
                               << "text/x-swift";
        QTest::newRow("py") << "x.py"
                            << "text/x-python";
        QTest::newRow("js") << "x.js"
                            << "text/javascript";
        QTest::newRow("json") << "data.json"
                              << "application/json";
        QTest::newRow("docx") << "x.docx"
                              << "application/octet-stream";
        QTest::newRow("markdown") << "notes.markdown"
                                  << "application/octet-stream";
        QTest::newRow("none") << "README"
                              << "application/octet-stream";
        QTest::newRow("last dot") << "a.pdf.txt"
                                  << "text/plain";
    }

    void mimeTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(vaultMimeType(name), type);
    }
};

QTEST_GUILESS_MAIN(VaultServiceTest)
#include "VaultServiceTest.moc"
