#pragma once

#include "model/ChatMessage.h"
#include "model/ConversationRecord.h"
#include "model/ThinkingPhase.h"
#include "platform/supabase/RealtimeChannel.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

namespace zered {

class SupabaseClient;

// A row of `conversations`. Read strictly: every column but "thinking_phase" is required and
// must have its type.
struct ConversationRow
{
    QUuid id;
    QUuid userId;
    QString title;
    QDateTime lastUpdated;
    std::optional<QString> thinkingPhase;

    static std::optional<ConversationRow> fromJson(const QJsonObject& json,
                                                   QString* error = nullptr);
    static ConversationRow fromRecord(const ConversationRecord& record, const QUuid& userId);
    // No "thinking_phase" key when there is none, so an upsert keeps the stored phase.
    QJsonObject toJson() const;
    // A phase text that is no phase gives none.
    ConversationRecord toRecord(QList<ChatMessage> messages) const;
};

// A row of `messages`. Read tolerantly: only a missing or malformed "id" or "conversation_id"
// fails; an unusable text reads as empty, a sender as "assistant", a timestamp as `now`, the
// mentioned ids as none. The embedding is written, never read.
struct MessageRow
{
    QUuid id;
    QUuid conversationId;
    QString text;
    QString sender;
    QDateTime timestamp;
    std::optional<QList<float>> embedding;
    std::optional<QList<QUuid>> mentionedDocumentIds;

    static std::optional<MessageRow> fromJson(const QJsonObject& json, const QDateTime& now,
                                              QString* error = nullptr);
    // The interactive and render fields of a message are not stored.
    static MessageRow fromMessage(const ChatMessage& message, const QUuid& conversationId,
                                  std::optional<QList<float>> embedding);
    QJsonObject toJson() const;
    ChatMessage toChatMessage() const;
};

// The progress phases of one conversation as the backend reports them: each update of the
// conversation's row gives one value, a phase or none (cleared, or a text that is no phase).
// Whoever holds the feed receives; once it is deleted, later values go nowhere.
class ThinkingPhaseFeed : public QObject
{
    Q_OBJECT
public:
    explicit ThinkingPhaseFeed(QUuid conversationId, QObject* parent = nullptr)
        : QObject(parent)
        , conversationId_(conversationId)
    {}
    QUuid conversationId() const { return conversationId_; }

Q_SIGNALS:
    void phaseReceived(std::optional<zered::ThinkingPhase> phase);

private:
    QUuid conversationId_;
};

// The main window's conversations in the backend: `conversations` (one row each) and `messages`
// (one row per message, with an embedding of its text), and the realtime feed of a
// conversation's progress phase. Errors are the client's, passed on unchanged; nothing is logged
// but a realtime update it cannot read.
class SupabaseConversationService : public QObject
{
    Q_OBJECT
public:
    explicit SupabaseConversationService(SupabaseClient& db, QObject* parent = nullptr);
    ~SupabaseConversationService() override;
    static SupabaseConversationService& shared();

    // Newest `lastUpdated` first; only the first record comes with its messages. One row that
    // does not decode, or a failed message read, fails the whole list.
    QCoro::Task<QList<ConversationRecord>> fetchConversations(QUuid userId);
    // Oldest first.
    QCoro::Task<QList<ChatMessage>> fetchMessages(QUuid conversationId);
    QCoro::Task<void> upsertConversation(ConversationRecord record, QUuid userId);
    // Waits for the embedding of the text first; a message whose embedding failed is stored
    // without one.
    QCoro::Task<void> insertMessage(ChatMessage message, QUuid conversationId);

    // Starts following the conversation's row on the channel
    // "public:conversations:status:<ID>" and returns at once. The channel becomes
    // statusChannel(); the one it displaces is left and removed before the new one joins, so
    // no feed outlives its successor and a later feed of the same conversation joins afresh.
    std::unique_ptr<ThinkingPhaseFeed> observeThinkingPhase(QUuid conversationId);

    // The channel of the newest feed, until the chat engine lets it go.
    RealtimeChannel* statusChannel() const { return statusChannel_.data(); }
    void setStatusChannel(RealtimeChannel* channel) { statusChannel_ = channel; }
    // Leaves and removes the channel of the newest feed, and forgets it.
    QCoro::Task<void> leaveStatusChannel();

    static QString statusChannelName(const QUuid& conversationId);

private:
    QCoro::Task<void> followThinkingPhase(QUuid conversationId, QPointer<ThinkingPhaseFeed> feed);

    SupabaseClient& db_;
    QPointer<RealtimeChannel> statusChannel_;
};

} // namespace zered
