#include "backend/SupabaseConversationService.h"

#include "backend/EmbeddingService.h"
#include "backend/SupabaseManager.h"
#include "model/JsonDecoder.h"
#include "model/Uuids.h"
#include "platform/Log.h"
#include "platform/supabase/RealtimeChannel.h"
#include "platform/supabase/RealtimeClient.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>

namespace zered {

namespace {

const QString conversationsTable = QStringLiteral("conversations");
const QString messagesTable = QStringLiteral("messages");

std::optional<QUuid> uuidValue(const QJsonValue& value)
{
    return value.isString() ? Uuids::parse(value.toString()) : std::nullopt;
}

std::optional<QList<QUuid>> uuidList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QUuid> ids;
    for (const QJsonValue& item : value.toArray()) {
        const auto id = uuidValue(item);
        if (!id)
            return std::nullopt;
        ids.append(*id);
    }
    return ids;
}

QJsonArray uuidArray(const QList<QUuid>& ids)
{
    QJsonArray out;
    for (const QUuid& id : ids)
        out.append(Uuids::upper(id));
    return out;
}

// The rows of a table read, each decoded with `decode`; one that does not decode fails them all.
template <class Row, class Decode>
QList<Row> decodeRows(const QJsonValue& reply, const QString& table, Decode decode)
{
    if (!reply.isArray())
        throw Error(
            Error::Kind::Decoding,
            QStringLiteral("The %1 could not be read: the reply is not a list.").arg(table));
    json::ElementError bad;
    auto rows = json::readRecords<Row>(reply.toArray(), decode, &bad);
    if (!rows)
        throw Error(Error::Kind::Decoding,
                    QStringLiteral("A row of %1 could not be read (%2).").arg(table, bad.why));
    return std::move(*rows);
}

// What one realtime update of a conversation row says about its phase: a phase, none, or
// nothing at all when the record can be read neither way.
std::optional<std::optional<ThinkingPhase>> phaseUpdate(const QJsonObject& record)
{
    const QJsonValue phase = record.value(QLatin1String("thinking_phase"));
    if (phase.isString())
        return std::optional<std::optional<ThinkingPhase>>(
            ThinkingPhase::fromRaw(phase.toString()));
    if (const auto row = ConversationRow::fromJson(record))
        return std::optional<std::optional<ThinkingPhase>>(row->toRecord({}).thinkingPhase);
    zlog(QStringLiteral("[SupabaseConversationService] Realtime partial record received, but "
                        "thinking_phase missing."));
    return std::nullopt;
}

} // namespace

std::optional<ConversationRow> ConversationRow::fromJson(const QJsonObject& json, QString* error)
{
    json::Decoder d(json);
    ConversationRow row;
    row.id = d.uuid("id");
    row.userId = d.uuid("user_id");
    row.title = d.string("title");
    row.lastUpdated = d.date("last_updated", DateCoding::Backend);
    row.thinkingPhase = d.optString("thinking_phase");
    if (!d.finish(error))
        return std::nullopt;
    return row;
}

ConversationRow ConversationRow::fromRecord(const ConversationRecord& record, const QUuid& userId)
{
    ConversationRow row;
    row.id = record.id;
    row.userId = userId;
    row.title = record.title;
    row.lastUpdated = record.lastUpdated;
    if (record.thinkingPhase)
        row.thinkingPhase = record.thinkingPhase->toRaw();
    return row;
}

QJsonObject ConversationRow::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), Uuids::upper(id)},
        {QStringLiteral("user_id"), Uuids::upper(userId)},
        {QStringLiteral("title"), title},
        {QStringLiteral("last_updated"), Dates::formatBackend(lastUpdated)},
    };
    if (thinkingPhase)
        json.insert(QStringLiteral("thinking_phase"), *thinkingPhase);
    return json;
}

ConversationRecord ConversationRow::toRecord(QList<ChatMessage> messages) const
{
    ConversationRecord record;
    record.id = id;
    record.title = title;
    record.lastUpdated = lastUpdated;
    record.messages = std::move(messages);
    if (thinkingPhase)
        record.thinkingPhase = ThinkingPhase::fromRaw(*thinkingPhase);
    return record;
}

