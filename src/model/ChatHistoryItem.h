#pragma once

#include "model/Dates.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// One conversation's entry in the conversation list. All three keys are required.
struct ChatHistoryItem
{
    QUuid id;
    QString title;
    QDateTime lastUpdated;

    bool operator==(const ChatHistoryItem&) const = default;

    static std::optional<ChatHistoryItem> fromJson(const QJsonObject& json,
                                                   DateCoding dates = DateCoding::IsoSeconds,
                                                   QString* error = nullptr);
    QJsonObject toJson(DateCoding dates = DateCoding::IsoSeconds) const;
};

} // namespace zered
