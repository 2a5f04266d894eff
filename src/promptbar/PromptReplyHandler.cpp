#include "promptbar/PromptReplyHandler.h"

#include "model/JsonDecoder.h"
#include "model/StreamingParserService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <cmath>

namespace zered::PromptReplyHandler {

namespace {

// The text inside one code fence that wraps the whole text ("```json\n…\n```"), trimmed; the
// text itself when no fence wraps it.
QStringView withoutFence(QStringView text)
{
    const QLatin1String fence("```");
    if (text.size() < 2 * fence.size() || !text.startsWith(fence) || !text.endsWith(fence))
        return text;
    // The opening fence's line may name the language; the content starts on the next line.
    const qsizetype lineEnd = text.indexOf(u'\n');
    if (lineEnd < 0 || lineEnd > text.size() - fence.size())
        return text;
    return text.sliced(lineEnd + 1, text.size() - fence.size() - lineEnd - 1).trimmed();
}

// The one JSON value a text is, whatever its type; none when the text is not one JSON value.
std::optional<QJsonValue> jsonValue(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Wrapped in an array, a text of one value of any type parses; two values or trailing text
    // do not.
    QByteArray wrapped = text.toUtf8();
    wrapped.prepend('[').append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// Whether a value is an HTTP error code (400 to 599), as a number or as text.
bool httpErrorCode(const QJsonValue& value)
{
    double code = 0;
    if (value.isDouble()) {
        code = value.toDouble();
    } else if (value.isString()) {
        bool number = false;
        code = value.toString().trimmed().toDouble(&number);
        if (!number)
            return false;
    } else {
        return false;
    }
    return code >= 400 && code < 600 && code == std::trunc(code);
}

// The reply's status as compared: trimmed, in lower case; an empty text when it gives none or
// one that is no text (a number, a flag).
QString normalizedStatus(const QJsonObject& reply)
{
    const QJsonValue status = reply.value(QLatin1String("status"));
    return status.isString() ? status.toString().trimmed().toLower() : QString();
}

bool failureStatus(const QString& status)
{
    return status == QLatin1String("error") || status == QLatin1String("failure") ||
           status == QLatin1String("failed") || status == QLatin1String("fail");
}

} // namespace

bool workflowShaped(const QJsonObject& object)
{
    const QString status = normalizedStatus(object);
    if (status == QLatin1String("success") || status == QLatin1String("question") ||
        failureStatus(status))
        return true;
    const QJsonValue renderType = object.value(QLatin1String("render_type"));
    return renderType == QJsonValue(QLatin1String("interactive_form")) ||
           renderType == QJsonValue(QLatin1String("prompt_summary")) ||
           renderType == QJsonValue(QLatin1String("text"));
}

std::optional<QJsonObject> parseJSONObjectLeniently(const QString& text,
                                                    std::optional<QString>* textInside)
{
    const QStringView body = withoutFence(QStringView(text).trimmed());
    if (const std::optional<QJsonValue> value = jsonValue(body)) {
        if (value->isObject())
            return value->toObject();
        if (value->isArray()) {
            const QJsonArray array = value->toArray();
            for (const QJsonValue& element : array)
                if (element.isObject())
                    return element.toObject();
            return std::nullopt;
        }
        if (value->isString()) {
            // A reply written as one JSON string: the object its text is, or that text.
            const QString inside = value->toString();
            if (auto object = parseJSONObjectLeniently(inside))
                return object;
            if (textInside)
                *textInside = inside.trimmed();
        }
        return std::nullopt;
    }

    // A JSON object written as a string literal whose inner quotes were left as they are: strip
    // the quotes around it and undo the escapes that matter for an object.
    qsizetype begin = 0;
    qsizetype end = body.size();
    while (begin < end && body[begin] == QLatin1Char('"'))
        ++begin;
    while (end > begin && body[end - 1] == QLatin1Char('"'))
        --end;
    QString unwrapped = body.sliced(begin, end - begin).toString();
    unwrapped.replace(QLatin1String("\\n"), QLatin1String("\n"));
    unwrapped.replace(QLatin1String("\\\""), QLatin1String("\""));
    unwrapped.replace(QLatin1String("\\/"), QLatin1String("/"));
    return json::parseObject(unwrapped.toUtf8());
}

std::optional<QJsonObject> extractReplyObject(const QString& text)
{
    StreamingParserService::Scan scan;
    while (std::optional<StreamingParserService::Found> found =
               StreamingParserService::resumeScan(text, scan)) {
        if (workflowShaped(found->object))
            return std::move(found->object);
        // An object of another shape is part of the text; the search goes on after it.
        scan = StreamingParserService::Scan{found->close + 1};
    }
    return std::nullopt;
}

std::optional<InteractiveElementType> interactiveElementType(const QString& raw)
{
    return InteractiveElementType::fromRaw(raw);
}

std::optional<InteractiveElement> interactiveElement(const QJsonObject& field)
{
    const QJsonValue id = field.value(QLatin1String("id"));
    const QJsonValue type = field.value(QLatin1String("type"));
    const QJsonValue label = field.value(QLatin1String("label"));
    if (!id.isString() || !type.isString() || !label.isString())
        return std::nullopt;
    const auto kind = interactiveElementType(type.toString());
    if (!kind)
        return std::nullopt;

    InteractiveElement element{id.toString(), *kind, label.toString(), {}, {}, {}, {}, {}};
    const json::Lenient read(field);
    element.options = read.stringList("options");
    element.min = read.number("min");
    element.max = read.number("max");
    element.unit = read.string("unit");
    if (element.min && element.max) {
        // A reversed range gives a negative span, hence the finest step; views clamp.
        const double span = *element.max - *element.min;
        element.step = span > 1000 ? 100.0 : span > 100 ? 10.0 : 1.0;
    }
    return element;
}

QList<InteractiveElement> parseInteractiveElements(const QJsonObject& reply)
{
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!data.isObject())
        return {};
    const QJsonValue fields = data.toObject().value(QLatin1String("fields"));
    if (!fields.isArray())
        return {};
    const QJsonArray array = fields.toArray();
    for (const QJsonValue& field : array) {
        if (!field.isObject())
            return {};
    }
    // A field that is not an object drops them all; an object that is no field is left out.
    return json::readEachRecord<InteractiveElement>(
        array, [](const QJsonObject& field, QString*) { return interactiveElement(field); },
        [](qsizetype, const QString&) {});
}

std::optional<PromptSummary> decodePromptSummary(const QJsonObject& reply)
{
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (data.isObject())
        return PromptSummary::fromJson(data.toObject());
    if (data.isString()) {
        if (auto object = json::parseObject(data.toString().toUtf8()))
            return PromptSummary::fromJson(*object);
    }
    return std::nullopt;
}

std::optional<QString> reportedFailure(const QJsonObject& reply)
{
    const QJsonValue error = reply.value(QLatin1String("error"));
    // "error": null, false or "" says that nothing went wrong.
    const bool errorGiven = !error.isUndefined() && !error.isNull() && error != QJsonValue(false) &&
                            !(error.isString() && error.toString().trimmed().isEmpty());
    const bool failed = failureStatus(normalizedStatus(reply)) || errorGiven ||
                        reply.value(QLatin1String("success")) == QJsonValue(false) ||
                        httpErrorCode(reply.value(QLatin1String("status"))) ||
                        httpErrorCode(reply.value(QLatin1String("code"))) ||
                        httpErrorCode(reply.value(QLatin1String("statusCode")));
    if (!failed)
        return std::nullopt;
    return failureWords(reply);
}

QString failureWords(const QJsonObject& reply)
{
    const QJsonValue error = reply.value(QLatin1String("error"));
    const auto explained =
        error.isObject() ? json::Lenient(error.toObject()).string("message") : std::nullopt;
    QString said = error.isString() ? error.toString() : explained.value_or(QString());
    if (said.trimmed().isEmpty())
        said = json::Lenient(reply).string("message").value_or(QString());
    return said.trimmed();
}

PromptReply interpret(const QByteArray& body)
{
    PromptReply reply;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(body);
    if (decoder.hasError())
        return reply;
    const QString raw = decoded.trimmed();

    // The text a JSON string holds stands for the body, quotes and escapes undone.
    std::optional<QString> inside;
    std::optional<QJsonObject> object = parseJSONObjectLeniently(raw, &inside);
    const QString text = inside.value_or(raw);
    if (!object)
        object = extractReplyObject(text);
    if (!object) {
        if (text.isEmpty())
            return reply;
        reply.kind = PromptReply::Kind::PlainText;
        reply.text = text;
        return reply;
    }

    // An object that reports a failure is never a prompt, whatever else it carries.
    if (auto failure = reportedFailure(*object)) {
        reply.kind = PromptReply::Kind::Failure;
        reply.text = std::move(*failure);
        return reply;
    }
    const json::Lenient read(*object);
    const QString status = normalizedStatus(*object);
    const QString message = read.string("message").value_or(QString());
    const QString renderType = read.string("render_type").value_or(QStringLiteral("text"));

    if (status == QLatin1String("question") || renderType == QLatin1String("interactive_form")) {
        reply.elements = parseInteractiveElements(*object);
        if (reply.elements.isEmpty()) {
            reply.kind = PromptReply::Kind::NoPrompt;
        } else {
            reply.kind = PromptReply::Kind::Questions;
            reply.message = message;
        }
        return reply;
    }
    if (renderType == QLatin1String("prompt_summary")) {
        if (auto summary = decodePromptSummary(*object)) {
            if (summary->prompt.trimmed().isEmpty()) {
                reply.kind = PromptReply::Kind::NoPrompt;
            } else {
                reply.kind = PromptReply::Kind::Summary;
                reply.summary = std::move(*summary);
            }
            return reply;
        }
    }
    reply.text = message.trimmed();
    if (reply.text.isEmpty()) {
        // The workflow's own reply without a message made no prompt; JSON of any other shape
        // is the prompt itself, as the workflow wrote it.
        if (workflowShaped(*object) || object->isEmpty()) {
            reply.kind = PromptReply::Kind::NoPrompt;
            return reply;
        }
        reply.text = raw;
    }
    reply.kind = PromptReply::Kind::JsonText;
    reply.success = status == QLatin1String("success");
    return reply;
}

} // namespace zered::PromptReplyHandler