std::optional<MessageRow> MessageRow::fromJson(const QJsonObject& json, const QDateTime& now,
                                               QString* error)
{
    const auto id = uuidValue(json.value(QLatin1String("id")));
    const auto conversationId = uuidValue(json.value(QLatin1String("conversation_id")));
    if (!id || !conversationId) {
        if (error)
            *error = id ? QStringLiteral("\"conversation_id\": expected a UUID")
                        : QStringLiteral("\"id\": expected a UUID");
        return std::nullopt;
    }
    MessageRow row;
    row.id = *id;
    row.conversationId = *conversationId;
    const QJsonValue text = json.value(QLatin1String("text"));
    row.text = text.isString() ? text.toString() : QString();
    const QJsonValue sender = json.value(QLatin1String("sender"));
    row.sender = sender.isString() ? sender.toString() : QStringLiteral("assistant");
    const QJsonValue timestamp = json.value(QLatin1String("timestamp"));
    const auto when =
        timestamp.isString() ? Dates::parseBackend(timestamp.toString()) : std::nullopt;
    row.timestamp = when.value_or(now);
    row.mentionedDocumentIds = uuidList(json.value(QLatin1String("mentioned_document_ids")));
    return row;
}

MessageRow MessageRow::fromMessage(const ChatMessage& message, const QUuid& conversationId,
                                   std::optional<QList<float>> embedding)
{
    MessageRow row;
    row.id = message.id;
    row.conversationId = conversationId;
    row.text = message.text;
    row.sender = message.sender == MessageSender::Assistant ? QStringLiteral("assistant")
                                                            : QStringLiteral("user");
    row.timestamp = message.timestamp;
    row.embedding = std::move(embedding);
    row.mentionedDocumentIds = message.mentionedDocumentIds;
    return row;
}

QJsonObject MessageRow::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), Uuids::upper(id)},
        {QStringLiteral("conversation_id"), Uuids::upper(conversationId)},
        {QStringLiteral("text"), text},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("timestamp"), Dates::formatBackend(timestamp)},
    };
    if (embedding) {
        QJsonArray values;
        for (const float value : *embedding)
            values.append(double(value));
        json.insert(QStringLiteral("embedding"), values);
    }
    if (mentionedDocumentIds)
        json.insert(QStringLiteral("mentioned_document_ids"), uuidArray(*mentionedDocumentIds));
    return json;
}

ChatMessage MessageRow::toChatMessage() const
{
    ChatMessage message;
    message.id = id;
    message.text = text;
    message.sender =
        sender == QLatin1String("user") ? MessageSender::User : MessageSender::Assistant;
    message.timestamp = timestamp;
    message.mentionedDocumentIds = mentionedDocumentIds;
    return message;
}

SupabaseConversationService::SupabaseConversationService(SupabaseClient& db, QObject* parent)
    : QObject(parent)
    , db_(db)
{}

SupabaseConversationService::~SupabaseConversationService() = default;

SupabaseConversationService& SupabaseConversationService::shared()
{
    // Lives until exit, like the client it holds: never destroyed after it.
    static auto* instance = new SupabaseConversationService(SupabaseManager::shared().client());
    return *instance;
}

QString SupabaseConversationService::statusChannelName(const QUuid& conversationId)
{
    return QStringLiteral("public:conversations:status:") + Uuids::upper(conversationId);
}

QCoro::Task<QList<ConversationRecord>> SupabaseConversationService::fetchConversations(QUuid userId)
{
    const PostgrestQuery query =
        db_.from(conversationsTable)
            .select(QStringLiteral("*"))
            .eq(QStringLiteral("user_id"), userId)
            .order(QStringLiteral("last_updated"), Order::Descending, Nulls::Last);
    // Whole, in pages: behind a row cap one request would leave the oldest out.
    const QJsonValue reply = co_await query.executeAll();
    const QList<ConversationRow> rows = decodeRows<ConversationRow>(
        reply, conversationsTable,
        [](const QJsonObject& json, QString* why) { return ConversationRow::fromJson(json, why); });
    QList<ConversationRecord> records;
    records.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QList<ChatMessage> messages;
        if (i == 0)
            messages = co_await fetchMessages(rows[i].id);
        records.append(rows[i].toRecord(std::move(messages)));
    }
    co_return records;
}

