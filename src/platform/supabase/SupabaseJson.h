#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered::SupabaseJson {

// The client's shared encoder and decoder for the values that need care on the wire.

// Upper-case standard UUID text, as the client writes ids into filters and row bodies.
QString uuid(const QUuid& id);
// Reads a UUID text of either case; anything else is std::nullopt.
std::optional<QUuid> uuid(const QJsonValue& value);

// ISO 8601 in UTC with milliseconds ("2026-05-01T10:00:00.123Z").
QString date(const QDateTime& when);
// The backend's timestamps: 0 to 9 fraction digits, "T" or a blank, "Z", an offset or none.
std::optional<QDateTime> date(const QJsonValue& value);

} // namespace zered::SupabaseJson
