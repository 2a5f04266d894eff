#pragma once

#include "backend/RowReadBack.h"
#include "model/Error.h"
#include "model/InteractiveResponse.h"
#include "model/ListRead.h"
#include "model/VaultDocument.h"
#include "model/VaultFolder.h"
#include "platform/supabase/InFlightReads.h"
#include "platform/supabase/JsonRows.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace zered {

class PostgrestQuery;
class SupabaseClient;

// A `vault_documents` row as the reads receive it. Only "id" and "user_id" are required; every
// other column is read on its own and anything unusable in it reads as absent.
struct VaultDocumentRow
{
    QUuid id;
    QUuid userId;
    std::optional<QString> title;
    std::optional<PackedText> contentText;
    std::optional<QString> fileUrl;
    std::optional<QString> filePath;
    std::optional<QString> mimeType;
    std::optional<qint64> fileSizeKb;
    std::optional<QString> category;
    std::optional<QStringList> tags;
    std::optional<qint64> pageCount;
    std::optional<qint64> wordCount;
    std::optional<QString> language;
    std::optional<QString> source;
    std::optional<QString> imageCaption;
    std::optional<QString> thumbnailUrl;
    std::optional<QUuid> folderId;
    QDateTime createdAt; // the decode time when the column is unusable
    std::optional<QDateTime> updatedAt;
    std::optional<QList<InteractiveElement>> interactiveElements;
    std::optional<InteractiveResponse> interactiveResponses;

    static std::optional<VaultDocumentRow> fromJson(const QJsonObject& json,
                                                    const QDateTime& decodeTime);
    // The same, straight from an answer's row.
    static std::optional<VaultDocumentRow> fromRow(const JsonRow& row, const QDateTime& decodeTime);
    VaultDocument toVaultDocument() const;
};

// What an upload hands to the document the caller then adds.
struct VaultUploadResult
{
    QString fileUrl;
    QString filePath;
    std::optional<qint64> fileSizeKb; // none for an empty file
};

// Content type stored with an uploaded object, from the file name's extension.
QString vaultMimeType(const QString& fileName);

// The one object that reads and writes the Vault: `vault_documents`, `vault_folders` and the
// bucket "vault-files", plus the tree-index webhook that follows an add.
class VaultService : public QObject
{
    Q_OBJECT
public:
    static inline const QString bucket = QStringLiteral("vault-files");
    static inline const QString documentColumns = QStringLiteral(
        "id,user_id,title,content_text,file_url,file_path,mime_type,file_size_kb,category,tags,"
        "page_count,word_count,language,source,image_caption,thumbnail_url,folder_id,"
        "interactive_elements,interactive_responses,created_at,updated_at");
    static inline const QString folderColumns =
        QStringLiteral("id,user_id,name,parent_id,created_at");

    VaultService(SupabaseClient& db, QUrl treeRAGWebhookURL, QObject* parent = nullptr);
    ~VaultService() override;
    static VaultService& shared();

    // Reads. The list is served from the user's cache while that cache is valid; a list whose
    // read stopped short (see ShortRead) is not kept: the next read asks the server again.
    QCoro::Task<ListRead<VaultDocument>> fetchDocumentList(QUuid userId);
    // The documents of fetchDocumentList(), for readers that tell nothing of a short read.
    QCoro::Task<QList<VaultDocument>> fetchDocuments(QUuid userId);
    QCoro::Task<QList<VaultDocument>> fetchDocuments(QList<QUuid> ids);
    // Whether the next list read for the user would be answered from the cache.
    bool isCacheValid(const QUuid& userId) const;

    // Document writes; each invalidates the cached lists before its request.
    // onInserted runs once the row is in, before the tree-index call that follows it (which can
    // take its full 30 s); it does not run when the insert fails. An insert whose answer is lost
    // (the connection closed or timed out once it was sent) is settled by reading the row back
    // by its id: found, the add goes on as stored; not found, the insert's failure is thrown;
    // not readable either, an Error with unconfirmedCode is.
    QCoro::Task<void> addDocument(VaultDocument document, std::function<void()> onInserted = {});
    // An update that changes no row (the document was deleted meanwhile) emits documentGone()
    // and throws an Error of kind NotFound with documentGoneCode; the cached lists, stale since
    // the update began, are read again by the next list read.
    QCoro::Task<void> updateInteractiveResponses(QUuid documentId, InteractiveResponse responses);
    QCoro::Task<void> updateDocument(QUuid id, QString title, std::optional<QString> contentText,
                                     std::optional<InteractiveResponse> interactiveResponses);
    QCoro::Task<void> renameDocument(QUuid id, QString title);
    QCoro::Task<void> moveDocument(QUuid id, std::optional<QUuid> toFolder);
    QCoro::Task<void> updateTags(QUuid documentId, QStringList tags);
    QCoro::Task<void> deleteDocument(QUuid id, std::optional<QString> filePath);

    // Folders. A new folder's id is chosen here, so that a create whose answer is lost is
    // settled as an add is (read back by its id). The list comes with whether its read stopped
    // short.
    QCoro::Task<ListRead<VaultFolder>> fetchFolderList(QUuid userId);
    QCoro::Task<QList<VaultFolder>> fetchFolders(QUuid userId);
    QCoro::Task<VaultFolder> createFolder(QUuid userId, QString name,
                                          std::optional<QUuid> parentId);
    QCoro::Task<void> deleteFolder(QUuid id);

