#include "../../support/RecordingBackend.h"

#include "backend/SupabaseConversationService.h"
#include "platform/Log.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QtTest>

using namespace zered;
using namespace std::chrono_literals;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid userId = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid conversationA =
    QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000000a"));
const QUuid conversationB =
    QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000000b"));
const QUuid docId = QUuid::fromString(QStringLiteral("d0c00000-0000-4000-8000-000000000001"));
const QString conversationsPath = QStringLiteral("/rest/v1/conversations");
const QString messagesPath = QStringLiteral("/rest/v1/messages");
const QString embeddingPath = QStringLiteral("/functions/v1/generate-embedding");
const QString partialLine = QStringLiteral(
    "[SupabaseConversationService] Realtime partial record received, but thinking_phase missing.");

QString lower(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}
QString upper(const QUuid& id)
{
    return lower(id).toUpper();
}

// The value "<remove>" takes the key out.
QJsonObject patched(QJsonObject object, const QJsonObject& patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value() == QJsonValue("<remove>"))
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    return object;
}

QJsonObject conversationRow(const QUuid& id, const QString& title, const QJsonObject& patch = {})
{
    return patched(QJsonObject{{"id", lower(id)},
                               {"user_id", lower(userId)},
                               {"title", title},
                               {"last_updated", "2026-05-01T10:00:00.123456+00:00"},
                               {"created_at", "2026-04-01T10:00:00Z"}},
                   patch);
}

QJsonObject messageRow(const QJsonObject& patch = {})
{
    return patched(QJsonObject{{"id", lower(QUuid::createUuid())},
                               {"conversation_id", lower(conversationA)},
                               {"user_id", lower(userId)},
                               {"text", "hi"},
                               {"sender", "user"},
                               {"timestamp", "2026-05-01T09:00:00Z"},
                               {"embedding", QJsonArray{0.1, 0.2}}},
                   patch);
}

RecordingBackend::Reply status(int code)
{
    return RecordingBackend::Reply{code,
                                   code < 300 ? QByteArray() : QByteArray(R"({"message":"no"})"),
                                   "application/json", false};
}

QString phaseText(const std::optional<ThinkingPhase>& phase)
{
    return phase ? phase->toRaw() : QStringLiteral("none");
}
} // namespace

class SupabaseConversationServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<SupabaseConversationService> service;

    bool joined(const QUuid& conversationId) const
    {
        RealtimeChannel* channel = service->statusChannel();
        return channel &&
               channel->name() == SupabaseConversationService::statusChannelName(conversationId) &&
               channel->status() == RealtimeChannel::Status::Subscribed;
    }
    static QString topic(const QUuid& conversationId)
    {
        return "realtime:" + SupabaseConversationService::statusChannelName(conversationId);
    }
    void pushUpdate(const QUuid& conversationId, const QJsonObject& record)
    {
        backend->pushChange(topic(conversationId),
                            QJsonObject{{"type", "UPDATE"},
                                        {"schema", "public"},
                                        {"table", "conversations"},
                                        {"commit_timestamp", "2026-05-01T10:00:00Z"},
                                        {"record", record},
                                        {"old_record", QJsonObject{}}});
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey,
                                                  std::make_unique<MemorySessionStore>());
        client->realtime().setJoinTimeout(2s);
        service = std::make_unique<SupabaseConversationService>(*client);
    }
    void cleanup()
    {
        service.reset();
        client.reset();
        backend.reset();
    }

    void conversationRowsAreStrict_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("phase");
        QTest::newRow("as stored") << QJsonObject{} << true << "none";
        QTest::newRow("phase llm") << QJsonObject{{"thinking_phase", "llm"}} << true << "llm";
        QTest::newRow("phase empty text") << QJsonObject{{"thinking_phase", ""}} << true << "none";
        QTest::newRow("phase capitalised")
            << QJsonObject{{"thinking_phase", "LLM"}} << true << "none";
        QTest::newRow("phase null")
            << QJsonObject{{"thinking_phase", QJsonValue()}} << true << "none";
        QTest::newRow("phase of wrong type") << QJsonObject{{"thinking_phase", 2}} << false << "";
        QTest::newRow("title null") << QJsonObject{{"title", QJsonValue()}} << false << "";
        QTest::newRow("title a number") << QJsonObject{{"title", 1}} << false << "";
        QTest::newRow("no user_id") << QJsonObject{{"user_id", "<remove>"}} << false << "";
        QTest::newRow("bad id") << QJsonObject{{"id", "a1b2"}} << false << "";
        QTest::newRow("time unreadable")
            << QJsonObject{{"last_updated", "yesterday"}} << false << "";
        QTest::newRow("time null") << QJsonObject{{"last_updated", QJsonValue()}} << false << "";
    }

    void conversationRowsAreStrict()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(bool, decodes);
        QFETCH(QString, phase);
        const auto row = ConversationRow::fromJson(conversationRow(conversationA, "T", patch));
        QCOMPARE(row.has_value(), decodes);
        if (!row)
            return;
        const ConversationRecord record = row->toRecord({});
        QCOMPARE(record.id, conversationA);
        QCOMPARE(record.title, QStringLiteral("T"));
        QCOMPARE(record.lastUpdated, QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0, 123), Qt::UTC));
        QCOMPARE(phaseText(record.thinkingPhase), phase);
    }

    void messageRowsAreTolerant_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("stampedNow");
        QTest::addColumn<int>("mentions"); // -1: none
        QTest::newRow("as stored") << QJsonObject{} << true << "hi"
                                   << "user" << false << -1;
        QTest::newRow("text null") << QJsonObject{{"text", QJsonValue()}} << true << ""
                                   << "user" << false << -1;
        QTest::newRow("text a number") << QJsonObject{{"text", 4}} << true << ""
                                       << "user" << false << -1;
        QTest::newRow("sender capitalised") << QJsonObject{{"sender", "User"}} << true << "hi"
                                            << "assistant" << false << -1;
        QTest::newRow("sender null") << QJsonObject{{"sender", QJsonValue()}} << true << "hi"
                                     << "assistant" << false << -1;
        QTest::newRow("sender missing") << QJsonObject{{"sender", "<remove>"}} << true << "hi"
                                        << "assistant" << false << -1;
        QTest::newRow("no timestamp") << QJsonObject{{"timestamp", "<remove>"}} << true << "hi"
                                      << "user" << true << -1;
        QTest::newRow("timestamp unreadable") << QJsonObject{{"timestamp", "soon"}} << true << "hi"
                                              << "user" << true << -1;
        QTest::newRow("mentions") << QJsonObject{{"mentioned_document_ids",
                                                  QJsonArray{lower(docId), upper(userId)}}}
                                  << true << "hi"
                                  << "user" << false << 2;
        QTest::newRow("mentions malformed")
            << QJsonObject{{"mentioned_document_ids", QJsonArray{lower(docId), "x"}}} << true
            << "hi"
            << "user" << false << -1;
        QTest::newRow("mentions null")
            << QJsonObject{{"mentioned_document_ids", QJsonValue()}} << true << "hi"
            << "user" << false << -1;
        QTest::newRow("bad id") << QJsonObject{{"id", 12}} << false << ""
                                << "" << false << -1;
        QTest::newRow("no conversation")
            << QJsonObject{{"conversation_id", "<remove>"}} << false << ""
            << "" << false << -1;
    }

    void messageRowsAreTolerant()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(bool, decodes);
        QFETCH(QString, text);
        QFETCH(QString, sender);
        QFETCH(bool, stampedNow);
        QFETCH(int, mentions);
        const QDateTime now(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
        const auto row = MessageRow::fromJson(messageRow(patch), now);
        QCOMPARE(row.has_value(), decodes);
        if (!row)
            return;
        QVERIFY(!row->embedding);
        const ChatMessage message = row->toChatMessage();
        QCOMPARE(message.text, text);
        QCOMPARE(message.sender.toRaw(), sender);
        QCOMPARE(message.timestamp,
                 stampedNow ? now : QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC));
        QCOMPARE(message.mentionedDocumentIds ? int(message.mentionedDocumentIds->size()) : -1,
                 mentions);
        QVERIFY(!message.interactiveElements && !message.isInteractionSubmitted &&
                !message.renderType);
    }

    void listReadsOnlyTheNewestMessages()
    {
        const QUuid third = QUuid::createUuid();
        backend->script(
            "GET", conversationsPath, 200,
            QJsonArray{conversationRow(conversationA, "Newest", {{"thinking_phase", "llm"}}),
                       conversationRow(conversationB, "Older"), conversationRow(third, "Oldest")});
        backend->script(
            "GET", messagesPath, 200,
            QJsonArray{messageRow({{"text", "first"}}), messageRow({{"text", "second"}})});
        const auto records = awaitTask(service->fetchConversations(userId));

        QCOMPARE(records.size(), 3);
        QCOMPARE(records[0].id, conversationA);
        QCOMPARE(records[0].thinkingPhase, std::optional<ThinkingPhase>(ThinkingPhase::Llm));
        QCOMPARE(records[0].messages.size(), 2);
        QCOMPARE(records[0].messages[1].text, QStringLiteral("second"));
        QCOMPARE(records[1].id, conversationB);
        QVERIFY(records[1].messages.isEmpty() && records[2].messages.isEmpty());

        const auto lists = backend->requestsTo("GET", conversationsPath);
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists[0].queryValue("select"), QStringLiteral("*"));
        QCOMPARE(lists[0].queryValue("user_id"), "eq." + upper(userId));
        QCOMPARE(lists[0].queryValue("order"),
                 QStringLiteral("last_updated.desc.nullslast,id.asc"));
        const auto messageReads = backend->requestsTo("GET", messagesPath);
        QCOMPARE(messageReads.size(), 1);
        QCOMPARE(messageReads[0].queryValue("select"), QStringLiteral("*"));
        QCOMPARE(messageReads[0].queryValue("conversation_id"), "eq." + upper(conversationA));
        QCOMPARE(messageReads[0].queryValue("order"),
                 QStringLiteral("timestamp.asc.nullslast,id.asc"));
    }

    // Behind a row cap the conversations and the newest one's messages are read whole, in order.
    void listsBehindARowCapAreReadWhole()
    {
        backend->setPagesLists(true);
        backend->setRowCap(2);
        const QDateTime base(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
        QJsonArray conversations;
        QJsonArray messages;
        QList<QUuid> ids;
        QStringList texts;
        for (int i = 0; i < 5; ++i) {
            ids.append(i == 0 ? conversationA : QUuid::createUuid());
            conversations.append(
                conversationRow(ids.last(), QStringLiteral("C%1").arg(i),
                                {{"last_updated", base.addSecs(-i).toString(Qt::ISODate)}}));
            texts.append(QStringLiteral("M%1").arg(i));
            messages.append(messageRow(
                {{"text", texts.last()}, {"timestamp", base.addSecs(i).toString(Qt::ISODate)}}));
        }
        backend->script("GET", conversationsPath, 200, conversations);
        backend->script("GET", messagesPath, 200, messages);
        const auto records = awaitTask(service->fetchConversations(userId));
        QList<QUuid> read;
        for (const ConversationRecord& record : records)
            read.append(record.id);
        QCOMPARE(read, ids);
        QStringList readTexts;
        for (const ChatMessage& message : records[0].messages)
            readTexts.append(message.text);
        QCOMPARE(readTexts, texts);
        QCOMPARE(backend->requestsTo("GET", conversationsPath).size(), 3);
        QCOMPARE(backend->requestsTo("GET", messagesPath).size(), 3);
    }

    void listReadFailures_data()
    {
        QTest::addColumn<QJsonArray>("rows"); // empty: the read answers 401
        QTest::addColumn<int>("messagesStatus");
        QTest::addColumn<int>("messageReads");
        QTest::newRow("conversations refused") << QJsonArray{} << 200 << 0;
        QTest::newRow("one row with a null title")
            << QJsonArray{conversationRow(conversationA, "ok"),
                          conversationRow(conversationB, "x", {{"title", QJsonValue()}})}
            << 200 << 0;
        QTest::newRow("messages of the newest fail")
            << QJsonArray{conversationRow(conversationA, "ok")} << 500 << 1;
        QTest::newRow("a message without id")
            << QJsonArray{conversationRow(conversationA, "ok")} << 299 << 1;
    }

    void listReadFailures()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(int, messagesStatus);
        QFETCH(int, messageReads);
        if (rows.isEmpty())
            backend->script("GET", conversationsPath, status(401));
        else
            backend->script("GET", conversationsPath, 200, rows);
        if (messagesStatus == 299)
            backend->script("GET", messagesPath, 200,
                            QJsonArray{messageRow({{"id", QJsonValue()}})});
        else
            backend->script("GET", messagesPath, status(messagesStatus));
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(service->fetchConversations(userId)));
        QCOMPARE(backend->requestsTo("GET", messagesPath).size(), messageReads);
    }

    void noConversationsNoMessageRead()
    {
        backend->script("GET", conversationsPath, 200, QJsonArray{});
        QVERIFY(awaitTask(service->fetchConversations(userId)).isEmpty());
        QVERIFY(backend->requestsTo("GET", messagesPath).isEmpty());
    }

    void upsertWritesOneRow()
    {
        backend->script("POST", conversationsPath, status(201));
        const QDateTime when(QDate(2026, 5, 1), QTime(10, 0, 0, 900), Qt::UTC);
        ConversationRecord record{conversationA, "New Conversation", when, {}, std::nullopt};
        awaitTask(service->upsertConversation(record, userId));
        record.thinkingPhase = ThinkingPhase::PromptAgent;
        awaitTask(service->upsertConversation(record, userId));

        const auto sent = backend->requestsTo("POST", conversationsPath);
        QCOMPARE(sent.size(), 2);
        const QJsonObject expected{{"id", upper(conversationA)},
                                   {"user_id", upper(userId)},
                                   {"title", "New Conversation"},
                                   {"last_updated", "2026-05-01T10:00:00.900Z"}};
        QCOMPARE(sent[0].json().toObject(),
                 expected); // no "thinking_phase" key: the stored one stays
        QCOMPARE(sent[1].json().toObject().value("thinking_phase").toString(),
                 QStringLiteral("prompt_agent"));
        const QByteArray prefer = sent[0].header("prefer");
        QVERIFY2(prefer.contains("resolution=merge-duplicates") &&
                     prefer.contains("return=minimal"),
                 prefer);
        QVERIFY(sent[0].queryValue("on_conflict").isEmpty());

        backend->script("POST", conversationsPath, status(403));
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(service->upsertConversation(record, userId)));
    }

    void insertMessageWithItsEmbedding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("embeddingStatus"); // 0: not asked
        QTest::addColumn<bool>("withMentions");
        QTest::addColumn<QJsonValue>("embedding");
        QTest::newRow("blank text") << " \n\t" << 0 << false << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("embedded") << "hello" << 200 << false << QJsonValue(QJsonArray{0.5, -1});
        QTest::newRow("embedding failed")
            << "hello" << 500 << false << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("with mentions")
            << "see @doc" << 200 << true << QJsonValue(QJsonArray{0.5, -1});
    }

    void insertMessageWithItsEmbedding()
    {
        QFETCH(QString, text);
        QFETCH(int, embeddingStatus);
        QFETCH(bool, withMentions);
        QFETCH(QJsonValue, embedding);
        backend->script("POST", embeddingPath,
                        RecordingBackend::Reply{embeddingStatus, R"({"embedding":[0.5,-1]})",
                                                "application/json", false});
        backend->script("POST", messagesPath, status(201));

        // An answered form of the assistant: only its text is stored.
        ChatMessage message;
        message.id = QUuid::createUuid();
        message.text = text;
        message.sender = MessageSender::Assistant;
        message.timestamp = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 1, 5), Qt::UTC);
        message.interactiveElements = QList<InteractiveElement>{};
        message.interactiveResponses = InteractiveResponse{};
        message.isInteractionSubmitted = true;
        message.renderType = QStringLiteral("form");
        if (withMentions)
            message.mentionedDocumentIds = QList<QUuid>{docId};
        awaitTask(service->insertMessage(message, conversationA));

        QCOMPARE(backend->requestsTo("POST", embeddingPath).size(), embeddingStatus ? 1 : 0);
        const auto sent = backend->requestsTo("POST", messagesPath);
        QCOMPARE(sent.size(), 1);
        QJsonObject expected{{"id", upper(message.id)},
                             {"conversation_id", upper(conversationA)},
                             {"text", text},
                             {"sender", "assistant"},
                             {"timestamp", "2026-05-01T10:00:01.005Z"}};
        if (!embedding.isUndefined())
            expected.insert("embedding", embedding);
        if (withMentions)
            expected.insert("mentioned_document_ids", QJsonArray{upper(docId)});
        QCOMPARE(sent[0].json().toObject(), expected);
    }

    void insertFailureIsThrown()
    {
        backend->script("POST", messagesPath, status(409));
        ChatMessage message;
        message.id = QUuid::createUuid();
        message.timestamp = QDateTime::currentDateTimeUtc();
        QVERIFY_THROWS_EXCEPTION(Error, awaitTask(service->insertMessage(message, conversationA)));
    }

    void feedReadsEachUpdate_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("yields"); // "nothing" when the update gives no value
        QTest::newRow("phase") << conversationRow(conversationA, "T",
                                                  {{"thinking_phase", "prompt_agent"}})
                               << "prompt_agent";
        QTest::newRow("null on a full row")
            << conversationRow(conversationA, "T", {{"thinking_phase", QJsonValue()}}) << "none";
        QTest::newRow("full row without the key") << conversationRow(conversationA, "T") << "none";
        QTest::newRow("text that is no phase")
            << conversationRow(conversationA, "T", {{"thinking_phase", "thinking"}}) << "none";
        QTest::newRow("only id and phase")
            << QJsonObject{{"id", lower(conversationA)}, {"thinking_phase", "llm"}} << "llm";
        QTest::newRow("only id") << QJsonObject{{"id", lower(conversationA)}} << "nothing";
        QTest::newRow("partial row, null phase")
            << QJsonObject{{"id", lower(conversationA)}, {"thinking_phase", QJsonValue()}}
            << "nothing";
    }

    void feedReadsEachUpdate()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, yields);
        const auto feed = service->observeThinkingPhase(conversationA);
        QStringList received;
        connect(feed.get(), &ThinkingPhaseFeed::phaseReceived,
                [&](std::optional<ThinkingPhase> phase) { received.append(phaseText(phase)); });
        QTRY_VERIFY(joined(conversationA));
        const auto join = backend->lastJoin(topic(conversationA));
        const QJsonObject binding = join->payload.value("config")
                                        .toObject()
                                        .value("postgres_changes")
                                        .toArray()
                                        .at(0)
                                        .toObject();
        QCOMPARE(binding, (QJsonObject{{"event", "UPDATE"},
                                       {"schema", "public"},
                                       {"table", "conversations"},
                                       {"filter", "id=eq." + upper(conversationA)}}));

        LogCapture log;
        pushUpdate(conversationA, record);
        // A later update shows that the first one has been handled.
        pushUpdate(conversationA,
                   conversationRow(conversationA, "T", {{"thinking_phase", "context_agent"}}));
        QTRY_VERIFY(received.contains("context_agent"));
        QStringList expected{"context_agent"};
        if (yields != "nothing")
            expected.prepend(yields);
        QCOMPARE(received, expected);
        QCOMPARE(log.lines(), yields == "nothing" ? QStringList{partialLine} : QStringList{});
    }

    void newFeedLeavesTheChannelItDisplaces()
    {
        const auto first = service->observeThinkingPhase(conversationA);
        QTRY_VERIFY(joined(conversationA));
        const auto second = service->observeThinkingPhase(conversationB);
        QTRY_VERIFY(joined(conversationB));
        QVERIFY(backend->waitForRealtime("phx_leave"));
        QCOMPARE(backend->realtimeMessages("phx_leave").first().value("topic").toString(),
                 topic(conversationA));
        QCOMPARE(client->realtime().channels().size(), 1);

        // A third feed for the first conversation joins afresh and hears its updates.
        const auto third = service->observeThinkingPhase(conversationA);
        QList<std::optional<ThinkingPhase>> heard;
        connect(third.get(), &ThinkingPhaseFeed::phaseReceived,
                [&](std::optional<ThinkingPhase> phase) { heard.append(phase); });
        QTRY_VERIFY(joined(conversationA));
        QCOMPARE(backend->realtimeMessages("phx_join").size(), 3);
        QCOMPARE(backend->realtimeMessages("phx_leave").size(), 2);
        QCOMPARE(client->realtime().channels().size(), 1);
        pushUpdate(conversationA,
                   QJsonObject{{"id", lower(conversationA)}, {"thinking_phase", "llm"}});
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(heard[0], std::optional<ThinkingPhase>(ThinkingPhase::Llm));

        awaitTask(service->leaveStatusChannel());
        QVERIFY(!service->statusChannel());
        QCOMPARE(backend->realtimeMessages("phx_leave").size(), 3);
    }

    void feedsStartedBackToBackKeepOnlyTheNewest()
    {
        const auto first = service->observeThinkingPhase(conversationA);
        const auto second = service->observeThinkingPhase(conversationB);
        const auto third = service->observeThinkingPhase(conversationA);
        QTRY_VERIFY(joined(conversationA));
        QTest::qWait(200);
        QCOMPARE(client->realtime().channels().size(), 1);
        QCOMPARE(service->statusChannel()->name(),
                 SupabaseConversationService::statusChannelName(conversationA));
    }

    void valuesForAGoneConsumerAreDropped()
    {
        auto feed = service->observeThinkingPhase(conversationA);
        QTRY_VERIFY(joined(conversationA));
        feed.reset();
        LogCapture log;
        pushUpdate(conversationA, QJsonObject{{"id", lower(conversationA)}});
        pushUpdate(conversationA,
                   QJsonObject{{"id", lower(conversationA)}, {"thinking_phase", "llm"}});
        QTRY_COMPARE(log.lines(), QStringList{partialLine});
        QVERIFY(joined(conversationA)); // still listening until the engine lets the channel go
    }

    void refusedJoinIsSilent()
    {
        backend->refuseJoins(topic(conversationA), "denied");
        LogCapture log;
        const auto feed = service->observeThinkingPhase(conversationA);
        QVERIFY(backend->waitForRealtime("phx_join"));
        QTRY_COMPARE(service->statusChannel()->status(), RealtimeChannel::Status::Unsubscribed);
        QVERIFY(log.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SupabaseConversationServiceTest)
#include "SupabaseConversationServiceTest.moc"
