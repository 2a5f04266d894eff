#include "model/PromptSummary.h"

#include <QJsonArray>

namespace zered {

namespace {
QString textOrEmpty(const QJsonObject& json, QLatin1String key)
{
    const QJsonValue v = json.value(key);
    return v.isString() ? v.toString() : QString();
}

// All or nothing: one element that is not a string empties the list.
QStringList textsOrEmpty(const QJsonObject& json, QLatin1String key)
{
    const QJsonValue v = json.value(key);
    if (!v.isArray())
        return {};
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return {};
        out.append(item.toString());
    }
    return out;
}

QList<DocumentReference> referencesOrEmpty(const QJsonObject& json, QLatin1String key)
{
    const QJsonValue v = json.value(key);
    if (!v.isArray())
        return {};
    QList<DocumentReference> out;
    for (const QJsonValue& item : v.toArray()) {
        const auto ref =
            item.isObject() ? DocumentReference::fromJson(item.toObject()) : std::nullopt;
        if (!ref)
            return {};
        out.append(*ref);
    }
    return out;
}
} // namespace

PromptSummary PromptSummary::fromJson(const QJsonObject& json)
{
    PromptSummary s;
    s.response = textOrEmpty(json, QLatin1String("response"));
    s.prompt = textOrEmpty(json, QLatin1String("prompt"));
    s.understood = textsOrEmpty(json, QLatin1String("understood"));
    s.included = textsOrEmpty(json, QLatin1String("included"));
    s.assumptions = textsOrEmpty(json, QLatin1String("assumptions"));
    s.documentsUsed = referencesOrEmpty(json, QLatin1String("documents_used"));
    return s;
}

std::optional<PromptSummary> PromptSummary::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    return fromJson(json.toObject());
}

QJsonObject PromptSummary::toJson() const
{
    QJsonArray documents;
    for (const DocumentReference& ref : documentsUsed)
        documents.append(ref.toJson());
    return QJsonObject{
        {QStringLiteral("response"), response},
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("understood"), QJsonArray::fromStringList(understood)},
        {QStringLiteral("included"), QJsonArray::fromStringList(included)},
        {QStringLiteral("assumptions"), QJsonArray::fromStringList(assumptions)},
        {QStringLiteral("documents_used"), documents},
    };
}

size_t qHash(const PromptSummary& s, size_t seed) noexcept
{
    return qHashMulti(seed, s.response, s.prompt, s.understood, s.included, s.assumptions,
                      s.documentsUsed);
}

} // namespace zered