    // File storage. The caller makes the document id, uploads, then adds the document; when the
    // add fails it removes the uploaded object again with removeFile(). A file larger than
    // maximumUploadBytes is refused before any of it is read, with an Error whose code is
    // fileTooLargeCode.
    static constexpr qint64 maximumUploadBytes = qint64(50) * 1024 * 1024;
    static inline const QString fileTooLargeCode = QStringLiteral("file_too_large");
    QCoro::Task<VaultUploadResult> uploadFile(QString localFile, QUuid userId, QUuid documentId);
    QCoro::Task<void> removeFile(QString filePath);
    static QString storagePath(const QUuid& userId, const QUuid& documentId,
                               const QString& fileName);

    // A create whose answer was lost and whose row could not be read back either: it may or may
    // not be stored.
    static inline const QString unconfirmedCode = writeUnconfirmedCode;
    // An update that found no row.
    static inline const QString documentGoneCode = QStringLiteral("document_gone");
    // Whether a failed add may have left its row all the same (its answer was lost): nothing
    // that row could point to, such as its uploaded file, may be removed.
    static bool mayHaveStored(const Error& error);
    // Whether a failure as a screen tells it (its description, after any prefix) is that of an
    // Error with unconfirmedCode: the write may have been done.
    static bool isUnconfirmed(const QString& failure);

    // Tells the tree-index workflow about a new document. Never throws; the outcome is logged.
    QCoro::Task<void> fireTreeRAGWebhook(QUuid documentId, QUuid userId, QString title,
                                         std::optional<QString> mimeType,
                                         std::optional<QString> fileUrl,
                                         std::optional<QString> contentText,
                                         std::optional<QUuid> folderId);

    // Row bodies, exposed for the tests of their exact shape.
    static QJsonObject insertBody(const VaultDocument& document);
    static QJsonObject updateBody(const QString& title, const std::optional<QString>& contentText,
                                  const std::optional<InteractiveResponse>& responses,
                                  const QDateTime& now);
    static QJsonObject folderInsertBody(const QUuid& id, const QUuid& userId, const QString& name,
                                        const std::optional<QUuid>& parentId);
    static QJsonObject treeRAGWebhookBody(const QUuid& documentId, const QUuid& userId,
                                          const QString& title,
                                          const std::optional<QString>& mimeType,
                                          const std::optional<QString>& fileUrl,
                                          const std::optional<QString>& contentText,
                                          const std::optional<QUuid>& folderId);

    // Turns a reply of the document reads into documents (lenient rows, then the row filter).
    static QList<VaultDocument> decodeDocuments(const QJsonValue& reply,
                                                const QDateTime& decodeTime);
    static QList<VaultDocument> decodeDocuments(const JsonRows& rows, const QDateTime& decodeTime);

Q_SIGNALS:
    // An update found no document with this id: it was deleted elsewhere. Lists that show it
    // drop it.
    void documentGone(const QUuid& id);

private:
    struct CacheEntry
    {
        QList<VaultDocument> items;
        bool valid = false;
    };

    // Every write starts here: no cached list is trusted any more, and reads already in flight
    // can no longer make theirs trusted either.
    void invalidateCache();
    // A write whose answer was lost (or, for an insert, a conflict) is settled by reading its
    // row back by its id: an update is done when the row holds the values asked for, a delete
    // when the row is gone, an insert when it is there. Done is told as done; not done, the
    // write's own failure; not readable, an Error with unconfirmedCode. A refusal is told as
    // it came.
    QCoro::Task<void> updateRow(QUuid id, QJsonObject values);
    QCoro::Task<void> removeRow(QString table, QUuid id);
    QCoro::Task<ListRead<VaultDocument>> readDocuments(QUuid userId, quint64 generation);
    // Sends the insert of a row whose id is `id` and answers its reply; a lost answer, or a
    // conflict, is settled by reading the row back (its `columns`), which is answered then.
    QCoro::Task<QJsonValue> create(PostgrestQuery insert, QString table, QUuid id, QString columns);

    SupabaseClient& db_;
    QUrl treeRAGWebhookURL_;
    QNetworkAccessManager* network_;
    QHash<QUuid, CacheEntry> cachedItems_;
    // Bumped when a write starts and when it ends; a list read stores its result only when no
    // write started or ended while it was in flight.
    quint64 cacheGeneration_ = 0;
    // Adds whose outcome is not known (answer lost, row unreadable), by id: settled by the next
    // list that holds the document (which is then indexed), or by the next add of it (which
    // reads it back before inserting again).
    QHash<QUuid, VaultDocument> unconfirmedAdds_;
    void indexSettledAdds(const QList<VaultDocument>& listed);
    // Folders whose create was not confirmed, by user, parent and name: the next create of the
    // same folder sends the same id, read back first.
    QHash<QString, QUuid> unconfirmedFolders_;
    // List reads in flight, by user and generation.
    InFlightReads<ListRead<VaultDocument>> documentReads_;
};

} // namespace zered
