#include "promptbar/PromptReplyHandler.h"

#include "model/JsonDecoder.h"
#include "model/StreamingParserService.h"

#include <QJsonArray>
#include <QStringDecoder>

namespace zered::PromptReplyHandler {

namespace {

QString stringOrEmpty(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

std::optional<double> number(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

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
    const QJsonValue options = field.value(QLatin1String("options"));
    if (options.isArray()) {
        QStringList list;
        bool allStrings = true;
        for (const QJsonValue& option : options.toArray()) {
            if (!option.isString()) {
                allStrings = false;
                break;
            }
            list.append(option.toString());
        }
        if (allStrings)
            element.options = list;
    }
    element.min = number(field, QStringLiteral("min"));
    element.max = number(field, QStringLiteral("max"));
    const QJsonValue unit = field.value(QLatin1String("unit"));
    if (unit.isString())
        element.unit = unit.toString();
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
    const QString status = stringOrEmpty(reply, QStringLiteral("status")).trimmed().toLower();
    const QJsonValue error = reply.value(QLatin1String("error"));
    // "error": null, false or "" is a reply saying nothing went wrong.
    const bool errorGiven = !error.isUndefined() && !error.isNull() && error != QJsonValue(false)
                            && !(error.isString() && error.toString().trimmed().isEmpty());
    if (status != QLatin1String("error") && status != QLatin1String("failed") && !errorGiven)
        return std::nullopt;
    QString said = error.isString() ? error.toString()
                   : error.isObject() ? stringOrEmpty(error.toObject(), QStringLiteral("message"))
                                      : QString();
    if (said.trimmed().isEmpty())
        said = stringOrEmpty(reply, QStringLiteral("message"));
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
    const QString status = stringOrEmpty(*object, QStringLiteral("status"));
    const QString message = stringOrEmpty(*object, QStringLiteral("message"));
    const QJsonValue renderValue = object->value(QLatin1String("render_type"));
    const QString renderType = renderValue.isString() ? renderValue.toString()
                                                      : QStringLiteral("text");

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
    const QString text = (message.isEmpty() ? raw : message).trimmed();
    if (text.isEmpty())
        return reply;
    reply.kind = PromptReply::Kind::JsonText;
    reply.text = text;
    reply.success = status == QLatin1String("success");
    return reply;
}

} // namespace zered::PromptReplyHandler
