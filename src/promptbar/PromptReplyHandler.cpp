#include "promptbar/PromptReplyHandler.h"

#include "model/JsonDecoder.h"
#include "model/StreamingParserService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <algorithm>
#include <iterator>

namespace zered::PromptReplyHandler {

namespace {

// A key the workflow's replies are read by.
bool carriesReplyKey(const QJsonObject& object)
{
    static const char* const keys[] = {"status",  "message", "render_type",
                                       "success", "error",   "code"};
    return std::any_of(std::begin(keys), std::end(keys),
                       [&](const char* key) { return object.contains(QLatin1String(key)); });
}

// The first object cut out of a text, when the text is essentially that object: a reply that a
// code fence or a short lead-in wraps. A prompt that quotes a JSON example is a text, read whole.
std::optional<QJsonObject> replyObjectIn(const QString& text)
{
    StreamingParserService::Scan scan;
    std::optional<StreamingParserService::Found> found =
        StreamingParserService::resumeScan(text, scan);
    if (!found || !carriesReplyKey(found->object))
        return std::nullopt;
    const qsizetype span = found->close - found->open + 1;
    const qsizetype around = QStringView(text).trimmed().size() - span;
    if (around >= span)
        return std::nullopt;
    return std::move(found->object);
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

    // An array is JSON through and through: its first object is the reply, whatever it holds.
    if (QJsonDocument::fromJson(text.toUtf8()).isArray())
        return extractFirstJSONObject(text);
    return replyObjectIn(text);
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

// An HTTP-like error code given inside a 200 answer ("code": 500, "status": "404").
bool errorCode(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble() >= 400;
    if (!value.isString())
        return false;
    bool number = false;
    const double code = value.toString().trimmed().toDouble(&number);
    return number && code >= 400;
}

// The reply's status as compared: trimmed, in lower case; none when it gives none. A status
// that is no text (a number, a flag) reads as an empty one: given, and not "success".
std::optional<QString> normalizedStatus(const QJsonObject& reply)
{
    const QJsonValue status = reply.value(QLatin1String("status"));
    if (status.isUndefined() || status.isNull())
        return std::nullopt;
    return status.isString() ? status.toString().trimmed().toLower() : QString();
}

// A JSON body that is one string, written as JSON: its text, unescaped.
std::optional<QString> stringLiteral(const QString& raw)
{
    if (raw.size() < 2 || !raw.startsWith(QLatin1Char('"')) || !raw.endsWith(QLatin1Char('"')))
        return std::nullopt;
    const QJsonDocument wrapped =
        QJsonDocument::fromJson(QByteArray("[") + raw.toUtf8() + QByteArray("]"));
    const QJsonArray array = wrapped.array();
    if (array.size() != 1 || !array.first().isString())
        return std::nullopt;
    return array.first().toString();
}

} // namespace

std::optional<QString> reportedFailure(const QJsonObject& reply)
{
    const std::optional<QString> status = normalizedStatus(reply);
    const bool successStatus = status == QLatin1String("success");
    const QJsonValue error = reply.value(QLatin1String("error"));
    // "error": null, false or "" is a reply saying nothing went wrong, and so is any "error"
    // beside a "success" status.
    const bool errorGiven = !error.isUndefined() && !error.isNull() && error != QJsonValue(false) &&
                            !(error.isString() && error.toString().trimmed().isEmpty()) &&
                            !successStatus;
    // Only "success" says a prompt was made, and "question" asks for more; any other status
    // reports that it was not.
    const bool otherStatus = status && !successStatus && status != QLatin1String("question");
    const bool unsuccessful = reply.value(QLatin1String("success")) == QJsonValue(false);
    const bool coded = errorCode(reply.value(QLatin1String("code"))) ||
                       errorCode(reply.value(QLatin1String("status"))) ||
                       errorCode(reply.value(QLatin1String("statusCode")));
    if (!otherStatus && !errorGiven && !unsuccessful && !coded)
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
    QString raw = decoded.trimmed();

    std::optional<QJsonObject> object = parseJSONObjectLeniently(raw);
    if (!object) {
        // A body written as one JSON string reads as the text it holds, quotes and escapes
        // undone: a prompt, or an object the lenient reading could not unwrap.
        if (auto literal = stringLiteral(raw)) {
            raw = literal->trimmed();
            object = parseJSONObjectLeniently(raw);
        }
    }
    if (!object) {
        if (raw.isEmpty())
            return reply;
        reply.kind = PromptReply::Kind::PlainText;
        reply.text = raw;
        return reply;
    }

    // An object is a prompt only when it says it succeeded (or says nothing of it) and carries
    // one; anything else must never reach the clipboard.
    if (auto failure = reportedFailure(*object)) {
        reply.kind = PromptReply::Kind::Failure;
        reply.text = std::move(*failure);
        return reply;
    }
    const json::Lenient read(*object);
    const std::optional<QString> status = normalizedStatus(*object);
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
    // Past the failures and the questions, a status can only be "success" or none.
    reply.text = message.trimmed();
    if (reply.text.isEmpty()) {
        reply.kind = PromptReply::Kind::NoPrompt;
        return reply;
    }
    reply.kind = PromptReply::Kind::JsonText;
    reply.success = status == QLatin1String("success");
    return reply;
}

} // namespace zered::PromptReplyHandler
