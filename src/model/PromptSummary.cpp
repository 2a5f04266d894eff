#include "model/PromptSummary.h"

#include "model/JsonDecoder.h"

#include <QJsonArray>

namespace zered {

PromptSummary PromptSummary::fromJson(const QJsonObject& json)
{
    // Whatever does not read stays empty; one bad element empties its whole list.
    const json::Lenient read(json);
    PromptSummary s;
    s.response = read.string("response").value_or(QString());
    s.prompt = read.string("prompt").value_or(QString());
    s.understood = read.stringList("understood").value_or(QStringList());
    s.included = read.stringList("included").value_or(QStringList());
    s.assumptions = read.stringList("assumptions").value_or(QStringList());
    s.documentsUsed =
        read.recordList<DocumentReference>("documents_used").value_or(QList<DocumentReference>());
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
