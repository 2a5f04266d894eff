#pragma once

#include "model/InteractiveElement.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace zered {

// The answers to one form, one map per kind of answer, keyed by element id. An absent map and an
// empty one read the same to formattedText() but are different values for equality.
struct InteractiveResponse
{
    std::optional<QMap<QString, bool>> toggleValues;
    std::optional<QMap<QString, double>> sliderValues;
    std::optional<QMap<QString, QString>> singleChoiceValues;
    std::optional<QMap<QString, QStringList>> multiChoiceValues;
    std::optional<QMap<QString, QString>> textValues;

    bool operator==(const InteractiveResponse&) const = default;

    // All five maps present and empty: what a form starts from when nothing is answered yet.
    static InteractiveResponse withEmptyMaps();

    // The answers as the text of the user's next message: one "- label: value" line per
    // element that contributes, in element order, joined by "\n". Never fails.
    QString formattedText(const QList<InteractiveElement>& elements) const;

    // Each key may be missing or null (absent map); a value of the wrong type fails.
    static std::optional<InteractiveResponse> fromJson(const QJsonObject& json,
                                                       QString* error = nullptr);
    // Present maps only; an empty map is written as {}.
    QJsonObject toJson() const;
};

} // namespace zered
