#pragma once

#include "model/DocumentReference.h"
#include "model/PackedText.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// One generated prompt of the user's history, with the precision scores of its intent and of
// the prompt. Equal when all nine fields are; identified by `id` in lists.
struct PromptHistoryItem
{
    QUuid id;
    QString originalIntent;
    // Kilobytes each, and a history holds a hundred thousand: kept packed.
    PackedText generatedPrompt;
    QDateTime timestamp;
    bool isSavedAsTemplate = false;
    std::optional<QString> usedTemplateTitle;
    QList<DocumentReference> documentsUsed;
    double inputPrecision = 0.0;
    double outputPrecision = 0.0;

    bool operator==(const PromptHistoryItem&) const = default;

    // Lenient where history written by older versions may lack fields: no "id" makes a new one,
    // a missing flag is false, unusable "documentsUsed" is empty, and the scores are computed
    // afresh unless both are stored. The two texts and "timestamp" are required.
    static std::optional<PromptHistoryItem> fromJson(const QJsonObject& json,
                                                     QString* error = nullptr);
    // Camel-case keys; "usedTemplateTitle" only when present, "documentsUsed" always.
    QJsonObject toJson() const;
};

size_t qHash(const PromptHistoryItem& item, size_t seed = 0) noexcept;

} // namespace zered
