#include "model/VaultFolder.h"

#include "model/JsonDecoder.h"
#include "model/Uuids.h"

namespace zered {

std::optional<VaultFolder> VaultFolder::fromJson(const QJsonObject& json, DateCoding dates,
                                                 QString* error)
{
    json::Decoder d(json);
    VaultFolder f;
    f.id = d.uuid("id");
    f.userId = d.uuid("user_id");
    f.name = d.string("name");
    f.parentId = d.optUuid("parent_id");
    f.createdAt = d.date("created_at", dates);
    if (!d.finish(error))
        return std::nullopt;
    return f;
}

QJsonObject VaultFolder::toJson(DateCoding dates) const
{
    QJsonObject json{
        {QStringLiteral("id"), Uuids::upper(id)},
        {QStringLiteral("user_id"), Uuids::upper(userId)},
        {QStringLiteral("name"), name},
        {QStringLiteral("created_at"), Dates::encode(createdAt, dates)},
    };
    if (parentId)
        json.insert(QStringLiteral("parent_id"), Uuids::upper(*parentId));
    return json;
}

size_t qHash(const VaultFolder& f, size_t seed) noexcept
{
    // Absence and presence hash differently, so a nil parent never collides with no parent.
    return qHashMulti(seed, f.id, f.userId, f.name, f.parentId.has_value(),
                      f.parentId.value_or(QUuid()), f.createdAt);
}

} // namespace zered
