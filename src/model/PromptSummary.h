#pragma once

#include "model/DocumentReference.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zered {

// The workflow's summary of a finished prompt. Its decoding is lenient: a partial summary still
// shows, so a missing or malformed key gives an empty value instead of a failure.
struct PromptSummary
{
    QString response;
    QString prompt; // the final prompt: what is copied and pasted
    QStringList understood;
    QStringList included;
    QStringList assumptions;
    QList<DocumentReference> documentsUsed;

    bool operator==(const PromptSummary&) const = default;

    // Never fails for an object: a text key that is missing, null or not a string gives "", a
    // list key that is missing, null, not an array or holds one bad element gives [] (one bad
    // document reference empties "documents_used").
    static PromptSummary fromJson(const QJsonObject& json);
    // Fails only when the value is not an object.
    static std::optional<PromptSummary> fromJson(const QJsonValue& json);
    // Always all six keys.
    QJsonObject toJson() const;
};

size_t qHash(const PromptSummary& summary, size_t seed = 0) noexcept;

} // namespace zered
