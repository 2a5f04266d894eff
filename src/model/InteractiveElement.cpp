#include "model/InteractiveElement.h"

#include "model/JsonDecoder.h"

#include <QJsonArray>

namespace zered {

std::optional<InteractiveElement> InteractiveElement::fromJson(const QJsonObject& json,
                                                               QString* error)
{
    json::Decoder d(json);
    InteractiveElement e;
    e.id = d.string("id");
    e.type = d.rawEnum<InteractiveElementType>("type");
    e.label = d.string("label");
    e.options = d.optStringList("options");
    e.min = d.optNumber("min");
    e.max = d.optNumber("max");
    e.step = d.optNumber("step");
    e.unit = d.optString("unit");
    if (!d.finish(error))
        return std::nullopt;
    return e;
}

QJsonObject InteractiveElement::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type.toRaw()},
        {QStringLiteral("label"), label},
    };
    if (options)
        json.insert(QStringLiteral("options"), QJsonArray::fromStringList(*options));
    if (min)
        json.insert(QStringLiteral("min"), *min);
    if (max)
        json.insert(QStringLiteral("max"), *max);
    if (step)
        json.insert(QStringLiteral("step"), *step);
    if (unit)
        json.insert(QStringLiteral("unit"), *unit);
    return json;
}

} // namespace zered
