#include "model/DocumentReference.h"

#include "model/JsonDecoder.h"

namespace zered {

std::optional<DocumentReference> DocumentReference::fromJson(const QJsonObject& json,
                                                             QString* error)
{
    json::Decoder d(json);
    DocumentReference ref;
    ref.id = d.string("id");
    ref.title = d.string("title");
    ref.snippet = d.optString("snippet");
    ref.chunksUsed = d.optInteger("chunks_used");
    if (!d.finish(error))
        return std::nullopt;
    return ref;
}

QJsonObject DocumentReference::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}};
    if (snippet)
        json.insert(QStringLiteral("snippet"), *snippet);
    if (chunksUsed)
        json.insert(QStringLiteral("chunks_used"), *chunksUsed);
    return json;
}

size_t qHash(const DocumentReference& ref, size_t seed) noexcept
{
    return qHashMulti(seed, ref.id, ref.title, ref.snippet.has_value(),
                      ref.snippet.value_or(QString()), ref.chunksUsed.has_value(),
                      ref.chunksUsed.value_or(0));
}

} // namespace zered
