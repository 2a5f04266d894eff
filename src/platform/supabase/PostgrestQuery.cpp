#include "platform/supabase/PostgrestQuery.h"

#include "platform/Log.h"
#include "platform/Workers.h"
#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseJson.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <limits>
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

// What a page's answer says besides its rows.
struct PageAnswer
{
    qsizetype bodyBytes = 0;
    QByteArray contentRange;
};

// The answer to a request; `page`, when given, receives what it says besides its rows.
QCoro::Task<HttpResponse> send(SupabaseClient* client, QByteArray method, QUrl url, QByteArray body,
                               QByteArray prefer, bool single, PageAnswer* page = nullptr)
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
    if (page) {
        page->bodyBytes = response.body.size();
        page->contentRange = response.header("Content-Range");
    }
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

// The rows a read answers, kept as the answer's bytes.
QCoro::Task<JsonRows> readRows(SupabaseClient* client, QUrl url, QByteArray prefer,
                               PageAnswer* page = nullptr)
{
    HttpResponse response =
        co_await send(client, "GET", std::move(url), {}, std::move(prefer), false, page);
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
    return tableOf(request.url) + QLatin1Char('\n') + request.url.toString(QUrl::FullyEncoded) +
           QLatin1Char('\n') + QString::fromLatin1(request.header("Authorization"));
}

// The number of rows the request matched, from a Content-Range such as "0-999/3500" or "*/0";
// none when the server did not count them ("0-999/*").
std::optional<qint64> countedRows(const QByteArray& contentRange)
{
    const qsizetype slash = contentRange.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    if (!ok || total < 0)
        return std::nullopt;
    return total;
}

// One column of a paged read's order; the last one of a read is unique.
struct SortKey
{
    QString column;
    bool descending = false;
    bool nullsFirst = false;
};

