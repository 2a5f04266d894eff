#include "platform/supabase/SupabaseJson.h"

#include "model/Dates.h"

namespace zered::SupabaseJson {

QString uuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuid(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

QString date(const QDateTime& when)
{
    return Dates::formatBackend(when);
}

std::optional<QDateTime> date(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return Dates::parseBackend(value.toString());
}

} // namespace zered::SupabaseJson
