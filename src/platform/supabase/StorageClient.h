#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zered {

class SupabaseClient;

struct FileOptions
{
    QString contentType = QStringLiteral("text/plain;charset=UTF-8");
    QString cacheControl = QStringLiteral("3600"); // seconds, sent as "max-age=<n>"
    bool upsert = false;                           // overwrite an object at the same path
};

// One bucket of the storage service (/storage/v1).
class StorageBucket
{
public:
    StorageBucket(SupabaseClient& client, QString bucket);

    // Returns the object key the server answered ("<bucket>/<path>").
    QCoro::Task<QString> upload(QString path, QByteArray data, FileOptions options = {}) const;
    // <project>/storage/v1/object/public/<bucket>/<path>; throws Error(Config) for an empty path.
    QUrl publicUrl(const QString& path) const;
    QCoro::Task<void> remove(QStringList paths) const;

private:
    QUrl objectUrl(const QString& prefix, const QString& path) const;

    SupabaseClient* client_;
    QString bucket_;
};

class StorageClient
{
public:
    explicit StorageClient(SupabaseClient& client)
        : client_(client)
    {}
    StorageBucket from(const QString& bucket) const { return StorageBucket(client_, bucket); }

private:
    SupabaseClient& client_;
};

} // namespace zered
