#include "model/InteractiveResponse.h"

#include "model/JsonDecoder.h"
#include "model/NumberText.h"
#include "model/UnicodeText.h"

#include <QJsonArray>

namespace zered {

namespace {
template <class V, class Read>
std::optional<QMap<QString, V>> readMap(json::Decoder& d, const char* key, const char* expected,
                                        Read read)
{
    const auto object = d.optObject(key);
    if (!object)
        return std::nullopt;
    QMap<QString, V> out;
    for (auto it = object->begin(); it != object->end(); ++it) {
        std::optional<V> v = read(it.value());
        if (!v) {
            d.fail(QStringLiteral("%1.%2").arg(QLatin1String(key), it.key()),
                   QStringLiteral("expected %1").arg(QLatin1String(expected)));
            return std::nullopt;
        }
        out.insert(it.key(), std::move(*v));
    }
    return out;
}

template <class V, class Write>
void writeMap(QJsonObject& json, const char* key, const std::optional<QMap<QString, V>>& map,
              Write write)
{
    if (!map)
        return;
    QJsonObject object;
    for (auto it = map->cbegin(); it != map->cend(); ++it)
        object.insert(it.key(), write(it.value()));
    json.insert(QLatin1String(key), object);
}

template <class V>
const V* answer(const std::optional<QMap<QString, V>>& map, const QString& id)
{
    if (!map)
        return nullptr;
    const auto it = map->constFind(id);
    return it == map->cend() ? nullptr : &it.value();
}
} // namespace

InteractiveResponse InteractiveResponse::withEmptyMaps()
{
    return {QMap<QString, bool>{}, QMap<QString, double>{}, QMap<QString, QString>{},
            QMap<QString, QStringList>{}, QMap<QString, QString>{}};
}

QString InteractiveResponse::formattedText(const QList<InteractiveElement>& elements) const
{
    QStringList lines;
    for (const InteractiveElement& e : elements) {
        const QString head = QStringLiteral("- ") + e.label + QStringLiteral(": ");
        switch (e.type) {
        case InteractiveElementType::Toggle: {
            const bool* on = answer(toggleValues, e.id);
            lines.append(head + (on && *on ? QStringLiteral("Yes") : QStringLiteral("No")));
            break;
        }
        case InteractiveElementType::Slider:
            if (const double* v = answer(sliderValues, e.id)) {
                const QString line =
                    head + wholeOrOneDecimal(*v) + QLatin1Char(' ') + e.unit.value_or(QString());
                lines.append(unicode::trimmed(line));
            }
            break;
        case InteractiveElementType::SingleChoice:
            if (const QString* v = answer(singleChoiceValues, e.id))
                lines.append(head + *v);
            break;
        case InteractiveElementType::MultiChoice:
            if (const QStringList* v = answer(multiChoiceValues, e.id); v && !v->isEmpty())
                lines.append(head + v->join(QStringLiteral(", ")));
            break;
        case InteractiveElementType::Text:
            if (const QString* v = answer(textValues, e.id); v && !v->isEmpty())
                lines.append(head + *v);
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<InteractiveResponse> InteractiveResponse::fromJson(const QJsonObject& json,
                                                                 QString* error)
{
    json::Decoder d(json);
    InteractiveResponse r;
    r.toggleValues = readMap<bool>(d, "toggleValues", "a boolean",
                                   [](const QJsonValue& v) -> std::optional<bool> {
                                       if (!v.isBool())
                                           return std::nullopt;
                                       return v.toBool();
                                   });
    r.sliderValues = readMap<double>(d, "sliderValues", "a number",
                                     [](const QJsonValue& v) -> std::optional<double> {
                                         if (!v.isDouble())
                                             return std::nullopt;
                                         return v.toDouble();
                                     });
    const auto text = [](const QJsonValue& v) -> std::optional<QString> {
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    };
    r.singleChoiceValues = readMap<QString>(d, "singleChoiceValues", "a string", text);
    r.multiChoiceValues =
        readMap<QStringList>(d, "multiChoiceValues", "an array of strings",
                             [](const QJsonValue& v) -> std::optional<QStringList> {
                                 if (!v.isArray())
                                     return std::nullopt;
                                 QStringList out;
                                 for (const QJsonValue& item : v.toArray()) {
                                     if (!item.isString())
                                         return std::nullopt;
                                     out.append(item.toString());
                                 }
                                 return out;
                             });
    r.textValues = readMap<QString>(d, "textValues", "a string", text);
    if (!d.finish(error))
        return std::nullopt;
    return r;
}

QJsonObject InteractiveResponse::toJson() const
{
    QJsonObject json;
    writeMap(json, "toggleValues", toggleValues, [](bool v) { return QJsonValue(v); });
    writeMap(json, "sliderValues", sliderValues, [](double v) { return QJsonValue(v); });
    writeMap(json, "singleChoiceValues", singleChoiceValues,
             [](const QString& v) { return QJsonValue(v); });
    writeMap(json, "multiChoiceValues", multiChoiceValues,
             [](const QStringList& v) { return QJsonValue(QJsonArray::fromStringList(v)); });
    writeMap(json, "textValues", textValues, [](const QString& v) { return QJsonValue(v); });
    return json;
}

} // namespace zered
