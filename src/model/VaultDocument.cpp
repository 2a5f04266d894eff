#include "model/VaultDocument.h"

#include "model/JsonDecoder.h"
#include "model/Uuids.h"

#include <QJsonArray>

namespace zered {

namespace {
template <class T>
void put(QJsonObject& json, const char* key, const std::optional<T>& value)
{
    if (value)
        json.insert(QLatin1String(key), QJsonValue(*value));
}
} // namespace

std::optional<VaultDocument> VaultDocument::fromJson(const QJsonObject& json, DateCoding dates,
                                                     QString* error)
{
    json::Decoder d(json);
    VaultDocument doc;
    doc.id = d.uuid("id");
    doc.userId = d.uuid("user_id");
    doc.title = d.string("title");
    if (auto content = d.optString("content_text"))
        doc.contentText = PackedText(*content);
    doc.fileUrl = d.optString("file_url");
    doc.filePath = d.optString("file_path");
    doc.mimeType = d.optString("mime_type");
    doc.fileSizeKb = d.optInteger("file_size_kb");
    doc.category = d.rawEnum<VaultCategory>("category");
    doc.tags = d.stringList("tags");
    doc.pageCount = d.optInteger("page_count");
    doc.wordCount = d.optInteger("word_count");
    doc.language = d.optString("language");
    doc.source = d.optString("source");
    doc.imageCaption = d.optString("image_caption");
    doc.thumbnailUrl = d.optString("thumbnail_url");
    doc.interactiveElements = d.optRecordList<InteractiveElement>("interactive_elements");
    doc.interactiveResponses = d.optRecord<InteractiveResponse>("interactive_responses");
    doc.renderType = d.optString("render_type");
    doc.renderData = d.optString("render_data");
    doc.folderId = d.optUuid("folder_id");
    doc.createdAt = d.date("created_at", dates);
    doc.updatedAt = d.date("updated_at", dates);
    if (!d.finish(error))
        return std::nullopt;
    return doc;
}

QJsonObject VaultDocument::toJson(DateCoding dates) const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), Uuids::upper(id));
    json.insert(QStringLiteral("user_id"), Uuids::upper(userId));
    json.insert(QStringLiteral("title"), title);
    if (contentText)
        json.insert(QLatin1String("content_text"), contentText->toString());
    put(json, "file_url", fileUrl);
    put(json, "file_path", filePath);
    put(json, "mime_type", mimeType);
    put(json, "file_size_kb", fileSizeKb);
    json.insert(QStringLiteral("category"), category.toRaw());
    json.insert(QStringLiteral("tags"), QJsonArray::fromStringList(tags));
    put(json, "page_count", pageCount);
    put(json, "word_count", wordCount);
    put(json, "language", language);
    put(json, "source", source);
    put(json, "image_caption", imageCaption);
    put(json, "thumbnail_url", thumbnailUrl);
    if (interactiveElements) {
        QJsonArray elements;
        for (const InteractiveElement& e : *interactiveElements)
            elements.append(e.toJson());
        json.insert(QStringLiteral("interactive_elements"), elements);
    }
    if (interactiveResponses)
        json.insert(QStringLiteral("interactive_responses"), interactiveResponses->toJson());
    put(json, "render_type", renderType);
    put(json, "render_data", renderData);
    if (folderId)
        json.insert(QStringLiteral("folder_id"), Uuids::upper(*folderId));
    json.insert(QStringLiteral("created_at"), Dates::encode(createdAt, dates));
    json.insert(QStringLiteral("updated_at"), Dates::encode(updatedAt, dates));
    return json;
}

} // namespace zered
