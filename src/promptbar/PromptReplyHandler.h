#pragma once

#include "model/InteractiveElement.h"
#include "model/PromptSummary.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace zered {

// What one reply body of the prompt workflow asks of the bar.
struct PromptReply
{
    enum class Kind {
        Nothing,   // unreadable body or empty text
        Questions, // show `elements` with `message`
        Summary,   // show `summary`; its prompt (never blank) is the final prompt
        JsonText,  // a JSON object's message is the final prompt
        PlainText, // not a JSON object: the trimmed text (a JSON string's own) is the final prompt
        Failure,   // the workflow says it did not make a prompt (a status other than "success"
                   // or "question", "success": false, an error code of 400 or more, or an
                   // "error" without a "success" status): `text` is what it said
        NoPrompt,  // a JSON object that carries no prompt: no message, a blank summary prompt,
                   // or a question form without usable fields
    };
    Kind kind = Kind::Nothing;
    QList<InteractiveElement> elements;
    QString message;
    PromptSummary summary;
    QString text;
    bool success = false; // JsonText whose status reads "success"; without one it has none
};

// Reads the workflow's replies leniently: clean JSON, JSON written as a string literal, a reply
// object in a code fence or after a short lead-in, or bare text. Pure functions: no state, never
// throws.
namespace PromptReplyHandler {

PromptReply interpret(const QByteArray& body);

// What a reply object says went wrong, when it reports a failure or a status that is neither
// "success" nor "question" (an empty text when it says nothing more); none for any other reply.
std::optional<QString> reportedFailure(const QJsonObject& reply);
// What a reply object says went wrong, in its own words ("error", its "message", or the reply's
// "message"), trimmed; empty when it says nothing.
QString failureWords(const QJsonObject& reply);
// The object a reply body holds: the body itself, a JSON string literal of one, the first object
// of an array, or an object with a reply's keys that a code fence or a short lead-in wraps (the
// text around it shorter than it). Nothing for a text that merely quotes JSON.
std::optional<QJsonObject> parseJSONObjectLeniently(const QString& text);
std::optional<QJsonObject> extractFirstJSONObject(const QString& text);
QList<InteractiveElement> parseInteractiveElements(const QJsonObject& reply);
std::optional<InteractiveElement> interactiveElement(const QJsonObject& field);
std::optional<InteractiveElementType> interactiveElementType(const QString& raw);
std::optional<PromptSummary> decodePromptSummary(const QJsonObject& reply);

} // namespace PromptReplyHandler

} // namespace zered
