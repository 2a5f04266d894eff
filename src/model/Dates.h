#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace zered {

// How a record writes and reads its dates in JSON; each record picks the coding of the place it is
// stored in and callers may override it.
enum class DateCoding {
    Backend,          // "2026-05-01T10:00:00.123Z"; reads 0 to 9 fraction digits and any offset
    IsoSeconds,       // "2026-05-01T10:00:00Z" (fractions dropped); reads what Backend reads
    ReferenceSeconds, // a JSON number of seconds since 2001-01-01T00:00:00Z
};

} // namespace zered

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

// A date as a JSON value in the given coding, and back. decode() gives nothing for a value of the
// wrong JSON type, unreadable text, or a number of seconds no date can hold.
QJsonValue encode(const QDateTime& when, DateCoding coding);
std::optional<QDateTime> decode(const QJsonValue& value, DateCoding coding);

} // namespace zered::Dates
