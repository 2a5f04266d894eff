#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// The JSON payload of one "Vodude Rure" keychain secret. We only read these; whatever stores a
// secret must write this form, with "createdAt" as seconds since 2001-01-01T00:00:00Z.
// No equality on purpose.
struct SensitiveMemoryItem
{
    QUuid id;
    QString keyName; // a request's keyName must equal it exactly
    QString category;
    std::optional<QString> description;
    QString secureValue;
    QDateTime createdAt;
    bool isSyncedToIndex = false;

    // Every key but "description" is required; "createdAt" must be a number.
    static std::optional<SensitiveMemoryItem> fromJson(const QJsonObject& json,
                                                       QString* error = nullptr);
    QJsonObject toJson() const;
};

} // namespace zered
