#pragma once

#include "model/Dates.h"
#include "model/PermissionStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// A row of `permission_requests`: the workflow asking for one of the user's secrets.
struct PermissionRequest
{
    QUuid id;
    QUuid userId;
    QString keyName;
    std::optional<QString> reason;
    PermissionStatus status;
    QDateTime createdAt;
    std::optional<QDateTime> resolvedAt; // absent while pending

    bool operator==(const PermissionRequest&) const = default;

    // "id", "user_id", "key_name", "status" and "created_at" are required; "reason" and
    // "resolved_at" may be missing or null. An unknown status fails the whole row.
    static std::optional<PermissionRequest> fromJson(const QJsonObject& json,
                                                     DateCoding dates = DateCoding::Backend,
                                                     QString* error = nullptr);
    QJsonObject toJson(DateCoding dates = DateCoding::Backend) const;
};

} // namespace zered
