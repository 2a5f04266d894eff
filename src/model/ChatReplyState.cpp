#include "model/ChatReplyState.h"

#include "model/JsonDecoder.h"
#include "model/NumberText.h"
#include "model/Uuids.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace zered {

namespace {

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QString> textOf(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlankOrTab(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlankOrTab(text.back()))
        text.chop(1);
    return text;
}

// The valid UUIDs of a list of texts, in order; nothing when the value is no list of texts.
QList<QUuid> uuidsIn(const QJsonValue& value)
{
    QList<QUuid> ids;
    if (!value.isArray())
        return ids;
    const QJsonArray list = value.toArray();
    for (const QJsonValue& item : list) {
        if (!item.isString())
            return {};
    }
    for (const QJsonValue& item : list) {
        if (const std::optional<QUuid> id = Uuids::parse(item.toString()))
            ids.append(*id);
    }
    return ids;
}

std::optional<double> clarityOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble() / 100;
}

} // namespace

ChatReplyState::Effects& ChatReplyState::Effects::operator+=(const Effects& later)
{
    clearsPhase = clearsPhase || later.clearsPhase;
    if (later.clarityScore)
        clarityScore = later.clarityScore;
    return *this;
}

ChatReplyState::Effects ChatReplyState::addLine(QStringView line)
{
    Effects effects;
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return effects;
    pending_.append(trimmed);
    while (const std::optional<QJsonObject> object = pending_.takeObject())
        effects += handleStreamLine(*object);
    return effects;
}

void ChatReplyState::applyRender(const QJsonObject& object)
{
    const std::optional<QString> type = textOf(object.value(QLatin1String("render_type")));
    if (!type || *type == QLatin1String("null") || *type == QLatin1String("nil") ||
        *type == QLatin1String("text"))
        return;
    renderType_ = type;
    const QJsonValue data = object.value(QLatin1String("data"));
    if (data.isObject())
        renderData_ = compact(data.toObject());
}

void ChatReplyState::applyUsedDocuments(const QJsonValue& value)
{
    QList<QUuid> ids = uuidsIn(value);
    if (!ids.isEmpty())
        usedDocuments_ = std::move(ids);
}

ChatReplyState::Effects ChatReplyState::handleStreamLine(const QJsonObject& object)
{
    Effects effects;
    if (const std::optional<QString> status = textOf(object.value(QLatin1String("status")))) {
        if (*status == QLatin1String("success") || *status == QLatin1String("question") ||
            *status == QLatin1String("done"))
            effects.clearsPhase = true;
    }
    applyRender(object);
    if (const std::optional<double> clarity =
            clarityOf(object.value(QLatin1String("clarity_score"))))
        effects.clarityScore = clarity;

    std::optional<QString> text = textOf(object.value(QLatin1String("message")));
    if (!text)
        text = textOf(object.value(QLatin1String("output")));
    if (text) {
        // A message that is itself a JSON object carries the reply one level down.
        if (trimmedBlanks(*text).startsWith(u'{')) {
            if (const std::optional<QJsonObject> inner = json::parseObject(text->toUtf8())) {
                const QJsonObject& o = *inner;
                if (std::optional<QString> innerText = textOf(o.value(QLatin1String("message"))))
                    text = std::move(innerText);
                else if (std::optional<QString> output = textOf(o.value(QLatin1String("output"))))
                    text = std::move(output);
                applyUsedDocuments(o.value(QLatin1String("used_documents")));
                if (const std::optional<double> clarity =
                        clarityOf(o.value(QLatin1String("clarity_score"))))
                    effects.clarityScore = clarity;
                applyRender(o);
            }
        }
        replyText_ = text;
        effects.clearsPhase = true;
        if (const std::optional<double> clarity = clarityFromTag(*text))
            effects.clarityScore = clarity;
    }
    applyUsedDocuments(object.value(QLatin1String("used_documents")));
    return effects;
}

void ChatReplyState::finish()
{
    const QStringView rest = pending_.text().trimmed();
    if (rest.isEmpty())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(rest.toUtf8());
    if (!doc.isArray() || doc.array().isEmpty())
        return;
    const QJsonArray list = doc.array();
    for (const QJsonValue& item : list) {
        if (!item.isObject())
            return;
    }
    const QJsonObject finalObject = list.first().toObject();
    const QJsonValue output = finalObject.value(QLatin1String("output"));
    const QJsonObject payload = output.isObject() ? output.toObject() : finalObject;

    if (!renderType_) {
        const std::optional<QString> type = textOf(payload.value(QLatin1String("render_type")));
        if (type && *type != QLatin1String("null") && *type != QLatin1String("nil"))
            renderType_ = type;
    }
    if (!renderData_) {
        const QJsonValue data = payload.value(QLatin1String("data"));
        if (data.isObject())
            renderData_ = compact(data.toObject());
    }
    if (!replyText_) {
        const auto in = [](const QJsonObject& o, const char* key) {
            return o.value(QLatin1String(key)).toObject();
        };
        for (const QJsonValue& candidate :
             {finalObject.value(QLatin1String("message")),
              in(finalObject, "reasoning").value(QLatin1String("strategy")),
              payload.value(QLatin1String("message")),
              in(payload, "data").value(QLatin1String("message")),
              in(payload, "reasoning").value(QLatin1String("strategy")),
              finalObject.value(QLatin1String("output"))}) {
            if (candidate.isString()) {
                replyText_ = candidate.toString();
                break;
            }
        }
    }
    if (usedDocuments_.isEmpty())
        usedDocuments_ = uuidsIn(finalObject.value(QLatin1String("used_documents")));
}

std::optional<double> ChatReplyState::clarityFromTag(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<clarity_score>(.*?)</clarity_score>"));
    const QRegularExpressionMatch match = tag.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString inside = match.captured(0);
    inside.remove(QStringLiteral("<clarity_score>"));
    inside.remove(QStringLiteral("</clarity_score>"));
    inside.remove(QLatin1Char('%'));
    const std::optional<double> number = readDecimal(trimmedBlanks(inside));
    if (!number)
        return std::nullopt;
    return *number / 100;
}

} // namespace zered
