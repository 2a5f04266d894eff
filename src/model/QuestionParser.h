#pragma once

#include "model/InteractiveElement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Turns bulleted question text ("- " lines) into form elements: lines tagged "[TOGGLE]",
// "[CHOICE:a, b]" or "[SLIDER:min-max, unit]", yes/no questions recognised by their opening words
// (English, French, Spanish, German, Italian) or an "or not" phrase, and questions that list their
// own options. Pure functions without state.
namespace zered {

// The accepted elements in line order with ids "q0", "q1"..., or nothing (never an empty list).
// Text without both a "[" and a "]" gives nothing.
std::optional<QList<InteractiveElement>> parseBulletQuestions(QStringView text);

// A body that starts with one of the three tags; nothing otherwise.
std::optional<InteractiveElement> parseTaggedQuestion(QStringView body, const QString& id);

// A toggle for a yes/no question, unless the question lists options of its own.
std::optional<InteractiveElement> inferYesNoQuestion(QStringView body, const QString& id);

// At least two options listed by the body (after a ":" or joined by "or" words), or nothing.
std::optional<QStringList> extractInlineOptions(QStringView body);

// The text split at commas and "or"/"ou"/"o"/"oder" words into at least two options, or nothing.
std::optional<QStringList> splitOptionList(QStringView text);

} // namespace zered
