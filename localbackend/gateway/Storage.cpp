#include "Storage.h"

#include "Jwt.h"
#include "Multipart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

namespace zered::localbackend {

namespace {

Reply storageError(int status, const QString& error, const QString& message)
{
    return Reply::json(status, QJsonObject{{"statusCode", QString::number(status)},
                                           {"error", error},
                                           {"message", message}});
}

Reply fromDb(const DbError& e)
{
    if (e.sqlState == "42501")
        return storageError(403, QStringLiteral("Unauthorized"),
                            QStringLiteral("new row violates row-level security policy"));
    if (e.sqlState == "23503")
        return storageError(404, QStringLiteral("Bucket not found"),
                            QStringLiteral("Bucket not found"));
    if (e.sqlState == "23505")
        return storageError(409, QStringLiteral("Duplicate"),
                            QStringLiteral("The resource already exists"));
    qWarning("[storage] database error %s: %s", e.sqlState.constData(),
             logSafe(e.message).constData());
    if (e.unavailable())
        return storageError(503, QStringLiteral("Service Unavailable"),
                            QStringLiteral("The database is unavailable: try again shortly"));
    return storageError(500, QStringLiteral("Internal"), QStringLiteral("Database error"));
}

struct Payload
{
    QByteArray bytes;
    QByteArray contentType;
    QString cacheControl;
};

// The body is the file itself, or a multipart form whose file part holds it (both forms are
// what storage clients send).
std::optional<Payload> readPayload(const Request& request)
{
    Payload p;
    p.contentType = request.header("content-type");
    p.cacheControl = QString::fromUtf8(request.header("cache-control"));
    if (!p.contentType.startsWith("multipart/form-data")) {
        p.bytes = request.body;
        if (p.contentType.isEmpty())
            p.contentType = "application/octet-stream";
        return p;
    }
    const auto parts = parseMultipart(p.contentType, request.body);
    if (!parts)
        return std::nullopt;
    bool gotFile = false;
    p.contentType = "application/octet-stream";
    for (const MultipartPart& part : *parts) {
        if (part.name == "cacheControl" && !part.filename) {
            p.cacheControl = QString::fromUtf8(part.content);
        } else if (!gotFile && (part.filename || part.name.isEmpty())) {
            p.bytes = part.content;
            if (!part.contentType.isEmpty())
                p.contentType = part.contentType;
            gotFile = true;
        }
    }
    if (!gotFile)
        return std::nullopt;
    return p;
}

} // namespace

Reply Storage::handle(const Request& request, const QString& path)
{
    // Public objects are plain links: no key needed, as on the hosted project.
    if (path.startsWith(QLatin1String("object/public/")) && request.method == "GET") {
        const QString rest = path.mid(14);
        const int slash = rest.indexOf(QLatin1Char('/'));
        if (slash <= 0)
            return storageError(400, QStringLiteral("Invalid path"),
                                QStringLiteral("Invalid path"));
        return download(rest.left(slash), rest.mid(slash + 1), nullptr);
    }
    const Authenticated who = context_.authenticate(request, true);
    if (who.failure != AuthFailure::None)
        return storageError(who.failure == AuthFailure::ExpiredToken ? 401 : 400,
                            QStringLiteral("Unauthorized"), who.message());
    if (!path.startsWith(QLatin1String("object/")))
        return storageError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
    const QString rest = path.mid(7);
    const int slash = rest.indexOf(QLatin1Char('/'));
    const QString bucket = slash < 0 ? rest : rest.left(slash);
    const QString name = slash < 0 ? QString() : rest.mid(slash + 1);
    if (request.method == "DELETE" && name.isEmpty())
        return removeMany(request, who.caller, bucket);
    if (request.method == "POST" || request.method == "PUT") {
        const bool upsert =
            request.method == "PUT" || request.header("x-upsert").trimmed().toLower() == "true";
        return upload(request, who.caller, bucket, name, upsert);
    }
    if (request.method == "GET")
        return download(bucket, name, &who.caller);
    if (request.method == "DELETE") {
        Request one = request;
        one.body = toJson(QJsonObject{{"prefixes", QJsonArray{name}}});
        return removeMany(one, who.caller, bucket);
    }
    return storageError(405, QStringLiteral("Method not allowed"),
                        QStringLiteral("Method not allowed"));
}

Reply Storage::upload(const Request& request, const Caller& caller, const QString& bucket,
                      const QString& name, bool upsert)
{
    const QString file = context_.objectFile(bucket, name);
    if (file.isEmpty())
        return storageError(400, QStringLiteral("Invalid key"),
                            QStringLiteral("Invalid key: %1").arg(name));
    if (!caller.isUser())
        return storageError(403, QStringLiteral("Unauthorized"),
                            QStringLiteral("new row violates row-level security policy"));
    if (request.body.size() > kMaxObjectBytes)
        return storageError(413, QStringLiteral("Payload too large"),
                            QStringLiteral("The object exceeded the maximum allowed size"));
    const auto payload = readPayload(request);
    if (!payload)
        return storageError(400, QStringLiteral("Invalid body"),
                            QStringLiteral("The multipart body holds no file"));
    // Both come back as headers of every download: a line break would let the uploader write
    // headers of their own into answers to others.
    if (!headerValueIsSafe(payload->contentType) ||
        !headerValueIsSafe(payload->cacheControl.toUtf8()))
        return storageError(
            400, QStringLiteral("Invalid header"),
            QStringLiteral("contentType and cacheControl may not hold control characters"));
    const QJsonObject metadata{{"mimetype", QString::fromUtf8(payload->contentType)},
                               {"size", double(payload->bytes.size())},
                               {"cacheControl", payload->cacheControl.isEmpty()
                                                    ? QStringLiteral("max-age=3600")
                                                    : payload->cacheControl},
                               {"eTag", QString::fromLatin1(sha256Hex(payload->bytes).left(32))}};

    if (auto e = context_.beginAs(caller))
        return fromDb(*e);
    QByteArray sql = "INSERT INTO storage.objects (bucket_id, name, owner, metadata) "
                     "VALUES ($1, $2, auth.uid(), $3::jsonb) ";
    sql += upsert ? "ON CONFLICT (bucket_id, name) DO UPDATE SET metadata = EXCLUDED.metadata, "
                    "owner = EXCLUDED.owner, updated_at = now() "
                  : "ON CONFLICT (bucket_id, name) DO NOTHING ";
    sql += "RETURNING id";
    const DbResult r = context_.api().exec(sql, {bucket.toUtf8(), name.toUtf8(), toJson(metadata)});
    if (!r.ok()) {
        context_.finish(false);
        return fromDb(*r.error);
    }
    if (r.rows.isEmpty()) {
        context_.finish(false);
        return storageError(409, QStringLiteral("Duplicate"),
                            QStringLiteral("The resource already exists"));
    }
    // The row is committed only once the bytes are safely on disk.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(payload->bytes) != payload->bytes.size() ||
        !out.commit()) {
        context_.finish(false);
        return storageError(500, QStringLiteral("Internal"),
                            QStringLiteral("Could not store the object"));
    }
    if (auto e = context_.finish(true)) {
        // A new object's bytes leave with its row; an overwrite cannot be taken back here.
        if (!upsert)
            QFile::remove(file);
        return fromDb(*e);
    }
    return Reply::json(200, QJsonObject{{"Key", bucket + QLatin1Char('/') + name},
                                        {"Id", QString::fromUtf8(r.value(0, 0))}});
}

