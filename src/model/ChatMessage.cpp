#include "model/ChatMessage.h"

#include "model/JsonDecoder.h"
#include "model/Uuids.h"

#include <QJsonArray>

namespace zered {

std::optional<ChatMessage> ChatMessage::fromJson(const QJsonObject& json, DateCoding dates,
                                                 QString* error)
{
    json::Decoder d(json);
    ChatMessage m;
    m.id = d.uuid("id");
    m.text = d.string("text");
    m.sender = d.rawEnum<MessageSender>("sender");
    m.timestamp = d.date("timestamp", dates);
    m.mentionedDocumentIds = d.optUuidList("mentionedDocumentIds");
    m.interactiveElements = d.optRecordList<InteractiveElement>("interactiveElements");
    m.interactiveResponses = d.optRecord<InteractiveResponse>("interactiveResponses");
    m.isInteractionSubmitted = d.optBoolean("isInteractionSubmitted");
    m.renderType = d.optString("renderType");
    m.renderData = d.optString("renderData");
    if (!d.finish(error))
        return std::nullopt;
    return m;
}

QJsonObject ChatMessage::toJson(DateCoding dates) const
{
    QJsonObject json{
        {QStringLiteral("id"), Uuids::upper(id)},
        {QStringLiteral("text"), text},
        {QStringLiteral("sender"), sender.toRaw()},
        {QStringLiteral("timestamp"), Dates::encode(timestamp, dates)},
    };
    if (mentionedDocumentIds) {
        QJsonArray ids;
        for (const QUuid& docId : *mentionedDocumentIds)
            ids.append(Uuids::upper(docId));
        json.insert(QStringLiteral("mentionedDocumentIds"), ids);
    }
    if (interactiveElements) {
        QJsonArray elements;
        for (const InteractiveElement& e : *interactiveElements)
            elements.append(e.toJson());
        json.insert(QStringLiteral("interactiveElements"), elements);
    }
    if (interactiveResponses)
        json.insert(QStringLiteral("interactiveResponses"), interactiveResponses->toJson());
    if (isInteractionSubmitted)
        json.insert(QStringLiteral("isInteractionSubmitted"), *isInteractionSubmitted);
    if (renderType)
        json.insert(QStringLiteral("renderType"), *renderType);
    if (renderData)
        json.insert(QStringLiteral("renderData"), *renderData);
    return json;
}

} // namespace zered
