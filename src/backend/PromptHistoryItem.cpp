#include "backend/PromptHistoryItem.h"

#include "backend/PromptPrecision.h"
#include "model/Dates.h"
#include "model/JsonDecoder.h"
#include "model/Uuids.h"

#include <QJsonArray>

namespace zered {

namespace {
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

std::optional<PromptHistoryItem> PromptHistoryItem::fromJson(const QJsonObject& json,
                                                             QString* error)
{
    PromptHistoryItem item;

    const QJsonValue id = json.value(QLatin1String("id"));
    if (id.isUndefined() || id.isNull()) {
        item.id = QUuid::createUuid();
    } else {
        const auto parsed = id.isString() ? Uuids::parse(id.toString()) : std::nullopt;
        if (!parsed) {
            fail(error, QStringLiteral("id: expected a UUID string"));
            return std::nullopt;
        }
        item.id = *parsed;
    }

    const QJsonValue intent = json.value(QLatin1String("originalIntent"));
    const QJsonValue prompt = json.value(QLatin1String("generatedPrompt"));
    if (!intent.isString() || !prompt.isString()) {
        fail(error, QStringLiteral("originalIntent and generatedPrompt: expected strings"));
        return std::nullopt;
    }
    item.originalIntent = intent.toString();
    item.generatedPrompt = prompt.toString();

    const auto timestamp =
        Dates::decode(json.value(QLatin1String("timestamp")), DateCoding::Backend);
    if (!timestamp) {
        fail(error, QStringLiteral("timestamp: expected a date"));
        return std::nullopt;
    }
    item.timestamp = *timestamp;

    const QJsonValue saved = json.value(QLatin1String("isSavedAsTemplate"));
    if (!saved.isUndefined() && !saved.isNull()) {
        if (!saved.isBool()) {
            fail(error, QStringLiteral("isSavedAsTemplate: expected a boolean"));
            return std::nullopt;
        }
        item.isSavedAsTemplate = saved.toBool();
    }

    const QJsonValue title = json.value(QLatin1String("usedTemplateTitle"));
    if (!title.isUndefined() && !title.isNull()) {
        if (!title.isString()) {
            fail(error, QStringLiteral("usedTemplateTitle: expected a string"));
            return std::nullopt;
        }
        item.usedTemplateTitle = title.toString();
    }

    // One unreadable reference drops the list, not the entry.
    const QJsonValue documents = json.value(QLatin1String("documentsUsed"));
    if (documents.isArray()) {
        if (auto refs = zered::json::readRecords<DocumentReference>(documents.toArray()))
            item.documentsUsed = std::move(*refs);
    }

    // "outputPrecision" is only looked at when "inputPrecision" is there.
    const QJsonValue input = json.value(QLatin1String("inputPrecision"));
    std::optional<double> inputScore;
    std::optional<double> outputScore;
    if (!input.isUndefined() && !input.isNull()) {
        if (!input.isDouble()) {
            fail(error, QStringLiteral("inputPrecision: expected a number"));
            return std::nullopt;
        }
        inputScore = input.toDouble();
        const QJsonValue output = json.value(QLatin1String("outputPrecision"));
        if (!output.isUndefined() && !output.isNull()) {
            if (!output.isDouble()) {
                fail(error, QStringLiteral("outputPrecision: expected a number"));
                return std::nullopt;
            }
            outputScore = output.toDouble();
        }
    }
    if (inputScore && outputScore) {
        item.inputPrecision = *inputScore;
        item.outputPrecision = *outputScore;
    } else {
        item.inputPrecision = inputPrecisionScore(item.originalIntent);
        item.outputPrecision = outputPrecisionScore(prompt.toString());
    }
    return item;
}

QJsonObject PromptHistoryItem::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), Uuids::upper(id));
    json.insert(QLatin1String("originalIntent"), originalIntent);
    json.insert(QLatin1String("generatedPrompt"), generatedPrompt.toString());
    json.insert(QLatin1String("timestamp"), Dates::encode(timestamp, DateCoding::Backend));
    json.insert(QLatin1String("isSavedAsTemplate"), isSavedAsTemplate);
    if (usedTemplateTitle)
        json.insert(QLatin1String("usedTemplateTitle"), *usedTemplateTitle);
    json.insert(QLatin1String("inputPrecision"), inputPrecision);
    json.insert(QLatin1String("outputPrecision"), outputPrecision);
    QJsonArray documents;
    for (const DocumentReference& ref : documentsUsed)
        documents.append(ref.toJson());
    json.insert(QLatin1String("documentsUsed"), documents);
    return json;
}

size_t qHash(const PromptHistoryItem& item, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, item.originalIntent);
    seed = combine(seed, item.generatedPrompt);
    seed = combine(seed, item.timestamp);
    seed = combine(seed, item.isSavedAsTemplate);
    seed = combine(seed, item.usedTemplateTitle.has_value());
    if (item.usedTemplateTitle)
        seed = combine(seed, *item.usedTemplateTitle);
    seed = combine(seed, item.documentsUsed.size());
    for (const DocumentReference& ref : item.documentsUsed)
        seed = combine(seed, ref);
    seed = combine(seed, item.inputPrecision);
    seed = combine(seed, item.outputPrecision);
    return seed;
}

} // namespace zered
