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
        JsonText,  // a reply object's message is the final prompt, or the whole body when the
                   // object has neither the workflow's shape nor a message
        PlainText, // not the workflow's reply: the trimmed text (a JSON string's own) is the
                   // final prompt, whole
        Failure,   // the workflow says it did not make a prompt (a failure status, an HTTP
                   // error code, an "error", "success": false): `text` is what it said
        NoPrompt,  // a reply object that carries no prompt: the workflow's shape without a
                   // message, an empty object, a blank summary prompt, or a question form
                   // without usable fields
    };
    Kind kind = Kind::Nothing;
    QList<InteractiveElement> elements;
    QString message;
    PromptSummary summary;
    QString text;
    bool success = false; // JsonText whose status reads "success"; only such a reply is recorded
};

// Reads the workflow's replies. A body that is JSON throughout (an object, a JSON string holding
// one, an array's first object; in a code fence or not) is the workflow's reply object. In any
// other text an object is the reply only when it has the workflow's own shape (see
// workflowShaped): a prompt that quotes or asks for JSON is delivered whole. Pure functions: no
// state, never throws.
namespace PromptReplyHandler {

PromptReply interpret(const QByteArray& body);

// A reply object's "status" of success, question or failure, or a "render_type" the bar shows.
bool workflowShaped(const QJsonObject& object);
// What a reply object says went wrong when it reports a failure (an empty text when it says
// nothing more); none for any other reply.
std::optional<QString> reportedFailure(const QJsonObject& reply);
// What a reply object says went wrong, in its own words ("error", its "message", or the reply's
// "message"), trimmed; empty when it says nothing.
QString failureWords(const QJsonObject& reply);
// The object a body that is JSON throughout holds: the body itself (one code fence around it
// taken off), a JSON string holding one, an array's first object, or a JSON object written as a
// string literal with its quotes unescaped. `textInside` receives the text of a JSON string that
// holds no object.
std::optional<QJsonObject> parseJSONObjectLeniently(const QString& text,
                                                    std::optional<QString>* textInside = nullptr);
// The first object of the workflow's shape that a text holds, wherever it stands.
std::optional<QJsonObject> extractReplyObject(const QString& text);
QList<InteractiveElement> parseInteractiveElements(const QJsonObject& reply);
std::optional<InteractiveElement> interactiveElement(const QJsonObject& field);
std::optional<InteractiveElementType> interactiveElementType(const QString& raw);
std::optional<PromptSummary> decodePromptSummary(const QJsonObject& reply);

} // namespace PromptReplyHandler

} // namespace zered
