#pragma once

#include "model/Dates.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// A row of `vault_folders`. Equal only when all five fields are.
struct VaultFolder
{
    QUuid id;
    QUuid userId;
    QString name;
    std::optional<QUuid> parentId; // absent for a top-level folder
    QDateTime createdAt;

    bool operator==(const VaultFolder&) const = default;

    // "parent_id" may be missing or null; the other four keys are required.
    static std::optional<VaultFolder> fromJson(const QJsonObject& json,
                                               DateCoding dates = DateCoding::Backend,
                                               QString* error = nullptr);
    QJsonObject toJson(DateCoding dates = DateCoding::Backend) const;
};

size_t qHash(const VaultFolder& folder, size_t seed = 0) noexcept;

} // namespace zered