// A value of a row as an operand of a logic tree, in double quotes: a comma, a parenthesis or a
// colon of a timestamp in it stays part of the value.
QString operand(const QJsonValue& value)
{
    QString text;
    if (value.isString()) {
        text = value.toString();
    } else if (value.isBool()) {
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else if (value.isDouble()) {
        constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
        const qint64 whole = value.toInteger(notWhole);
        text =
            whole != notWhole ? QString::number(whole) : QString::number(value.toDouble(), 'g', 17);
    } else {
        text = QString::fromUtf8(
            value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    text.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The rows that come after `last` in the order of `keys`, as a logic tree:
// or(created_at.lt."t",created_at.is.null,and(created_at.eq."t",id.gt."x")) for
// created_at.desc.nullslast,id.asc.
QString rowsAfter(const QList<SortKey>& keys, const QJsonObject& last, qsizetype at = 0)
{
    const SortKey& key = keys[at];
    const QJsonValue value = last.value(key.column);
    const QString beyond =
        key.column + (key.descending ? QStringLiteral(".lt.") : QStringLiteral(".gt."));
    if (at + 1 == keys.size())
        return beyond + operand(value);
    const QString tied = rowsAfter(keys, last, at + 1);
    if (value.isNull()) {
        const QString nullTies = QStringLiteral("and(%1.is.null,%2)").arg(key.column, tied);
        return key.nullsFirst ? QStringLiteral("or(%1.not.is.null,%2)").arg(key.column, nullTies)
                              : nullTies;
    }
    QStringList either{beyond + operand(value)};
    if (!key.nullsFirst)
        either.append(key.column + QStringLiteral(".is.null"));
    either.append(QStringLiteral("and(%1.eq.%2,%3)").arg(key.column, operand(value), tied));
    return QStringLiteral("or(") + either.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The query parameter that asks for the rows after `last`.
QString rowsAfterParameter(const QList<SortKey>& keys, const QJsonObject& last)
{
    const QString tree = rowsAfter(keys, last);
    if (tree.startsWith(QLatin1String("or(")))
        return QStringLiteral("or=") + encode(tree.mid(2));
    if (tree.startsWith(QLatin1String("and(")))
        return QStringLiteral("and=") + encode(tree.mid(3));
    // A bare "id=gt.…" would compare with the quotes: inside a tree they delimit the value.
    return QStringLiteral("and=") + encode(QLatin1Char('(') + tree + QLatin1Char(')'));
}

// The values of the sort keys of a row; a row that lacks one cannot tell where the next page
// starts.
QJsonObject sortValues(const JsonRow& row, const QList<SortKey>& keys)
{
    QJsonObject values;
    for (const SortKey& key : keys) {
        const QJsonValue value = row.value(QLatin1StringView(key.column.toLatin1())).toJsonValue();
        if (value.isUndefined() || (value.isNull() && &key == &keys.last()))
            throw Error(Error::Kind::Decoding,
                        QStringLiteral("A paged read needs the column \"%1\" in every row.")
                            .arg(key.column));
        values.insert(key.column, value);
    }
    return values;
}

// The value of a row's unique column, as bytes that tell it from every other value.
QByteArray uniqueValue(const JsonRow& row, const SortKey& key, const QByteArray& column)
{
    const JsonField field = row.value(QLatin1StringView(column));
    if (field.isString())
        return field.toUtf8();
    if (field.isUndefined() || field.isNull())
        throw Error(
            Error::Kind::Decoding,
            QStringLiteral("A paged read needs the column \"%1\" in every row.").arg(key.column));
    // Not a text: its JSON, which no text's bytes can equal.
    return QJsonDocument(QJsonArray{field.toJsonValue()}).toJson(QJsonDocument::Compact);
}

// The number of rows a request matches, asked for with a limit of 0 so that no row comes; none when
// the server does not count. An answer to it past the size cap is thrown: it holds no row, so
// the server answers without regard to the rows asked for.
QCoro::Task<std::optional<qint64>> countRows(SupabaseClient* client, QUrl url)
{
    PageAnswer answer;
    co_await readRows(client, url, QByteArrayLiteral("count=exact"), &answer);
    co_return countedRows(answer.contentRange);
}

QCoro::Task<JsonRows> readPages(SupabaseClient* client, QUrl url, QString query,
                                QList<SortKey> keys, int pageSize)
{
    // The pages' answers, each kept as it came.
    JsonRows joined;
    // The unique values of the rows read. A server that answers rows again (one that does not
    // read the filter answers the first page at every page) neither doubles them nor keeps the
    // read going: a page with no row not yet read ends it.
    QSet<QByteArray> read;
    const QByteArray uniqueColumn = keys.last().column.toLatin1();
    std::optional<QJsonObject> after;
    int size = std::max(1, pageSize);
    // The most rows the server has been seen to answer at once.
    std::optional<int> serverCap;
    // The most rows one page brought: the server answers at least that many at once, so a page
    // shorter than that was not cut by it.
    qsizetype mostAnswered = 0;
    bool smallerAsked = false;
    // Rows the latest count says are still to be read; none when the server did not count.
    std::optional<qint64> unread;
    // The rows the first page's count says the list holds: what a read that stops short tells.
    std::optional<qint64> listed;
    // The page before came back short without being cut: it held every row the server had then.
    bool lastWasShort = false;
    for (;;) {
        QString pageQuery = query.isEmpty() ? QString() : query + QLatin1Char('&');
        if (after)
            pageQuery += rowsAfterParameter(keys, *after) + QLatin1Char('&');
        const auto pageUrl = [&](int limit) {
            QUrl out = url;
            out.setQuery(pageQuery + QStringLiteral("limit=%1").arg(limit), QUrl::StrictMode);
            return out;
        };
        // The first page is counted, so that a page cut short by the server is told from the
        // last one, and so is a page that should hold all the rest: rows written after the first
        // count may lie beyond it, and only a count of its own says whether they do. Counting
        // every page would make the server count the rest of the table once a page; a page that
        // may hold the rest costs no more to count than to answer.
        const bool counted = !after || lastWasShort || (unread && *unread <= size);
        JsonRows part;
        PageAnswer answer;
        std::optional<Error> refused;
        try {
            const QByteArray prefer = counted ? QByteArrayLiteral("count=exact") : QByteArray();
            part = co_await readRows(client, pageUrl(size), prefer, &answer);
        } catch (const Error& error) {
            if (error.code() != HttpOutcome::tooLargeCode)
                throw;
            refused = error;
        }
        if (refused) {
            // Half the rows the refused page held (rounded up): a page asked for a thousand rows
            // may have held thirty, and halving the rows asked for would download the cap's
            // worth again at each step down to them. The rows still unread, once a page has
            // counted them, say how many it held; before that, a count of its own tells.
            qint64 held = size;
            std::optional<qint64> matching = unread;
            if (!matching) {
                bool endless = false;
                try {
                    matching = co_await countRows(client, pageUrl(0));
                } catch (const Error& error) {
                    if (error.code() != HttpOutcome::tooLargeCode)
                        throw;
                    endless = true;
                }
                // Asked for no row, it answered past the cap all the same: a page of fewer rows
                // would be cut there too, each after the cap's worth of bytes.
                if (endless)
                    throw *refused;
            }
            if (matching && *matching > 0)
                held = std::min(held, *matching);
            if (serverCap)
                held = std::min<qint64>(held, *serverCap);
            if (held <= 1)
                throw *refused;
            size = int((held + 1) / 2);
            smallerAsked = true;
            continue;
        }
        const qsizetype rows = part.size();
        const std::optional<qint64> matched =
            counted ? countedRows(answer.contentRange) : std::nullopt;
        if (counted)
            unread = matched;
        if (!after)
            listed = matched;
        // One page holds everything: handed on as it came.
        if (!after && (rows == 0 || (unread && *unread <= rows)))
            co_return part;
        QList<bool> again(rows, false);
        qsizetype fresh = 0;
        for (qsizetype i = 0; i < rows; ++i) {
            const qsizetype before = read.size();
            read.insert(uniqueValue(part.row(i), keys.last(), uniqueColumn));
            again[i] = read.size() == before;
            fresh += again[i] ? 0 : 1;
        }
        if (rows > 0 && fresh == 0) {
            zlog(QStringLiteral("[SupabaseRest] The server answered only rows already read of "
                                "\"%1\"; the read ends with the %2 rows read.")
                     .arg(tableOf(url))
                     .arg(joined.size()));
            // The caller tells its user, unless the server's count says every row is in.
            if (!listed || *listed > joined.size())
                joined.setShortRead(ShortRead{joined.size(), listed});
            break;
        }
        if (unread)
            *unread -= fresh;
        // Only a counted page uses its count up: an uncounted one is asked for when more rows are
        // left than it may hold. Without counts, the read ends at an empty page.
        const bool end = rows == 0 || (unread && *unread <= 0);
        // The next page starts after the last row answered, read before or not.
        const QJsonObject tail = end ? QJsonObject() : sortValues(part.row(rows - 1), keys);
        if (fresh < rows)
            part.removeRows(again);
        joined.append(part);
        if (end)
            break;
        after = tail;
        // A page shorter than asked is the server's cap when its count says more rows matched,
        // or, uncounted, when it is no shorter than any page before; otherwise rows were deleted
        // meanwhile, and the page held all there were: the pages after it keep their size.
        lastWasShort = false;
        if (rows < size) {
            if (matched ? rows < *matched : rows >= mostAnswered)
                serverCap = int(rows);
            else
                lastWasShort = true;
        }
        mostAnswered = std::max(mostAnswered, rows);
        // As few pages as fit comfortably under the size cap, from the size of the rows seen so
        // far, and never more rows than the server answers.
        if (!smallerAsked) {
            const qint64 perRow = std::max<qint64>(1, answer.bodyBytes / rows);
            size =
                int(std::clamp<qint64>(client->maxResponseBytes() / 4 / perRow, size, maxPageRows));
        }
        if (serverCap)
            size = std::min(size, *serverCap);
    }
    co_return joined;
}
} // namespace

PostgrestQuery::PostgrestQuery(SupabaseClient& client, QString table)
    : client_(&client)
    , table_(std::move(table))
{}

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

PostgrestQuery& PostgrestQuery::upsert(QJsonValue rows, const QString& onConflict,
                                       Returning returning)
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
    filters_.append(
        {column, QStringLiteral("in.(") + encode(items.join(QLatin1Char(','))) + QLatin1Char(')')});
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
    orders_.append({column, direction, nulls});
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
    if (!orders_.isEmpty()) {
        QStringList terms;
        for (const OrderTerm& term : orders_) {
            QString text =
                term.column + (term.direction == Order::Ascending ? QStringLiteral(".asc")
                                                                  : QStringLiteral(".desc"));
            if (term.nulls)
                text += *term.nulls == Nulls::First ? QStringLiteral(".nullsfirst")
                                                    : QStringLiteral(".nullslast");
            terms.append(text);
        }
        parts.append(QStringLiteral("order=") + encode(terms.join(QLatin1Char(','))));
    }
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
    QByteArray prefer =
        returning_ == Returning::Representation ? "return=representation" : "return=minimal";
    if (action_ == Action::Upsert)
        prefer = "resolution=merge-duplicates," + prefer;
    return prefer;
}

QCoro::Task<QJsonValue> PostgrestQuery::execute() const
{
    if (!body_.isUndefined() && !body_.isNull() && !body_.isArray() && !body_.isObject() &&
        action_ != Action::Select && action_ != Action::Delete)
        throw Error(Error::Kind::Other,
                    QStringLiteral("A row body must be a JSON object or array."));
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
        co_return co_await readRows(client, url, {});
    }
    PostgrestQuery paged = *this;
    // The order of the pages, up to the first unique column: the rows after a row are known by it.
    QList<SortKey> keys;
    for (const OrderTerm& term : orders_) {
        const bool descending = term.direction == Order::Descending;
        // PostgreSQL puts nulls last going up and first going down unless told.
        keys.append(
            {term.column, descending, term.nulls ? *term.nulls == Nulls::First : descending});
        if (term.column == uniqueColumn)
            break;
    }
    if (keys.isEmpty() || keys.last().column != uniqueColumn) {
        paged.orders_.append({uniqueColumn, Order::Ascending, std::nullopt});
        keys.append({uniqueColumn, false, false});
    }
    const QString query = paged.encodedQuery();
    url.setQuery(query, QUrl::StrictMode);
    const HttpRequest probe = co_await client->authorizedRequest("GET", url);
    const QString key = sharedReadKey(probe) + QLatin1Char('\n') + QString::number(pageSize);
    url.setQuery(QString());
    auto read = client->sharedReads().run(key, [client, url, query, keys, pageSize] {
        return readPages(client, url, query, keys, pageSize);
    });
    co_return co_await std::move(read);
}

} // namespace zered
