#include "model/PermissionRequest.h"

#include "model/JsonDecoder.h"
#include "model/Uuids.h"

namespace zered {

std::optional<PermissionRequest> PermissionRequest::fromJson(const QJsonObject& json,
                                                             DateCoding dates, QString* error)
{
    json::Decoder d(json);
    PermissionRequest r;
    r.id = d.uuid("id");
    r.userId = d.uuid("user_id");
    r.keyName = d.string("key_name");
    r.reason = d.optString("reason");
    r.status = d.rawEnum<PermissionStatus>("status");
    r.createdAt = d.date("created_at", dates);
    r.resolvedAt = d.optDate("resolved_at", dates);
    if (!d.finish(error))
        return std::nullopt;
    return r;
}

QJsonObject PermissionRequest::toJson(DateCoding dates) const
{
    QJsonObject json{
        {QStringLiteral("id"), Uuids::upper(id)},
        {QStringLiteral("user_id"), Uuids::upper(userId)},
        {QStringLiteral("key_name"), keyName},
        {QStringLiteral("status"), status.toRaw()},
        {QStringLiteral("created_at"), Dates::encode(createdAt, dates)},
    };
    if (reason)
        json.insert(QStringLiteral("reason"), *reason);
    if (resolvedAt)
        json.insert(QStringLiteral("resolved_at"), Dates::encode(*resolvedAt, dates));
    return json;
}

} // namespace zered
