#pragma once

#include "model/ChatMessage.h"
#include "model/ThinkingPhase.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// One stored conversation: what a local conversation file holds and what the backend read
// gives back. Identified by `id`.
struct ConversationRecord
{
    QUuid id;
    QString title;
    QDateTime lastUpdated;
    QList<ChatMessage> messages; // oldest first
    std::optional<ThinkingPhase> thinkingPhase;

    bool operator==(const ConversationRecord&) const = default;

    // The file form, read strictly: "id", "title", "lastUpdated" and "messages" are required; a
    // wrong type, an unknown sender or phase, or one bad message fails the whole record. A null
    // "thinkingPhase" counts as none; unknown keys are ignored.
    static std::optional<ConversationRecord> fromJson(const QJsonObject& json,
                                                      QString* error = nullptr);
    // Dates with whole seconds ("2026-05-01T10:00:00Z"), UUIDs in upper case, no "thinkingPhase"
    // key when there is none.
    QJsonObject toJson() const;
};

} // namespace zered
