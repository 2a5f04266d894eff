#include "model/JsonDecoder.h"

#include "model/Uuids.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace zered::json {

namespace {
QString wrongType(const char* expected)
{
    return QStringLiteral("expected %1").arg(QLatin1String(expected));
}

bool readStringList(const QJsonValue& v, QStringList& out)
{
    if (!v.isArray())
        return false;
    const QJsonArray array = v.toArray();
    out.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isString())
            return false;
        out.append(item.toString());
    }
    return true;
}

// JSON numbers are doubles to Qt; an integer field takes any whole number that fits in 64 bits.
std::optional<qint64> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}
} // namespace

std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("not JSON (%1 at offset %2)")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = wrongType("an object");
        return std::nullopt;
    }
    return document.object();
}

void Decoder::fail(const QString& key, const QString& what)
{
    if (error_.isEmpty())
        error_ = QStringLiteral("\"%1\": %2").arg(key, what);
}

bool Decoder::finish(QString* out) const
{
    if (out && !ok())
        *out = error_;
    return ok();
}

QJsonValue Decoder::required(const char* key)
{
    const QJsonValue v = object_.value(QLatin1String(key));
    if (v.isUndefined())
        fail(QLatin1String(key), QStringLiteral("missing"));
    else if (v.isNull())
        fail(QLatin1String(key), QStringLiteral("null where a value is required"));
    return v;
}

QJsonValue Decoder::optional(const char* key) const
{
    const QJsonValue v = object_.value(QLatin1String(key));
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

QString Decoder::string(const char* key)
{
    const QJsonValue v = required(key);
    if (v.isString())
        return v.toString();
    if (!v.isUndefined() && !v.isNull())
        fail(QLatin1String(key), wrongType("a string"));
    return {};
}

std::optional<QString> Decoder::optString(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString()) {
        fail(QLatin1String(key), wrongType("a string"));
        return std::nullopt;
    }
    return v.toString();
}

bool Decoder::boolean(const char* key)
{
    const QJsonValue v = required(key);
    if (v.isBool())
        return v.toBool();
    if (!v.isUndefined() && !v.isNull())
        fail(QLatin1String(key), wrongType("a boolean"));
    return false;
}

std::optional<bool> Decoder::optBoolean(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isBool()) {
        fail(QLatin1String(key), wrongType("a boolean"));
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<double> Decoder::optNumber(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isDouble()) {
        fail(QLatin1String(key), wrongType("a number"));
        return std::nullopt;
    }
    return v.toDouble();
}

std::optional<qint64> Decoder::optInteger(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    const auto n = wholeNumber(v);
    if (!n)
        fail(QLatin1String(key), wrongType("a whole number"));
    return n;
}

QUuid Decoder::uuid(const char* key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined() || v.isNull())
        return {};
    const auto id = v.isString() ? Uuids::parse(v.toString()) : std::nullopt;
    if (!id) {
        fail(QLatin1String(key), wrongType("a UUID"));
        return {};
    }
    return *id;
}

std::optional<QUuid> Decoder::optUuid(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    const auto id = v.isString() ? Uuids::parse(v.toString()) : std::nullopt;
    if (!id)
        fail(QLatin1String(key), wrongType("a UUID"));
    return id;
}

QStringList Decoder::stringList(const char* key)
{
    const QJsonValue v = required(key);
    QStringList out;
    if (v.isUndefined() || v.isNull())
        return out;
    if (!readStringList(v, out)) {
        fail(QLatin1String(key), wrongType("an array of strings"));
        return {};
    }
    return out;
}

std::optional<QStringList> Decoder::optStringList(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    QStringList out;
    if (!readStringList(v, out)) {
        fail(QLatin1String(key), wrongType("an array of strings"));
        return std::nullopt;
    }
    return out;
}

std::optional<QList<QUuid>> Decoder::optUuidList(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    QStringList texts;
    QList<QUuid> out;
    bool good = readStringList(v, texts);
    for (const QString& t : std::as_const(texts)) {
        const auto id = good ? Uuids::parse(t) : std::nullopt;
        if (!id) {
            good = false;
            break;
        }
        out.append(*id);
    }
    if (!good) {
        fail(QLatin1String(key), wrongType("an array of UUIDs"));
        return std::nullopt;
    }
    return out;
}

QDateTime Decoder::date(const char* key, DateCoding coding)
{
    const QJsonValue v = required(key);
    if (v.isUndefined() || v.isNull())
        return {};
    const auto when = Dates::decode(v, coding);
    if (!when) {
        fail(QLatin1String(key), coding == DateCoding::ReferenceSeconds
                                     ? wrongType("a number of seconds")
                                     : wrongType("a date"));
        return {};
    }
    return *when;
}

std::optional<QDateTime> Decoder::optDate(const char* key, DateCoding coding)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    const auto when = Dates::decode(v, coding);
    if (!when)
        fail(QLatin1String(key), wrongType("a date"));
    return when;
}

std::optional<QJsonObject> Decoder::optObject(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isObject()) {
        fail(QLatin1String(key), wrongType("an object"));
        return std::nullopt;
    }
    return v.toObject();
}

std::optional<QJsonArray> Decoder::optArray(const char* key)
{
    const QJsonValue v = optional(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isArray()) {
        fail(QLatin1String(key), wrongType("an array"));
        return std::nullopt;
    }
    return v.toArray();
}

} // namespace zered::json
