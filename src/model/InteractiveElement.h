#pragma once

#include "model/InteractiveElementType.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace zered {

// One field of a question form. Answers are keyed by `id`. A slider's bounds and step are kept
// as received (the minimum may exceed the maximum, the step may be zero or absent): views clamp.
struct InteractiveElement
{
    QString id;
    InteractiveElementType type;
    QString label;
    std::optional<QStringList> options;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> step;
    std::optional<QString> unit;

    bool operator==(const InteractiveElement&) const = default;

    // "id", "type" and "label" are required; the rest may be missing or null. Any present value
    // of the wrong type, or an unknown "type", fails the whole element.
    static std::optional<InteractiveElement> fromJson(const QJsonObject& json,
                                                      QString* error = nullptr);
    // Absent optionals write no key.
    QJsonObject toJson() const;
};

// A form shows at most this many questions: each is a row of widgets, and a reply holding
// thousands would stall the window for seconds. The others stay in the form as it was received
// and stored; a line tells how many are not shown.
inline constexpr qsizetype kShownQuestions = 50;

inline QString notShownQuestionsLine(qsizetype notShown)
{
    return notShown == 1 ? QStringLiteral("1 more question is not shown.")
                         : QStringLiteral("%1 more questions are not shown.")
                               .arg(QLocale().toString(notShown));
}

} // namespace zered
