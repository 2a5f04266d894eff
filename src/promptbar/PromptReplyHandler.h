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
        Nothing,   // unreadable body, empty text, or a question form without usable fields
        Questions, // show `elements` with `message`
        Summary,   // show `summary`; its prompt is the final prompt
        JsonText,  // a JSON reply whose message (or the raw text) is the final prompt
        PlainText, // not JSON: the trimmed body is the final prompt
        Failure,   // the workflow says it failed (a failure status, "success": false, an error
                   // code of 400 or more, or an "error" without a "success" status): `text` is
                   // what it said, nothing is a prompt
        NoPrompt,  // a status reply whose message is empty: nothing is a prompt
    };
    Kind kind = Kind::Nothing;
    QList<InteractiveElement> elements;
    QString message;
    PromptSummary summary;
    QString text;
    bool success = false; // JsonText whose "status" is exactly "success"
};

// Reads the workflow's replies leniently: clean JSON, JSON written as a string literal, JSON
// embedded in prose, or bare text. Pure functions: no state, never throws.
namespace PromptReplyHandler {

PromptReply interpret(const QByteArray& body);

// What a reply object says went wrong, when it reports a failure (an empty text when it says
// nothing more); none for any other reply.
std::optional<QString> reportedFailure(const QJsonObject& reply);
std::optional<QJsonObject> parseJSONObjectLeniently(const QString& text);
std::optional<QJsonObject> extractFirstJSONObject(const QString& text);
QList<InteractiveElement> parseInteractiveElements(const QJsonObject& reply);
std::optional<InteractiveElement> interactiveElement(const QJsonObject& field);
std::optional<InteractiveElementType> interactiveElementType(const QString& raw);
std::optional<PromptSummary> decodePromptSummary(const QJsonObject& reply);

} // namespace PromptReplyHandler

} // namespace zered
