#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace zered::Dates {

// Backend timestamps: ISO 8601 with 0 to 9 fraction digits (kept to the millisecond), "T" or a
// blank between date and time, and "Z", an offset ("+00", "+0000", "+00:00") or none (UTC).
std::optional<QDateTime> parseBackend(const QString& text);

// What we write to the backend: UTC with milliseconds, "2026-05-01T10:00:00.123Z".
QString formatBackend(const QDateTime& when);

// Local conversation files: ISO 8601 in UTC without fractions, "2026-05-01T10:00:00Z".
QString formatIsoSeconds(const QDateTime& when);

// Seconds since 2001-01-01T00:00:00Z, the reference date of stored keychain items.
QDateTime fromReferenceSeconds(double seconds);
double toReferenceSeconds(const QDateTime& when);

} // namespace zered::Dates