QCoro::Task<QList<ChatMessage>> SupabaseConversationService::fetchMessages(QUuid conversationId)
{
    const PostgrestQuery query =
        db_.from(messagesTable)
            .select(QStringLiteral("*"))
            .eq(QStringLiteral("conversation_id"), conversationId)
            .order(QStringLiteral("timestamp"), Order::Ascending, Nulls::Last);
    // Whole, in pages: behind a row cap one request would leave the newest out.
    const QJsonValue reply = co_await query.executeAll();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<MessageRow> rows =
        decodeRows<MessageRow>(reply, messagesTable, [&now](const QJsonObject& json, QString* why) {
            return MessageRow::fromJson(json, now, why);
        });
    QList<ChatMessage> messages;
    messages.reserve(rows.size());
    for (const MessageRow& row : rows)
        messages.append(row.toChatMessage());
    co_return messages;
}

QCoro::Task<void> SupabaseConversationService::upsertConversation(ConversationRecord record,
                                                                  QUuid userId)
{
    const PostgrestQuery query =
        db_.from(conversationsTable).upsert(ConversationRow::fromRecord(record, userId).toJson());
    co_await query.execute();
}

QCoro::Task<void> SupabaseConversationService::insertMessage(ChatMessage message,
                                                             QUuid conversationId)
{
    std::optional<QList<float>> embedding =
        co_await EmbeddingService::generateEmbedding(message.text, db_);
    const MessageRow row = MessageRow::fromMessage(message, conversationId, std::move(embedding));
    const PostgrestQuery query = db_.from(messagesTable).insert(row.toJson());
    co_await query.execute();
}

std::unique_ptr<ThinkingPhaseFeed>
SupabaseConversationService::observeThinkingPhase(QUuid conversationId)
{
    auto feed = std::make_unique<ThinkingPhaseFeed>(conversationId);
    followThinkingPhase(conversationId, QPointer<ThinkingPhaseFeed>(feed.get()));
    return feed;
}

QCoro::Task<void> SupabaseConversationService::followThinkingPhase(QUuid conversationId,
                                                                   QPointer<ThinkingPhaseFeed> feed)
{
    RealtimeClient& realtime = db_.realtime();
    // The newest feed takes the field before anything waits, so each displaced channel is left
    // by exactly the feed that displaced it, whatever order their waits end in.
    const QPointer<RealtimeChannel> displaced = statusChannel_;
    const QPointer<RealtimeChannel> channel = realtime.channel(statusChannelName(conversationId));
    statusChannel_ = channel;
    channel->onPostgresChange(PostgresChangeEvent::Update, QStringLiteral("public"),
                              conversationsTable,
                              QStringLiteral("id=eq.") + Uuids::upper(conversationId),
                              [feed](const PostgresChange& change) {
                                  const auto update = phaseUpdate(change.record);
                                  if (update && feed)
                                      Q_EMIT feed->phaseReceived(*update);
                              });
    const QPointer<SupabaseConversationService> self(this);
    if (displaced)
        co_await realtime.removeChannel(displaced);
    // Displaced in turn while the old one was leaving: its successor removes it.
    if (!self || !channel || statusChannel_ != channel)
        co_return;
    try {
        co_await channel->subscribe();
    } catch (const Error&) {
        // Then the feed stays silent; the reply it accompanies goes on without phases.
    }
}

QCoro::Task<void> SupabaseConversationService::leaveStatusChannel()
{
    const QPointer<RealtimeChannel> channel = statusChannel_;
    statusChannel_.clear();
    if (channel)
        co_await db_.realtime().removeChannel(channel);
}

} // namespace zered