Reply Storage::download(const QString& bucket, const QString& name, const Caller* caller)
{
    const QString file = context_.objectFile(bucket, name);
    if (file.isEmpty())
        return storageError(400, QStringLiteral("Invalid key"), QStringLiteral("Invalid key"));
    DbResult r;
    if (caller) {
        if (auto e = context_.beginAs(*caller))
            return fromDb(*e);
        r = context_.api().exec("SELECT metadata::text FROM storage.objects "
                                "WHERE bucket_id = $1 AND name = $2",
                                {bucket.toUtf8(), name.toUtf8()});
        context_.finish(true);
    } else {
        r = context_.admin().exec("SELECT o.metadata::text FROM storage.objects o "
                                  "JOIN storage.buckets b ON b.id = o.bucket_id "
                                  "WHERE b.public AND o.bucket_id = $1 AND o.name = $2",
                                  {bucket.toUtf8(), name.toUtf8()});
    }
    if (!r.ok() && r.error->unavailable())
        return fromDb(*r.error);
    if (!r.ok() || r.rows.isEmpty())
        return storageError(404, QStringLiteral("not_found"), QStringLiteral("Object not found"));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return storageError(404, QStringLiteral("not_found"), QStringLiteral("Object not found"));
    const QJsonObject metadata = QJsonDocument::fromJson(r.value(0, 0)).object();
    Reply reply = Reply::raw(200, in.readAll(), metadata.value("mimetype").toString().toUtf8());
    reply.withHeader("Cache-Control", metadata.value("cacheControl").toString().toUtf8());
    // Files are served as the uploader typed them, from the backend's own origin: a browser must
    // neither guess another type nor run a stored page's scripts with that origin's rights.
    reply.withHeader("X-Content-Type-Options", "nosniff");
    reply.withHeader("Content-Security-Policy", "default-src 'none'; sandbox");
    return reply;
}

Reply Storage::removeMany(const Request& request, const Caller& caller, const QString& bucket)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.object().value("prefixes").isArray())
        return storageError(400, QStringLiteral("Invalid body"),
                            QStringLiteral("body must be {\"prefixes\": [...]}"));
    QStringList names;
    for (const QJsonValue& v : doc.object().value("prefixes").toArray()) {
        if (v.isString() && !context_.objectFile(bucket, v.toString()).isEmpty())
            names.append(v.toString());
    }
    QJsonArray removed;
    if (names.isEmpty())
        return Reply::json(200, removed);
    if (auto e = context_.beginAs(caller))
        return fromDb(*e);
    // Row security keeps the rows of other owners: only the caller's own objects go.
    const DbResult r =
        context_.api().exec("DELETE FROM storage.objects WHERE bucket_id = $1 "
                            "AND name IN (SELECT json_array_elements_text($2::json)) "
                            "RETURNING name, id, metadata::text",
                            {bucket.toUtf8(), toJson(QJsonArray::fromStringList(names))});
    if (!r.ok()) {
        context_.finish(false);
        return fromDb(*r.error);
    }
    if (auto e = context_.finish(true))
        return fromDb(*e);
    for (int i = 0; i < r.rows.size(); ++i) {
        const QString name = QString::fromUtf8(r.value(i, 0));
        QFile::remove(context_.objectFile(bucket, name));
        removed.append(QJsonObject{{"name", name},
                                   {"bucket_id", bucket},
                                   {"id", QString::fromUtf8(r.value(i, 1))},
                                   {"metadata", QJsonDocument::fromJson(r.value(i, 2)).object()}});
    }
    return Reply::json(200, removed);
}

} // namespace zered::localbackend
