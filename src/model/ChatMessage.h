#pragma once

#include "model/Dates.h"
#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/MessageSender.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// One chat message. Keys are the field names. Dates follow the coding of the place the message
// is stored in: conversation files use ISO 8601 with whole seconds.
struct ChatMessage
{
    QUuid id;
    QString text;
    MessageSender sender;
    QDateTime timestamp;
    std::optional<QList<QUuid>> mentionedDocumentIds;
    std::optional<QList<InteractiveElement>> interactiveElements;
    std::optional<InteractiveResponse> interactiveResponses;
    std::optional<bool> isInteractionSubmitted; // absent and false are different values
    std::optional<QString> renderType;
    std::optional<QString> renderData;

    bool operator==(const ChatMessage&) const = default;

    // "id", "text", "sender" and "timestamp" are required; the six optionals may be missing or
    // null. A wrong type or an unknown sender fails the whole message.
    static std::optional<ChatMessage> fromJson(const QJsonObject& json,
                                               DateCoding dates = DateCoding::IsoSeconds,
                                               QString* error = nullptr);
    // UUIDs in upper case; absent optionals write no key.
    QJsonObject toJson(DateCoding dates = DateCoding::IsoSeconds) const;
};

} // namespace zered
