#include "platform/supabase/StorageClient.h"

#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zered {

namespace {
// Object paths are kept as the caller gave them, minus stray slashes; each segment is
// percent-encoded on its own so a name can never climb out of the bucket's URL.
QStringList segments(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString encodedPath(const QString& path)
{
    QStringList parts;
    for (const QString& segment : segments(path)) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw Error(Error::Kind::Other,
                        QStringLiteral("A storage path may not contain \".\" or \"..\"."));
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    if (parts.isEmpty())
        throw Error(Error::Kind::Other, QStringLiteral("A storage path may not be empty."));
    return parts.join(QLatin1Char('/'));
}

QString cleanPath(const QString& path)
{
    return segments(path).join(QLatin1Char('/'));
}
} // namespace

StorageBucket::StorageBucket(SupabaseClient& client, QString bucket)
    : client_(&client)
    , bucket_(std::move(bucket))
{}

QUrl StorageBucket::objectUrl(const QString& prefix, const QString& path) const
{
    QUrl url = client_->url(QStringLiteral("/storage/v1/object"));
    QString encoded = url.path(QUrl::FullyEncoded) + prefix + QLatin1Char('/') +
                      QString::fromLatin1(QUrl::toPercentEncoding(bucket_));
    if (!path.isNull())
        encoded += QLatin1Char('/') + encodedPath(path);
    url.setPath(encoded, QUrl::StrictMode);
    return url;
}

QCoro::Task<QString> StorageBucket::upload(QString path, QByteArray data, FileOptions options) const
{
    SupabaseClient* client = client_;
    const QUrl url = objectUrl(QString(), path);
    const QString bucket = bucket_;
    HttpRequest req = co_await client->authorizedRequest("POST", url);
    req.setHeader("Content-Type", options.contentType.toUtf8());
    req.setHeader("cache-control", "max-age=" + options.cacheControl.toUtf8());
    req.setHeader("x-upsert", options.upsert ? "true" : "false");
    // A large document on a slow line takes its time; the idle time-out still catches a stall.
    req.deadline = std::chrono::minutes(10);
    req.body = std::move(data);
    const HttpResponse response =
        co_await client->http().send(std::move(req), HttpService::Storage);
    const QJsonValue json = SupabaseHttp::decodeJson(response.body);
    const QString key = json.toObject().value(QLatin1String("Key")).toString();
    co_return key.isEmpty() ? bucket + QLatin1Char('/') + cleanPath(path) : key;
}

QUrl StorageBucket::publicUrl(const QString& path) const
{
    try {
        return objectUrl(QStringLiteral("/public"), path);
    } catch (const Error& error) {
        throw Error(Error::Kind::Config, error.message());
    }
}

QCoro::Task<void> StorageBucket::remove(QStringList paths) const
{
    SupabaseClient* client = client_;
    const QUrl url = objectUrl(QString(), QString());
    QJsonArray prefixes;
    for (const QString& path : paths)
        prefixes.append(cleanPath(path));
    HttpRequest req = co_await client->authorizedRequest("DELETE", url);
    req.setHeader("Content-Type", "application/json");
    req.body = QJsonDocument(QJsonObject{{QStringLiteral("prefixes"), prefixes}})
                   .toJson(QJsonDocument::Compact);
    co_await client->http().send(std::move(req), HttpService::Storage);
}

} // namespace zered
