#include "model/SensitiveMemoryItem.h"

#include "model/Dates.h"
#include "model/JsonDecoder.h"
#include "model/Uuids.h"

namespace zered {

std::optional<SensitiveMemoryItem> SensitiveMemoryItem::fromJson(const QJsonObject& json,
                                                                 QString* error)
{
    json::Decoder d(json);
    SensitiveMemoryItem item;
    item.id = d.uuid("id");
    item.keyName = d.string("keyName");
    item.category = d.string("category");
    item.description = d.optString("description");
    item.secureValue = d.string("secureValue");
    item.createdAt = d.date("createdAt", DateCoding::ReferenceSeconds);
    item.isSyncedToIndex = d.boolean("isSyncedToIndex");
    // A failure names the key only: the message never carries the secret.
    if (!d.finish(error))
        return std::nullopt;
    return item;
}

QJsonObject SensitiveMemoryItem::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), Uuids::upper(id)},
        {QStringLiteral("keyName"), keyName},
        {QStringLiteral("category"), category},
        {QStringLiteral("secureValue"), secureValue},
        {QStringLiteral("createdAt"), Dates::encode(createdAt, DateCoding::ReferenceSeconds)},
        {QStringLiteral("isSyncedToIndex"), isSyncedToIndex},
    };
    if (description)
        json.insert(QStringLiteral("description"), *description);
    return json;
}

} // namespace zered
