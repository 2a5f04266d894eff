#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace zered {

// A Vault document that the workflow drew on. `id` is UUID text as the workflow gave it; views
// that open the document parse it and do nothing when it does not parse.
struct DocumentReference
{
    QString id;
    QString title;
    std::optional<QString> snippet;
    std::optional<qint64> chunksUsed;

    bool operator==(const DocumentReference&) const = default;

    // Strict: "id" and "title" required strings; "snippet" and "chunks_used" may be missing or
    // null, a present value of the wrong type fails.
    static std::optional<DocumentReference> fromJson(const QJsonObject& json,
                                                     QString* error = nullptr);
    // "snippet" and "chunks_used" only when present.
    QJsonObject toJson() const;
};

size_t qHash(const DocumentReference& ref, size_t seed = 0) noexcept;

} // namespace zered
