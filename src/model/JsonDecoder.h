#pragma once

#include "model/Dates.h"
#include "model/Uuids.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cmath>
#include <optional>

namespace zered::json {

// Bytes from outside (a reply, a file, a secret) as the one JSON object they should hold: nothing
// when they are not JSON or hold something else, and `error` then says which.
std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error = nullptr);

// The element of a list of records that stopped it, and why.
struct ElementError
{
    qsizetype index = -1;
    QString why;
};

// Reads a record with T::fromJson(object, &why), the reader a list of records uses unless told
// another.
template <class T>
struct FromJson
{
    std::optional<T> operator()(const QJsonObject& object, QString* why) const
    {
        return T::fromJson(object, why);
    }
};

namespace detail {
template <class T, class Read>
std::optional<T> readElement(const QJsonValue& value, Read& read, QString& why)
{
    why = QStringLiteral("expected an object");
    if (!value.isObject())
        return std::nullopt;
    return read(value.toObject(), &why);
}
} // namespace detail

// Every element of `array` read with `read(const QJsonObject&, QString* why)`, which gives a
// record or nothing. An element that is not an object or does not read fails the whole list:
// nothing is returned and `error` tells the first such element.
template <class T, class Read = FromJson<T>>
std::optional<QList<T>> readRecords(const QJsonArray& array, Read read = {},
                                    ElementError* error = nullptr)
{
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString why;
        std::optional<T> item = detail::readElement<T>(array.at(i), read, why);
        if (!item) {
            if (error)
                *error = ElementError{i, why};
            return std::nullopt;
        }
        out.append(std::move(*item));
    }
    return out;
}

// The elements of `array` that read; each one that does not is left out and told to
// `skipped(index, why)`.
template <class T, class Read, class Skipped>
QList<T> readEachRecord(const QJsonArray& array, Read read, Skipped skipped)
{
    QList<T> out;
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString why;
        if (std::optional<T> item = detail::readElement<T>(array.at(i), read, why))
            out.append(std::move(*item));
        else
            skipped(i, why);
    }
    return out;
}

// Reads the fields of one JSON object for a record decoder. Every getter returns a placeholder
// when the key is unusable and remembers the first failure, so a decoder reads all its fields and
// checks ok() once. Optional getters take a missing key and null alike as absent; a present value
// of the wrong type is a failure for both kinds.
class Decoder
{
public:
    explicit Decoder(const QJsonObject& object)
        : object_(object)
    {}

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    // Records the failure (only the first one is kept) and reports it to `out` when given.
    void fail(const QString& key, const QString& what);
    bool finish(QString* out) const;

    QString string(const char* key);
    std::optional<QString> optString(const char* key);
    bool boolean(const char* key);
    std::optional<bool> optBoolean(const char* key);
    std::optional<double> optNumber(const char* key);
    std::optional<qint64> optInteger(const char* key);
    QUuid uuid(const char* key);
    std::optional<QUuid> optUuid(const char* key);
    QStringList stringList(const char* key);
    std::optional<QStringList> optStringList(const char* key);
    std::optional<QList<QUuid>> optUuidList(const char* key);
    QDateTime date(const char* key, DateCoding coding);
    std::optional<QDateTime> optDate(const char* key, DateCoding coding);
    std::optional<QJsonObject> optObject(const char* key);
    std::optional<QJsonArray> optArray(const char* key);

    // A closed set coded as its raw text (T::fromRaw gives nothing for an unknown text).
    template <class T>
    T rawEnum(const char* key)
    {
        const QJsonValue v = required(key);
        if (!ok())
            return T{};
        if (!v.isString()) {
            fail(QLatin1String(key), QStringLiteral("expected a string"));
            return T{};
        }
        const auto e = T::fromRaw(v.toString());
        if (!e) {
            fail(QLatin1String(key),
                 QStringLiteral("unknown value \"%1\"").arg(v.toString().left(40)));
            return T{};
        }
        return *e;
    }

    // A list of records, each read with T::fromJson(object, &error, extra...); one bad element
    // fails the key.
    template <class T, class... Extra>
    std::optional<QList<T>> optRecordList(const char* key, Extra... extra)
    {
        const auto array = optArray(key);
        if (!array)
            return std::nullopt;
        ElementError bad;
        auto out = readRecords<T>(
            *array,
            [&](const QJsonObject& object, QString* why) {
                return T::fromJson(object, extra..., why);
            },
            &bad);
        if (!out)
            fail(QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(bad.index), bad.why);
        return out;
    }

    template <class T, class... Extra>
    std::optional<T> optRecord(const char* key, Extra... extra)
    {
        const auto object = optObject(key);
        if (!object)
            return std::nullopt;
        QString why;
        auto item = T::fromJson(*object, extra..., &why);
        if (!item)
            fail(QLatin1String(key), why);
        return item;
    }

private:
    QJsonValue required(const char* key);
    // Undefined when the key is missing or null.
    QJsonValue optional(const char* key) const;

    const QJsonObject& object_;
    QString error_;
};

// Reads the fields of a record that keeps what it can: a key that is missing, null or of another
// type reads as absent, and nothing fails. A list with one element of another kind reads as
// absent as a whole. Object is a QJsonObject or a row read straight from an answer's bytes
// (anything whose value(key) answers as a QJsonValue does).
template <class Object = QJsonObject>
class Lenient
{
public:
    explicit Lenient(const Object& object)
        : object_(object)
    {}

    std::optional<QString> string(const char* key) const
    {
        const auto v = value(key);
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    }
    std::optional<double> number(const char* key) const
    {
        const auto v = value(key);
        if (!v.isDouble())
            return std::nullopt;
        return v.toDouble();
    }
    // A whole number within 2^53 either side of 0: past that a JSON number has lost digits.
    std::optional<qint64> integer(const char* key) const
    {
        const auto d = number(key);
        if (!d || !std::isfinite(*d) || *d != std::trunc(*d) || std::fabs(*d) > 9007199254740992.0)
            return std::nullopt;
        return qint64(*d);
    }
    std::optional<QStringList> stringList(const char* key) const
    {
        const auto v = value(key);
        if (!v.isArray())
            return std::nullopt;
        const QJsonArray array = v.toArray();
        QStringList out;
        out.reserve(array.size());
        for (const QJsonValue& item : array) {
            if (!item.isString())
                return std::nullopt;
            out.append(item.toString());
        }
        return out;
    }
    std::optional<QUuid> uuid(const char* key) const
    {
        const auto text = string(key);
        return text ? Uuids::parse(*text) : std::nullopt;
    }
    // A backend timestamp (Dates::parseBackend).
    std::optional<QDateTime> backendDate(const char* key) const
    {
        const auto text = string(key);
        return text ? Dates::parseBackend(*text) : std::nullopt;
    }
    // Records each read with T::fromJson(object, &why).
    template <class T>
    std::optional<QList<T>> recordList(const char* key) const
    {
        const auto v = value(key);
        if (!v.isArray())
            return std::nullopt;
        return readRecords<T>(v.toArray());
    }

private:
    auto value(const char* key) const { return object_.value(QLatin1String(key)); }

    const Object& object_;
};

} // namespace zered::json
