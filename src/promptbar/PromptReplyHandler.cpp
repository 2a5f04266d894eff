#include "promptbar/PromptReplyHandler.h"

#include "model/JsonDecoder.h"
#include "model/StreamingParserService.h"

#include <QJsonArray>
#include <QStringDecoder>

namespace zered::PromptReplyHandler {

std::optional<QJsonObject> parseJSONObjectLeniently(const QString& text)
{
    if (auto object = json::parseObject(text.toUtf8()))
        return object;

    // A JSON object written as a string literal: strip the quotes around it and undo the escapes
    // that matter for an object.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char('"'))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char('"'))
        --end;
    QString unwrapped = text.mid(begin, end - begin);
    unwrapped.replace(QLatin1String("\\n"), QLatin1String("\n"));
    unwrapped.replace(QLatin1String("\\\""), QLatin1String("\""));
    unwrapped.replace(QLatin1String("\\/"), QLatin1String("/"));
    if (auto object = json::parseObject(unwrapped.toUtf8()))
        return object;

    return extractFirstJSONObject(text);
}

std::optional<QJsonObject> extractFirstJSONObject(const QString& text)
{
    if (auto extraction = StreamingParserService::extractFirstJSONObject(text))
        return std::move(extraction->object);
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

namespace {

// An HTTP-like error code given inside a 200 answer ("code": 500, "status": 404).
bool errorCode(const QJsonValue& value)
{
    return value.isDouble() && value.toDouble() >= 400;
}

} // namespace

std::optional<QString> reportedFailure(const QJsonObject& reply)
{
    const json::Lenient read(reply);
    const QString status = read.string("status").value_or(QString()).trimmed().toLower();
    const QJsonValue error = reply.value(QLatin1String("error"));
    // "error": null, false or "" is a reply saying nothing went wrong, and so is any "error"
    // beside a "success" status.
    const bool errorGiven = !error.isUndefined() && !error.isNull() && error != QJsonValue(false) &&
                            !(error.isString() && error.toString().trimmed().isEmpty()) &&
                            status != QLatin1String("success");
    const bool failedStatus = status == QLatin1String("error") ||
                              status == QLatin1String("failed") ||
                              status == QLatin1String("failure");
    const bool unsuccessful = reply.value(QLatin1String("success")) == QJsonValue(false);
    const bool coded = errorCode(reply.value(QLatin1String("code"))) ||
                       errorCode(reply.value(QLatin1String("status"))) ||
                       errorCode(reply.value(QLatin1String("statusCode")));
    if (!failedStatus && !errorGiven && !unsuccessful && !coded)
        return std::nullopt;
    const auto explained =
        error.isObject() ? json::Lenient(error.toObject()).string("message") : std::nullopt;
    QString said = error.isString() ? error.toString() : explained.value_or(QString());
    if (said.trimmed().isEmpty())
        said = read.string("message").value_or(QString());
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

    const std::optional<QJsonObject> object = parseJSONObjectLeniently(raw);
    if (!object) {
        if (raw.isEmpty())
            return reply;
        reply.kind = PromptReply::Kind::PlainText;
        reply.text = raw;
        return reply;
    }

    // A failure put in words is no prompt: nothing of it may be pasted.
    if (auto failure = reportedFailure(*object)) {
        reply.kind = PromptReply::Kind::Failure;
        reply.text = std::move(*failure);
        return reply;
    }
    const json::Lenient read(*object);
    const QString status = read.string("status").value_or(QString());
    const QString message = read.string("message").value_or(QString());
    const QString renderType = read.string("render_type").value_or(QStringLiteral("text"));

    if (status == QLatin1String("question") || renderType == QLatin1String("interactive_form")) {
        reply.elements = parseInteractiveElements(*object);
        if (!reply.elements.isEmpty()) {
            reply.kind = PromptReply::Kind::Questions;
            reply.message = message;
        }
        return reply;
    }
    if (renderType == QLatin1String("prompt_summary")) {
        if (auto summary = decodePromptSummary(*object)) {
            reply.kind = PromptReply::Kind::Summary;
            reply.summary = std::move(*summary);
            return reply;
        }
    }
    // A status reply carries its prompt in its message; without one, its own JSON is no prompt.
    // An object that says nothing of a status may itself be the prompt.
    if (message.trimmed().isEmpty() &&
        (object->contains(QLatin1String("status")) || object->contains(QLatin1String("success")))) {
        reply.kind = PromptReply::Kind::NoPrompt;
        return reply;
    }
    const QString text = (message.isEmpty() ? raw : message).trimmed();
    if (text.isEmpty())
        return reply;
    reply.kind = PromptReply::Kind::JsonText;
    reply.text = text;
    reply.success = status == QLatin1String("success");
    return reply;
}

} // namespace zered::PromptReplyHandler
