#include "backend/VaultService.h"

#include "backend/JsonPost.h"
#include "backend/RowReadBack.h"
#include "backend/SupabaseManager.h"
#include "model/Dates.h"
#include "model/JsonDecoder.h"
#include "model/Uuids.h"
#include "platform/AppConfig.h"
#include "platform/Log.h"
#include "platform/Workers.h"
#include "platform/net/HttpClient.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseJson.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

namespace zered {

namespace {

const QString documentsTable = QStringLiteral("vault_documents");
const QString foldersTable = QStringLiteral("vault_folders");
const QString logTag = QStringLiteral("VaultService");
// Lists at least this long are decoded off the GUI thread.
constexpr qsizetype offThreadRows = 500;

// A text column as packed text, read alike from Qt's JSON and from an answer's own rows.
std::optional<PackedText> lenientText(const QJsonObject& json, QLatin1String key)
{
    const QJsonValue v = json.value(key);
    if (v.isString())
        return PackedText(v.toString());
    return std::nullopt;
}

// Straight from the answer's bytes into the packed text.
std::optional<PackedText> lenientText(const JsonRow& row, QLatin1String key)
{
    const JsonField v = row.value(key);
    if (v.isString())
        return PackedText::fromUtf8(v.toUtf8());
    return std::nullopt;
}

template <class Row>
std::optional<VaultDocumentRow> readRow(const Row& json, const QDateTime& decodeTime)
{
    const zered::json::Lenient read(json);
    const auto id = read.uuid("id");
    const auto userId = read.uuid("user_id");
    if (!id || !userId)
        return std::nullopt;

    VaultDocumentRow row;
    row.id = *id;
    row.userId = *userId;
    row.title = read.string("title");
    row.contentText = lenientText(json, QLatin1String("content_text"));
    row.fileUrl = read.string("file_url");
    row.filePath = read.string("file_path");
    row.mimeType = read.string("mime_type");
    row.fileSizeKb = read.integer("file_size_kb");
    row.category = read.string("category");
    row.tags = read.stringList("tags");
    row.pageCount = read.integer("page_count");
    row.wordCount = read.integer("word_count");
    row.language = read.string("language");
    row.source = read.string("source");
    row.imageCaption = read.string("image_caption");
    row.thumbnailUrl = read.string("thumbnail_url");
    row.folderId = read.uuid("folder_id");
    row.createdAt = read.backendDate("created_at").value_or(decodeTime);
    row.updatedAt = read.backendDate("updated_at");

    // One unreadable element drops the list, not the document.
    row.interactiveElements = read.template recordList<InteractiveElement>("interactive_elements");
    const auto responses = json.value(QLatin1String("interactive_responses"));
    if (responses.isObject())
        row.interactiveResponses = InteractiveResponse::fromJson(responses.toObject());
    return row;
}

// Rows with neither a title nor a file are leftovers of failed imports.
bool isLeftover(const VaultDocumentRow& row)
{
    return !row.title && !row.fileUrl;
}

// Marks the end of a write, however it ends: a list read that overlapped any part of the write
// may or may not see it, so it must not be trusted.
class WriteEnd
{
public:
    explicit WriteEnd(quint64& generation)
        : generation_(generation)
    {}
    ~WriteEnd() { ++generation_; }
    WriteEnd(const WriteEnd&) = delete;
    WriteEnd& operator=(const WriteEnd&) = delete;

private:
    quint64& generation_;
};

// One-key row bodies, built outside the coroutines (GCC 12 miscompiles initializer lists there).
QJsonObject singleKey(const char* key, const QJsonValue& value)
{
    QJsonObject object;
    object.insert(QLatin1String(key), value);
    return object;
}

Error malformedReply(const QString& what)
{
    return Error(
        Error::Kind::Decoding,
        QStringLiteral("The data couldn’t be read because it isn’t in the correct format. (%1)")
            .arg(what));
}

// A value read back against the one written: ids are written in capitals and read in lower
// case.
bool sameValue(const QJsonValue& read, const QJsonValue& written)
{
    if (read == written)
        return true;
    if (!read.isString() || !written.isString())
        return false;
    const QUuid id(read.toString());
    return !id.isNull() && id == QUuid(written.toString());
}

Error goneError()
{
    return Error(Error::Kind::NotFound, QString::fromUtf8("This document no longer exists."), 0,
                 VaultService::documentGoneCode);
}

Error noValidIds(qsizetype index)
{
    return malformedReply(QStringLiteral("document row %1 has no valid id or user_id").arg(index));
}

// Path extension as the file name's last component has it: nothing for a name without "." or
// one that only starts with a ".".
QString pathExtension(const QString& fileName)
{
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

// A user's file as read for upload: its bytes, or why there are none.
struct ReadFile
{
    std::optional<QByteArray> data; // none: it could not be opened or read
    bool tooLarge = false;
};

// Reads a user's file off the GUI thread, measured first: a file over `limit` is not read at
// all, and one that grows past it while being read costs no more memory than one at the limit.
QFuture<ReadFile> readFileAsync(const QString& path, qint64 limit)
{
    auto promise = std::make_shared<QPromise<ReadFile>>();
    QFuture<ReadFile> future = promise->future();
    promise->start();
    Workers::pool()->start([promise, path, limit] {
        ReadFile result;
        QFile file(path);
        if (file.size() > limit) {
            result.tooLarge = true;
        } else if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.read(limit + 1);
            if (bytes.size() > limit)
                result.tooLarge = true;
            else if (file.error() == QFileDevice::NoError)
                result.data = std::move(bytes);
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

} // namespace

// ---- rows ---------------------------------------------------------------------------------

std::optional<VaultDocumentRow> VaultDocumentRow::fromJson(const QJsonObject& json,
                                                           const QDateTime& decodeTime)
{
    return readRow(json, decodeTime);
}

std::optional<VaultDocumentRow> VaultDocumentRow::fromRow(const JsonRow& row,
                                                          const QDateTime& decodeTime)
{
    return readRow(row, decodeTime);
}

VaultDocument VaultDocumentRow::toVaultDocument() const
{
    VaultDocument doc;
    doc.id = id;
    doc.userId = userId;
    doc.title = title.value_or(QStringLiteral("Untitled"));
    doc.contentText = contentText;
    doc.fileUrl = fileUrl;
    doc.filePath = filePath;
    doc.mimeType = mimeType;
    doc.fileSizeKb = fileSizeKb;
    doc.category = VaultCategory::fromRaw(category.value_or(QStringLiteral("uncategorized")))
                       .value_or(VaultCategory::Uncategorized);
    doc.tags = tags.value_or(QStringList{});
    doc.pageCount = pageCount;
    doc.wordCount = wordCount;
    doc.language = language;
    doc.source = source;
    doc.imageCaption = imageCaption;
    doc.thumbnailUrl = thumbnailUrl;
    doc.interactiveElements = interactiveElements;
    doc.interactiveResponses = interactiveResponses;
    doc.folderId = folderId;
    doc.createdAt = createdAt;
    doc.updatedAt = updatedAt.value_or(createdAt);
    return doc;
}

QList<VaultDocument> VaultService::decodeDocuments(const QJsonValue& reply,
                                                   const QDateTime& decodeTime)
{
    if (!reply.isArray())
        throw malformedReply(QStringLiteral("expected a list of documents"));
    json::ElementError bad;
    const auto rows = json::readRecords<VaultDocumentRow>(
        reply.toArray(),
        [&decodeTime](const QJsonObject& object, QString*) {
            return VaultDocumentRow::fromJson(object, decodeTime);
        },
        &bad);
    if (!rows)
        throw noValidIds(bad.index);
    QList<VaultDocument> documents;
    documents.reserve(rows->size());
    for (const VaultDocumentRow& row : *rows) {
        if (!isLeftover(row))
            documents.append(row.toVaultDocument());
    }
    return documents;
}

QList<VaultDocument> VaultService::decodeDocuments(const JsonRows& rows,
                                                   const QDateTime& decodeTime)
{
    return readEachRow<VaultDocument>(
        rows, [&decodeTime](const JsonRow& json, qsizetype index) -> std::optional<VaultDocument> {
            const auto row = VaultDocumentRow::fromRow(json, decodeTime);
            if (!row)
                throw noValidIds(index);
            if (isLeftover(*row))
                return std::nullopt;
            return row->toVaultDocument();
        });
}

QString vaultMimeType(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    const QString ext = fileName.mid(dot + 1).toLower();
    static const QHash<QString, QString> types = {
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")},
        {QStringLiteral("swift"), QStringLiteral("text/x-swift")},
        {QStringLiteral("py"), QStringLiteral("text/x-python")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
    };
    return types.value(ext, QStringLiteral("application/octet-stream"));
}

// ---- service ------------------------------------------------------------------------------

VaultService::VaultService(SupabaseClient& db, QUrl treeRAGWebhookURL, QObject* parent)
    : QObject(parent)
    , db_(db)
    , treeRAGWebhookURL_(std::move(treeRAGWebhookURL))
    , network_(new QNetworkAccessManager(this))
{}

VaultService::~VaultService() = default;

VaultService& VaultService::shared()
{
    static auto* instance = new VaultService(SupabaseManager::shared().client(),
                                             QUrl(AppConfig::current().treeIndexWebhookUrl));
    return *instance;
}

bool VaultService::isCacheValid(const QUuid& userId) const
{
    const auto it = cachedItems_.constFind(userId);
    return it != cachedItems_.cend() && it->valid;
}

void VaultService::invalidateCache()
{
    ++cacheGeneration_;
    for (auto& entry : cachedItems_)
        entry.valid = false;
}

QCoro::Task<QList<VaultDocument>> VaultService::fetchDocuments(QUuid userId)
{
    ListRead<VaultDocument> list = co_await fetchDocumentList(userId);
    co_return std::move(list.items);
}

QCoro::Task<ListRead<VaultDocument>> VaultService::fetchDocumentList(QUuid userId)
{
    if (const auto it = cachedItems_.constFind(userId); it != cachedItems_.cend() && it->valid) {
        zlog(QString::fromUtf8("[VaultService] Cache hit! Returning %1 items.")
                 .arg(it->items.size()));
        // A copy: handing back the cached lvalue would let the task move it out of the cache.
        co_return ListRead<VaultDocument>{QList<VaultDocument>(it->items), std::nullopt};
    }
    // The screens of a start (the bar, the chat's mentions, the Vault tab) ask at once: one read
    // and one decode serve them all. A write bumps the generation, so nobody joins a read that
    // may predate it.
    const quint64 generation = cacheGeneration_;
    const QString key =
        userId.toString(QUuid::WithoutBraces) + QLatin1Char('/') + QString::number(generation);
    auto read = documentReads_.run(
        key, [this, userId, generation] { return readDocuments(userId, generation); });
    co_return co_await std::move(read);
}

QCoro::Task<ListRead<VaultDocument>> VaultService::readDocuments(QUuid userId, quint64 generation)
{
    const PostgrestQuery query =
        db_.from(documentsTable)
            .select(documentColumns)
            .eq(QString::fromUtf8("user_id"), userId)
            .order(QString::fromUtf8("created_at"), Order::Descending, Nulls::Last);
    JsonRows rows = co_await query.executeAllRows();
    const std::optional<ShortRead> shortRead = rows.shortRead();
    QList<VaultDocument> documents;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (rows.size() >= offThreadRows) {
        // Thousands of rows take long enough to decode that the screens would stall meanwhile,
        // and their answers as long to let go of: they go to the workers, only the documents
        // return.
        struct Decoded
        {
            QList<VaultDocument> documents;
            std::optional<Error> error;
        };
        auto decode = [rows = std::exchange(rows, JsonRows()), now]() mutable {
            Decoded out;
            try {
                out.documents = decodeDocuments(rows, now);
            } catch (const Error& error) {
                out.error = error;
            }
            // The answers are let go of here, and what they held goes back.
            rows = JsonRows();
            Workers::releaseFreeMemory();
            return out;
        };
        auto work = QtConcurrent::run(Workers::pool(), std::move(decode));
        Decoded out = co_await work;
        if (out.error)
            throw *out.error;
        documents = std::move(out.documents);
    } else {
        documents = decodeDocuments(rows, now);
    }
    indexSettledAdds(documents);
    // A write that started while this read was in flight may not be in `documents`; a read
    // that stopped short is no list to serve again.
    if (generation == cacheGeneration_ && !shortRead)
        cachedItems_.insert(userId, CacheEntry{documents, true});
    co_return ListRead<VaultDocument>{documents, shortRead};
}

QCoro::Task<QList<VaultDocument>> VaultService::fetchDocuments(QList<QUuid> ids)
{
    if (ids.isEmpty())
        co_return QList<VaultDocument>{};
    const PostgrestQuery query =
        db_.from(documentsTable).select(documentColumns).in(QString::fromUtf8("id"), ids);
    const QJsonValue reply = co_await query.execute();
    co_return decodeDocuments(reply, QDateTime::currentDateTimeUtc());
}

// ---- document writes ------------------------------------------------------------------------

QJsonObject VaultService::insertBody(const VaultDocument& d)
{
    QJsonObject body;
    body.insert(QLatin1String("id"), SupabaseJson::uuid(d.id));
    body.insert(QLatin1String("user_id"), SupabaseJson::uuid(d.userId));
    body.insert(QLatin1String("title"), d.title);
    if (d.contentText)
        body.insert(QLatin1String("content_text"), d.contentText->toString());
    if (d.fileUrl)
        body.insert(QLatin1String("file_url"), *d.fileUrl);
    if (d.filePath)
        body.insert(QLatin1String("file_path"), *d.filePath);
    if (d.mimeType)
        body.insert(QLatin1String("mime_type"), *d.mimeType);
    if (d.fileSizeKb)
        body.insert(QLatin1String("file_size_kb"), *d.fileSizeKb);
    body.insert(QLatin1String("category"), d.category.toRaw());
    body.insert(QLatin1String("tags"), QJsonArray::fromStringList(d.tags));
    if (d.wordCount)
        body.insert(QLatin1String("word_count"), *d.wordCount);
    body.insert(QLatin1String("source"), d.source.value_or(QStringLiteral("manual_upload")));
    if (d.imageCaption)
        body.insert(QLatin1String("image_caption"), *d.imageCaption);
    if (d.interactiveElements) {
        QJsonArray elements;
        for (const InteractiveElement& e : *d.interactiveElements)
            elements.append(e.toJson());
        body.insert(QLatin1String("interactive_elements"), elements);
    }
    if (d.interactiveResponses)
        body.insert(QLatin1String("interactive_responses"), d.interactiveResponses->toJson());
    if (d.renderType)
        body.insert(QLatin1String("render_type"), *d.renderType);
    if (d.renderData)
        body.insert(QLatin1String("render_data"), *d.renderData);
    if (d.folderId)
        body.insert(QLatin1String("folder_id"), SupabaseJson::uuid(*d.folderId));
    return body;
}

QJsonObject VaultService::updateBody(const QString& title,
                                     const std::optional<QString>& contentText,
                                     const std::optional<InteractiveResponse>& responses,
                                     const QDateTime& now)
{
    QJsonObject body;
    body.insert(QLatin1String("title"), title);
    if (contentText)
        body.insert(QLatin1String("content_text"), *contentText);
    if (responses)
        body.insert(QLatin1String("interactive_responses"), responses->toJson());
    body.insert(QLatin1String("updated_at"), SupabaseJson::date(now));
    return body;
}

QCoro::Task<void> VaultService::addDocument(VaultDocument document,
                                            std::function<void()> onInserted)
{
    const bool listWasValid = isCacheValid(document.userId);
    invalidateCache();
    const quint64 generation = cacheGeneration_;
    const WriteEnd writeEnd(cacheGeneration_);

    // An earlier add of this very document was not confirmed: it may be stored, and a second
    // insert would only meet it. Its row says.
    bool stored = false;
    if (unconfirmedAdds_.contains(document.id)) {
        const RowReadBack back = co_await readRowBack(db_, documentsTable, document.id, QString());
        if (back.unreadable)
            throw unconfirmedError();
        stored = back.row.has_value();
        unconfirmedAdds_.remove(document.id);
    }
    if (!stored) {
        try {
            const PostgrestQuery query = db_.from(documentsTable).insert(insertBody(document));
            co_await create(query, documentsTable, document.id, QString::fromUtf8("id"));
        } catch (const Error& error) {
            // Settled when it can be: by the next list that holds it, or the next add of it.
            if (error.code() == unconfirmedCode)
                unconfirmedAdds_.insert(document.id, document);
            throw;
        }
    }

    if (auto it = cachedItems_.find(document.userId); it != cachedItems_.end()) {
        // A read that overlapped the insert may have stored a list that already holds it.
        it->items.removeIf([&](const VaultDocument& d) { return d.id == document.id; });
        it->items.prepend(document);
        // The patched list is only as good as the list it patched: trusted when it was trusted
        // before and no other write ran meanwhile.
        it->valid = listWasValid && generation == cacheGeneration_;
    }
    if (onInserted)
        onInserted();

    std::optional<QString> content;
    if (document.contentText)
        content = document.contentText->toString();
    co_await fireTreeRAGWebhook(document.id, document.userId, document.title, document.mimeType,
                                document.fileUrl, std::move(content), document.folderId);

    if (document.folderId) {
        try {
            const PostgrestQuery query =
                db_.from(documentsTable)
                    .update(singleKey("folder_id", SupabaseJson::uuid(*document.folderId)))
                    .eq(QString::fromUtf8("id"), document.id);
            co_await query.execute();
        } catch (const Error&) {
            // The insert already carried the same folder id.
        }
    }
}

QCoro::Task<void> VaultService::updateRow(QUuid id, QJsonObject values)
{
    invalidateCache();
    const WriteEnd writeEnd(cacheGeneration_);
    // The rows changed come back (their ids only): none means the document is gone.
    const PostgrestQuery query = db_.from(documentsTable)
                                     .update(values, Returning::Representation)
                                     .select(QString::fromUtf8("id"))
                                     .eq(QString::fromUtf8("id"), id);
    std::optional<Error> lost;
    QJsonValue changed;
    try {
        changed = co_await query.execute();
    } catch (const Error& error) {
        if (!answerLost(error))
            throw;
        lost = error;
    }
    if (lost) {
        // The server may have made the change before the connection went: the row says. The
        // time of the change is the server's own business; the values asked for are compared.
        QStringList asked = values.keys();
        asked.removeAll(QString::fromUtf8("updated_at"));
        const RowReadBack back =
            co_await readRowBack(db_, documentsTable, id, asked.join(QLatin1Char(',')));
        const Settled settled = back.settle(
            logTag, QString::fromUtf8("update"), documentsTable, id, *lost,
            [&](const QJsonObject& row) {
                return std::all_of(asked.cbegin(), asked.cend(), [&](const QString& key) {
                    return sameValue(row.value(key), values.value(key));
                });
            });
        if (settled == Settled::Done)
            co_return;
        if (settled == Settled::Unknown)
            throw unconfirmedError();
        if (back.row)
            throw *lost;
        // Not there at all: gone, as an answer without rows says.
        changed = QJsonArray();
    }
    // A server that answers without the rows says nothing either way: taken as stored, as before.
    if (!changed.isArray() || !changed.toArray().isEmpty())
        co_return;
    zlog(QString::fromUtf8("[VaultService] Update of document %1 changed no row: it no longer "
                           "exists")
             .arg(Uuids::lower(id)));
    Q_EMIT documentGone(id);
    throw goneError();
}

void VaultService::indexSettledAdds(const QList<VaultDocument>& listed)
{
    if (unconfirmedAdds_.isEmpty())
        return;
    for (const VaultDocument& document : listed) {
        const auto it = unconfirmedAdds_.constFind(document.id);
        if (it == unconfirmedAdds_.cend())
            continue;
        const VaultDocument added = *it;
        unconfirmedAdds_.erase(it);
        zlog(QString::fromUtf8("[VaultService] Document %1, whose add was not confirmed, is "
                               "stored")
                 .arg(Uuids::lower(added.id)));
        std::optional<QString> content;
        if (added.contentText)
            content = added.contentText->toString();
        fireTreeRAGWebhook(added.id, added.userId, added.title, added.mimeType, added.fileUrl,
                           std::move(content), added.folderId);
    }
}

bool VaultService::isUnconfirmed(const QString& failure)
{
    return failure.endsWith(unconfirmedText(QString::fromUtf8("saved"))) ||
           failure.endsWith(unconfirmedText(QString::fromUtf8("deleted")));
}

bool VaultService::mayHaveStored(const Error& error)
{
    return error.code() == unconfirmedCode || answerLost(error);
}

QCoro::Task<QJsonValue> VaultService::create(PostgrestQuery insert, QString table, QUuid id,
                                             QString columns)
{
    std::optional<Error> unsettled;
    try {
        const QJsonValue reply = co_await insert.execute();
        co_return reply;
    } catch (const Error& error) {
        // Refused (an answer came), or never sent: told as it is. A conflict may be the row
        // itself, stored by an earlier try an intermediary made of this very insert.
        if (!answerLost(error) && error.httpStatus() != 409)
            throw;
        unsettled = error;
    }
    const RowReadBack back = co_await readRowBack(db_, table, id, columns);
    const Settled settled = back.settle(logTag, QString::fromUtf8("insert"), table, id, *unsettled,
                                        [](const QJsonObject& row) { return !row.isEmpty(); });
    if (settled == Settled::Unknown)
        throw unconfirmedError();
    if (settled == Settled::NotDone)
        throw *unsettled;
    co_return QJsonValue(*back.row);
}

QCoro::Task<void> VaultService::removeRow(QString table, QUuid id)
{
    invalidateCache();
    const WriteEnd writeEnd(cacheGeneration_);
    std::optional<Error> lost;
    try {
        const PostgrestQuery query = db_.from(table).remove().eq(QString::fromUtf8("id"), id);
        co_await query.execute();
        co_return;
    } catch (const Error& error) {
        if (!answerLost(error)) {
            zlog(QString::fromUtf8("[VaultService] The delete of %1 %2 failed: %3")
                     .arg(table, Uuids::lower(id), error.description()));
            throw;
        }
        lost = error;
    }
    // Deleted before the connection went, or not: whether the row is still there says.
    const RowReadBack back = co_await readRowBack(db_, table, id, QString::fromUtf8("id"));
    const Settled settled = back.settle(logTag, QString::fromUtf8("delete"), table, id, *lost,
                                        [](const QJsonObject& row) { return row.isEmpty(); });
    if (settled == Settled::Unknown)
        throw unconfirmedError(QString::fromUtf8("deleted"));
    if (settled == Settled::NotDone)
        throw *lost;
}

QCoro::Task<void> VaultService::updateInteractiveResponses(QUuid documentId,
                                                           InteractiveResponse responses)
{
    co_await updateRow(documentId, singleKey("interactive_responses", responses.toJson()));
}

QCoro::Task<void>
VaultService::updateDocument(QUuid id, QString title, std::optional<QString> contentText,
                             std::optional<InteractiveResponse> interactiveResponses)
{
    const QJsonObject body =
        updateBody(title, contentText, interactiveResponses, QDateTime::currentDateTimeUtc());
    co_await updateRow(id, body);
}

QCoro::Task<void> VaultService::renameDocument(QUuid id, QString title)
{
    co_await updateRow(id, singleKey("title", title));
}

QCoro::Task<void> VaultService::moveDocument(QUuid id, std::optional<QUuid> toFolder)
{
    // An explicit null takes the document out of its folder; a missing key would leave it there.
    const QJsonValue folder =
        toFolder ? QJsonValue(SupabaseJson::uuid(*toFolder)) : QJsonValue(QJsonValue::Null);
    co_await updateRow(id, singleKey("folder_id", folder));
}

QCoro::Task<void> VaultService::updateTags(QUuid documentId, QStringList tags)
{
    co_await updateRow(documentId, singleKey("tags", QJsonArray::fromStringList(tags)));
}

QCoro::Task<void> VaultService::deleteDocument(QUuid id, std::optional<QString> filePath)
{
    co_await removeRow(documentsTable, id);
    if (!filePath)
        co_return;
    try {
        co_await removeFile(*filePath);
    } catch (const Error& error) {
        // The document is gone either way; say which object was left behind in the bucket.
        zlog(QString::fromUtf8("[VaultService] Failed to remove stored file %1: %2")
                 .arg(*filePath, error.description()));
    }
}

// ---- folders ------------------------------------------------------------------------------

QJsonObject VaultService::folderInsertBody(const QUuid& id, const QUuid& userId,
                                           const QString& name,
                                           const std::optional<QUuid>& parentId)
{
    QJsonObject body;
    body.insert(QLatin1String("id"), SupabaseJson::uuid(id));
    body.insert(QLatin1String("user_id"), SupabaseJson::uuid(userId));
    body.insert(QLatin1String("name"), name);
    if (parentId)
        body.insert(QLatin1String("parent_id"), SupabaseJson::uuid(*parentId));
    return body;
}

QCoro::Task<QList<VaultFolder>> VaultService::fetchFolders(QUuid userId)
{
    ListRead<VaultFolder> list = co_await fetchFolderList(userId);
    co_return std::move(list.items);
}

QCoro::Task<ListRead<VaultFolder>> VaultService::fetchFolderList(QUuid userId)
{
    const PostgrestQuery query =
        db_.from(foldersTable)
            .select(folderColumns)
            .eq(QString::fromUtf8("user_id"), userId)
            .order(QString::fromUtf8("created_at"), Order::Ascending, Nulls::Last);
    // Whole, as the documents are: behind a row cap one request would show only the oldest.
    const JsonRows rows = co_await query.executeAllRows();
    json::ElementError bad;
    auto folders = json::readRecords<VaultFolder>(
        rows.toJsonArray(),
        [](const QJsonObject& object, QString* why) {
            return VaultFolder::fromJson(object, DateCoding::Backend, why);
        },
        &bad);
    if (!folders)
        throw malformedReply(bad.why);
    co_return ListRead<VaultFolder>{std::move(*folders), rows.shortRead()};
}

QCoro::Task<VaultFolder> VaultService::createFolder(QUuid userId, QString name,
                                                    std::optional<QUuid> parentId)
{
    const QString key = Uuids::lower(userId) + QLatin1Char('/') +
                        (parentId ? Uuids::lower(*parentId) : QString()) + QLatin1Char('/') + name;
    // The same folder asked for again after a create that was not confirmed: the same id, read
    // back first, so that it is not made twice.
    const auto earlier = unconfirmedFolders_.constFind(key);
    const QUuid id = earlier != unconfirmedFolders_.cend() ? *earlier : QUuid::createUuid();
    std::optional<QJsonValue> reply;
    if (earlier != unconfirmedFolders_.cend()) {
        const RowReadBack back = co_await readRowBack(db_, foldersTable, id, folderColumns);
        if (back.unreadable)
            throw unconfirmedError();
        unconfirmedFolders_.remove(key);
        if (back.row)
            reply = *back.row;
    }
    if (!reply) {
        try {
            const PostgrestQuery query =
                db_.from(foldersTable)
                    .insert(folderInsertBody(id, userId, name, parentId), Returning::Representation)
                    .select(QString::fromUtf8("*"))
                    .single();
            reply = co_await create(query, foldersTable, id, folderColumns);
        } catch (const Error& error) {
            if (error.code() == unconfirmedCode)
                unconfirmedFolders_.insert(key, id);
            throw;
        }
    }
    QString why = QString::fromUtf8("expected one folder");
    std::optional<VaultFolder> folder;
    if (reply->isObject())
        folder = VaultFolder::fromJson(reply->toObject(), DateCoding::Backend, &why);
    if (!folder)
        throw malformedReply(why);
    co_return *folder;
}

QCoro::Task<void> VaultService::deleteFolder(QUuid id)
{
    co_await removeRow(foldersTable, id);
}

// ---- storage ------------------------------------------------------------------------------

QString VaultService::storagePath(const QUuid& userId, const QUuid& documentId,
                                  const QString& fileName)
{
    return Uuids::lower(userId) + QLatin1Char('/') + Uuids::lower(documentId) + QLatin1Char('.') +
           pathExtension(fileName).toLower();
}

QCoro::Task<VaultUploadResult> VaultService::uploadFile(QString localFile, QUuid userId,
                                                        QUuid documentId)
{
    // The whole file is held in memory to be sent, so its size is bounded before it is read.
    const ReadFile read = co_await readFileAsync(localFile, maximumUploadBytes);
    const std::optional<QByteArray>& data = read.data;
    const QString fileName = QFileInfo(localFile).fileName();
    if (read.tooLarge) {
        throw Error(
            Error::Kind::Other,
            QString::fromUtf8("The file “%1” is larger than 50 MB, the most the Vault takes.")
                .arg(fileName),
            0, fileTooLargeCode);
    }
    if (!data) {
        throw Error(Error::Kind::NotFound,
                    QString::fromUtf8("The file “%1” couldn’t be opened.").arg(fileName));
    }
    const QString path = storagePath(userId, documentId, fileName);

    FileOptions options;
    options.cacheControl = QString::fromUtf8("3600");
    options.contentType = vaultMimeType(fileName);
    options.upsert = true;
    const StorageBucket storage = db_.storage().from(bucket);
    std::optional<Error> lost;
    try {
        co_await storage.upload(path, *data, options);
    } catch (const Error& error) {
        if (!answerLost(error))
            throw;
        lost = error;
    }
    if (lost) {
        // The file may be in the bucket all the same, and no row will ever point to it (a row
        // is written only after an upload that was answered): it is taken out again.
        try {
            co_await removeFile(path);
        } catch (const Error& error) {
            zlog(QString::fromUtf8("[VaultService] Failed to remove stored file %1: %2")
                     .arg(path, error.description()));
        }
        throw *lost;
    }
    const QUrl publicUrl = storage.publicUrl(path);

    VaultUploadResult result;
    result.fileUrl = publicUrl.toString(QUrl::FullyEncoded);
    result.filePath = path;
    if (!data->isEmpty())
        result.fileSizeKb = qint64(data->size()) / 1024;
    co_return result;
}

QCoro::Task<void> VaultService::removeFile(QString filePath)
{
    const StorageBucket storage = db_.storage().from(bucket);
    const QStringList paths{filePath};
    co_await storage.remove(paths);
}

// ---- tree-index webhook ---------------------------------------------------------------------

QJsonObject VaultService::treeRAGWebhookBody(const QUuid& documentId, const QUuid& userId,
                                             const QString& title,
                                             const std::optional<QString>& mimeType,
                                             const std::optional<QString>& fileUrl,
                                             const std::optional<QString>& contentText,
                                             const std::optional<QUuid>& folderId)
{
    QJsonObject body;
    body.insert(QLatin1String("document_id"), Uuids::lower(documentId));
    body.insert(QLatin1String("user_id"), Uuids::lower(userId));
    body.insert(QLatin1String("title"), title);
    body.insert(QLatin1String("mime_type"), mimeType.value_or(QStringLiteral("text/plain")));
    if (fileUrl)
        body.insert(QLatin1String("file_url"), *fileUrl);
    else
        body.insert(QLatin1String("content_text"), contentText.value_or(QString()));
    if (folderId)
        body.insert(QLatin1String("folder_id"), Uuids::lower(*folderId));
    return body;
}

QCoro::Task<void> VaultService::fireTreeRAGWebhook(QUuid documentId, QUuid userId, QString title,
                                                   std::optional<QString> mimeType,
                                                   std::optional<QString> fileUrl,
                                                   std::optional<QString> contentText,
                                                   std::optional<QUuid> folderId)
{
    if (!treeRAGWebhookURL_.isValid() || treeRAGWebhookURL_.isRelative()) {
        zlog(QString::fromUtf8(
            "[VaultService] Tree RAG webhook error: no tree-index webhook URL is configured"));
        co_return;
    }
    const QByteArray body = QJsonDocument(treeRAGWebhookBody(documentId, userId, title, mimeType,
                                                             fileUrl, contentText, folderId))
                                .toJson(QJsonDocument::Compact);
    const JsonPostResult result =
        co_await postJson(*network_, treeRAGWebhookURL_, body, {}, std::chrono::seconds(30));
    if (result.isHttp()) {
        if (result.status >= 400)
            zlog(QString::fromUtf8("[VaultService] Tree RAG webhook failed → HTTP %1")
                     .arg(result.status));
        else
            zlog(QString::fromUtf8("[VaultService] Tree RAG webhook fired → HTTP %1")
                     .arg(result.status));
    } else if (result.transportError) {
        zlog(QString::fromUtf8("[VaultService] Tree RAG webhook error: ") + *result.transportError);
    }
}

} // namespace zered
