#pragma once

#include "model/Dates.h"
#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/PackedText.h"
#include "model/VaultCategory.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace zered {

// One Vault item (document, note, template, image...). `id`, `userId` and `createdAt` never
// change once the item exists; other changes are made on a copy. Identified by `id` in lists; no
// equality on purpose.
struct VaultDocument
{
    QUuid id;
    QUuid userId;
    QString title;
    // Tens of kilobytes for a note, and a Vault holds thousands: kept packed.
    std::optional<PackedText> contentText;
    std::optional<QString> fileUrl;
    std::optional<QString> filePath;
    std::optional<QString> mimeType;
    std::optional<qint64> fileSizeKb;
    VaultCategory category;
    QStringList tags;
    std::optional<qint64> pageCount;
    std::optional<qint64> wordCount;
    std::optional<QString> language;
    std::optional<QString> source;
    std::optional<QString> imageCaption;
    std::optional<QString> thumbnailUrl;
    std::optional<QList<InteractiveElement>> interactiveElements;
    std::optional<InteractiveResponse> interactiveResponses;
    std::optional<QString> renderType;
    std::optional<QString> renderData;
    std::optional<QUuid> folderId;
    QDateTime createdAt;
    QDateTime updatedAt;

    QString categoryColorHex() const { return category.colorHex(); }
    bool isTemplate() const { return category == VaultCategory::Template; }

    // Snake-case keys. Required: "id", "user_id", "title", "category", "tags", "created_at",
    // "updated_at". Optionals may be missing or null; a wrong type, a malformed UUID or an
    // unknown category fails the whole record.
    static std::optional<VaultDocument> fromJson(const QJsonObject& json,
                                                 DateCoding dates = DateCoding::Backend,
                                                 QString* error = nullptr);
    // Absent optionals write no key; UUIDs in upper case.
    QJsonObject toJson(DateCoding dates = DateCoding::Backend) const;
};

} // namespace zered
