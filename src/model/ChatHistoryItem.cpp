#include "model/ChatHistoryItem.h"

#include "model/JsonDecoder.h"
#include "model/Uuids.h"

namespace zered {

std::optional<ChatHistoryItem> ChatHistoryItem::fromJson(const QJsonObject& json, DateCoding dates,
                                                         QString* error)
{
    json::Decoder d(json);
    ChatHistoryItem item;
    item.id = d.uuid("id");
    item.title = d.string("title");
    item.lastUpdated = d.date("lastUpdated", dates);
    if (!d.finish(error))
        return std::nullopt;
    return item;
}

QJsonObject ChatHistoryItem::toJson(DateCoding dates) const
{
    return QJsonObject{
        {QStringLiteral("id"), Uuids::upper(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("lastUpdated"), Dates::encode(lastUpdated, dates)},
    };
}

} // namespace zered
