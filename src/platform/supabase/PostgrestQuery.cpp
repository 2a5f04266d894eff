#include "platform/supabase/PostgrestQuery.h"

#include "platform/Workers.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <algorithm>
#include <memory>

namespace zered {

namespace {
// Structural characters of PostgREST stay readable; everything else that is not unreserved is
// percent-encoded, so a value can never add a parameter or end the query.
QString encode(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, ",()*"));
}

QString cleanColumns(const QString& columns)
{
    QString out;
    bool quoted = false;
    for (QChar c : columns) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c.isSpace() && !quoted)
            continue;
        out.append(c);
    }
    return out;
}

QString listItem(const QString& value)
{
    static const QString special = QStringLiteral(",()\"\\");
    bool needsQuotes = false;
    for (QChar c : value) {
        if (special.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The table a REST address names (/rest/v1/<table>).
QString tableOf(const QUrl& url)
{
    return url.path().section(QLatin1Char('/'), -1);
}

// Answers at least this large are parsed off the GUI thread.
constexpr qsizetype offThreadDecodeBytes = 512 * 1024;

struct Decoded
{
    QJsonValue value;
    std::optional<Error> error;
};

// Limits the pages of executeAll(); a page is meant to be a quarter of the answer size cap.
constexpr qint64 maxPageRows = 50000;
// Pages at least this long are joined to the rows before them on a worker.
constexpr qsizetype offThreadJoinRows = 2000;

// The answer to a request, its status checked.
QCoro::Task<HttpResponse> send(SupabaseClient* client, QByteArray method, QUrl url, QByteArray body,
                               QByteArray prefer, bool single)
{
    HttpRequest req = co_await client->authorizedRequest(method, url);
    req.maxBodyBytes = client->maxResponseBytes();
    if (!body.isEmpty())
        req.setHeader("Content-Type", "application/json");
    if (!prefer.isEmpty())
        req.setHeader("Prefer", prefer);
    req.setHeader("Accept", single ? "application/vnd.pgrst.object+json" : "application/json");
    req.body = std::move(body);
    const bool write = method != "GET" && method != "HEAD";
    const QString table = tableOf(url);
    // A read already in flight may not hold this write: later readers must not join it.
    if (write)
        client->sharedReads().forget(table + QLatin1Char('\n'));
    HttpResponse response = co_await client->http().send(std::move(req), HttpService::Rest);
    if (write)
        client->sharedReads().forget(table + QLatin1Char('\n'));
    co_return response;
}

QCoro::Task<QJsonValue> run(SupabaseClient* client, QByteArray method, QUrl url, QByteArray body,
                            QByteArray prefer, bool single, bool minimal)
{
    HttpResponse response = co_await send(client, std::move(method), std::move(url),
                                          std::move(body), std::move(prefer), single);
    if (minimal && response.body.trimmed().isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    if (response.body.size() < offThreadDecodeBytes)
        co_return SupabaseHttp::decodeJson(response.body);
    // A large answer is parsed on a worker so the screens keep moving meanwhile.
    auto decoded = QtConcurrent::run(Workers::pool(), [body = std::move(response.body)]() {
        Decoded out;
        try {
            out.value = SupabaseHttp::decodeJson(body);
        } catch (const Error& error) {
            out.error = error;
        }
        return out;
    });
    const Decoded out = co_await decoded;
    if (out.error)
        throw *out.error;
    co_return out.value;
}

// The rows a read answers, kept as the answer's bytes; bodyBytes receives the size of the body.
QCoro::Task<JsonRows> readRows(SupabaseClient* client, QUrl url, qsizetype* bodyBytes)
{
    HttpResponse response = co_await send(client, "GET", std::move(url), {}, {}, false);
    *bodyBytes = response.body.size();
    if (response.body.size() < offThreadDecodeBytes)
        co_return JsonRows::parse(std::move(response.body));
    // Checking a large answer takes a few milliseconds a megabyte: on a worker.
    struct Checked
    {
        std::optional<JsonRows> rows;
        std::optional<Error> error;
    };
    auto checked = QtConcurrent::run(Workers::pool(), [body = std::move(response.body)]() mutable {
        Checked out;
        try {
            out.rows = JsonRows::parse(std::move(body));
        } catch (const Error& error) {
            out.error = error;
        }
        return out;
    });
    Checked out = co_await checked;
    if (out.error)
        throw *out.error;
    co_return std::move(*out.rows);
}

QString sharedReadKey(const HttpRequest& request)
{
    // Who asks is part of the key: row-level security gives each bearer its own rows.
    return tableOf(request.url) + QLatin1Char('\n') + request.url.toString(QUrl::FullyEncoded)
           + QLatin1Char('\n') + QString::fromLatin1(request.header("Authorization"));
}

// The rows read so far, each kept once by its unique column.
struct JoinedRows
{
    JsonRows rows;
    QSet<QString> seen;
};

void joinPage(JoinedRows& joined, JsonRows part, const QString& uniqueColumn)
{
    const QByteArray column = uniqueColumn.toLatin1();
    QList<bool> twice(part.size(), false);
    bool anyTwice = false;
    for (qsizetype i = 0; i < part.size(); ++i) {
        // A row inserted ahead of the pages while they are read shifts the later ones by one:
        // the row seen twice is kept once.
        const JsonField id = part.row(i).value(QLatin1StringView(column));
        if (id.isUndefined() || id.isNull())
            continue;
        const QString key = id.isString() ? id.toString() : QString::number(id.toDouble(), 'g', 17);
        if (joined.seen.contains(key)) {
            twice[i] = anyTwice = true;
            continue;
        }
        joined.seen.insert(key);
    }
    if (anyTwice)
        part.removeRows(twice);
    joined.rows.append(part);
}

QCoro::Task<JsonRows> readPages(SupabaseClient* client, QUrl url, QString query,
                                QString uniqueColumn, int pageSize)
{
    // Grown in place by one thread at a time, never copied: a copy would be taken apart (every
    // key of every row seen) by whichever thread let go of it last.
    const auto joined = std::make_shared<JoinedRows>();
    qint64 offset = 0;
    int size = std::max(1, pageSize);
    bool smallerAsked = false;
    for (;;) {
        QUrl pageUrl = url;
        pageUrl.setQuery((query.isEmpty() ? QString() : query + QLatin1Char('&'))
                             + QStringLiteral("limit=%1&offset=%2").arg(size).arg(offset),
                         QUrl::StrictMode);
        JsonRows part;
        qsizetype pageBytes = 0;
        bool smaller = false;
        try {
            part = co_await readRows(client, pageUrl, &pageBytes);
        } catch (const Error& error) {
            if (error.code() != HttpOutcome::tooLargeCode || size == 1)
                throw;
            smaller = true;
        }
        if (smaller) {
            size = std::max(1, size / 2);
            smallerAsked = true;
            continue;
        }
        // One page holds everything: handed on as it came.
        if (offset == 0 && part.size() < size)
            co_return part;
        const qsizetype rows = part.size();
        const bool last = rows < size;
        if (rows < offThreadJoinRows && !(last && joined->seen.size() >= offThreadJoinRows)) {
            joinPage(*joined, part, uniqueColumn);
        } else {
            // Tens of thousands of rows take the GUI thread several frames to key and copy, and
            // as long to let go of: the page and, once the last one is in, the keys of every
            // row are released on the worker.
            auto work = QtConcurrent::run(Workers::pool(),
                                          [joined, part = std::move(part), uniqueColumn, last] {
                                              joinPage(*joined, part, uniqueColumn);
                                              if (last)
                                                  joined->seen = {};
                                          });
            co_await work;
        }
        offset += rows;
        if (last)
            break;
        // Every page makes the server sort and skip the rows before it: as few pages as fit
        // comfortably under the cap, from the size of the rows seen so far.
        if (!smallerAsked && rows > 0) {
            const qint64 perRow = std::max<qint64>(1, pageBytes / rows);
            size = int(std::clamp<qint64>(client->maxResponseBytes() / 4 / perRow, size,
                                          maxPageRows));
        }
    }
    co_return JsonRows(joined->rows);
}
} // namespace

PostgrestQuery::PostgrestQuery(SupabaseClient& client, QString table)
    : client_(&client), table_(std::move(table))
{
}

PostgrestQuery& PostgrestQuery::select(const QString& columns)
{
    columns_ = cleanColumns(columns);
    if (action_ != Action::Select)
        returning_ = Returning::Representation;
    return *this;
}

PostgrestQuery& PostgrestQuery::insert(QJsonValue rows, Returning returning)
{
    action_ = Action::Insert;
    body_ = std::move(rows);
    returning_ = returning;
    return *this;
}

PostgrestQuery& PostgrestQuery::upsert(QJsonValue rows, const QString& onConflict, Returning returning)
{
    action_ = Action::Upsert;
    body_ = std::move(rows);
    onConflict_ = onConflict;
    returning_ = returning;
    return *this;
}

PostgrestQuery& PostgrestQuery::update(QJsonObject values, Returning returning)
{
    action_ = Action::Update;
    body_ = values;
    returning_ = returning;
    return *this;
}

PostgrestQuery& PostgrestQuery::remove(Returning returning)
{
    action_ = Action::Delete;
    body_ = QJsonValue();
    returning_ = returning;
    return *this;
}

PostgrestQuery& PostgrestQuery::eq(const QString& column, const QString& value)
{
    filters_.append({column, QStringLiteral("eq.") + encode(value)});
    return *this;
}

PostgrestQuery& PostgrestQuery::eq(const QString& column, const QUuid& value)
{
    return eq(column, SupabaseJson::uuid(value));
}

PostgrestQuery& PostgrestQuery::eq(const QString& column, const char* value)
{
    return eq(column, QString::fromUtf8(value));
}

PostgrestQuery& PostgrestQuery::eq(const QString& column, qint64 value)
{
    return eq(column, QString::number(value));
}

PostgrestQuery& PostgrestQuery::eq(const QString& column, bool value)
{
    return eq(column, value ? QStringLiteral("true") : QStringLiteral("false"));
}

PostgrestQuery& PostgrestQuery::in(const QString& column, const QStringList& values)
{
    QStringList items;
    items.reserve(values.size());
    for (const QString& v : values)
        items.append(listItem(v));
    filters_.append({column, QStringLiteral("in.(") + encode(items.join(QLatin1Char(','))) + QLatin1Char(')')});
    return *this;
}

PostgrestQuery& PostgrestQuery::in(const QString& column, const QList<QUuid>& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const QUuid& id : values)
        texts.append(SupabaseJson::uuid(id));
    return in(column, texts);
}

PostgrestQuery& PostgrestQuery::order(const QString& column, Order direction, Nulls nulls)
{
    orders_.append(column + (direction == Order::Ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"))
                   + (nulls == Nulls::First ? QStringLiteral(".nullsfirst") : QStringLiteral(".nullslast")));
    return *this;
}

PostgrestQuery& PostgrestQuery::limit(int count)
{
    limit_ = count;
    return *this;
}

PostgrestQuery& PostgrestQuery::single()
{
    single_ = true;
    return *this;
}

QByteArray PostgrestQuery::method() const
{
    switch (action_) {
    case Action::Select:
        return "GET";
    case Action::Insert:
    case Action::Upsert:
        return "POST";
    case Action::Update:
        return "PATCH";
    case Action::Delete:
        return "DELETE";
    }
    return "GET";
}

QString PostgrestQuery::encodedQuery() const
{
    QStringList parts;
    if (columns_)
        parts.append(QStringLiteral("select=") + encode(*columns_));
    for (const auto& [column, condition] : filters_)
        parts.append(encode(column) + QLatin1Char('=') + condition);
    if (!orders_.isEmpty())
        parts.append(QStringLiteral("order=") + encode(orders_.join(QLatin1Char(','))));
    if (limit_)
        parts.append(QStringLiteral("limit=") + QString::number(*limit_));
    if (action_ == Action::Upsert && !onConflict_.isEmpty())
        parts.append(QStringLiteral("on_conflict=") + encode(cleanColumns(onConflict_)));
    return parts.join(QLatin1Char('&'));
}

QByteArray PostgrestQuery::body() const
{
    if (action_ == Action::Select || action_ == Action::Delete)
        return {};
    if (body_.isArray())
        return QJsonDocument(body_.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(body_.toObject()).toJson(QJsonDocument::Compact);
}

QByteArray PostgrestQuery::preferHeader() const
{
    if (action_ == Action::Select)
        return {};
    QByteArray prefer = returning_ == Returning::Representation ? "return=representation" : "return=minimal";
    if (action_ == Action::Upsert)
        prefer = "resolution=merge-duplicates," + prefer;
    return prefer;
}

QCoro::Task<QJsonValue> PostgrestQuery::execute() const
{
    if (!body_.isUndefined() && !body_.isNull() && !body_.isArray() && !body_.isObject()
        && action_ != Action::Select && action_ != Action::Delete)
        throw Error(Error::Kind::Other, QStringLiteral("A row body must be a JSON object or array."));
    QUrl url = client_->url(QStringLiteral("/rest/v1/") + table_);
    const QString query = encodedQuery();
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    const bool minimal = action_ != Action::Select && returning_ == Returning::Minimal;
    return run(client_, method(), url, body(), preferHeader(), single_, minimal);
}

QCoro::Task<QJsonValue> PostgrestQuery::executeAll(QString uniqueColumn, int pageSize) const
{
    if (action_ != Action::Select || single_ || limit_)
        co_return co_await execute();
    const JsonRows rows = co_await executeAllRows(std::move(uniqueColumn), pageSize);
    co_return QJsonValue(rows.toJsonArray());
}

QCoro::Task<JsonRows> PostgrestQuery::executeAllRows(QString uniqueColumn, int pageSize) const
{
    if (action_ != Action::Select || single_)
        throw Error(Error::Kind::Other, QStringLiteral("Only a read of rows answers rows."));
    SupabaseClient* client = client_;
    QUrl url = client_->url(QStringLiteral("/rest/v1/") + table_);
    if (limit_) {
        url.setQuery(encodedQuery(), QUrl::StrictMode);
        qsizetype bytes = 0;
        co_return co_await readRows(client, url, &bytes);
    }
    PostgrestQuery paged = *this;
    paged.orders_.append(uniqueColumn + QStringLiteral(".asc"));
    const QString query = paged.encodedQuery();
    url.setQuery(query, QUrl::StrictMode);
    const HttpRequest probe = co_await client->authorizedRequest("GET", url);
    const QString key = sharedReadKey(probe) + QLatin1Char('\n') + QString::number(pageSize);
    url.setQuery(QString());
    auto read = client->sharedReads().run(key, [client, url, query, uniqueColumn, pageSize] {
        return readPages(client, url, query, uniqueColumn, pageSize);
    });
    co_return co_await std::move(read);
}

} // namespace zered
