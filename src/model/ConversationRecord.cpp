#include "model/ConversationRecord.h"

#include "model/JsonDecoder.h"
#include "model/Uuids.h"

#include <QJsonArray>

namespace zered {

std::optional<ConversationRecord> ConversationRecord::fromJson(const QJsonObject& json,
                                                               QString* error)
{
    json::Decoder d(json);
    ConversationRecord record;
    record.id = d.uuid("id");
    record.title = d.string("title");
    record.lastUpdated = d.date("lastUpdated", DateCoding::IsoSeconds);
    const auto messages = d.optRecordList<ChatMessage>("messages", DateCoding::IsoSeconds);
    if (messages)
        record.messages = *messages;
    else if (d.ok())
        d.fail(QStringLiteral("messages"), QStringLiteral("missing"));
    if (const auto phase = d.optString("thinkingPhase")) {
        record.thinkingPhase = ThinkingPhase::fromRaw(*phase);
        if (!record.thinkingPhase)
            d.fail(QStringLiteral("thinkingPhase"),
                   QStringLiteral("unknown value \"%1\"").arg(phase->left(40)));
    }
    if (!d.finish(error))
        return std::nullopt;
    return record;
}

QJsonObject ConversationRecord::toJson() const
{
    QJsonArray messageArray;
    for (const ChatMessage& message : messages)
        messageArray.append(message.toJson(DateCoding::IsoSeconds));
    QJsonObject json{
        {QStringLiteral("id"), Uuids::upper(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("lastUpdated"), Dates::formatIsoSeconds(lastUpdated)},
        {QStringLiteral("messages"), messageArray},
    };
    if (thinkingPhase)
        json.insert(QStringLiteral("thinkingPhase"), thinkingPhase->toRaw());
    return json;
}

} // namespace zered
