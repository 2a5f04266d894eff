#include "platform/supabase/PostgrestQuery.h"

#include "platform/supabase/SupabaseClient.h"
#include "platform/supabase/SupabaseJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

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

QCoro::Task<QJsonValue> run(SupabaseClient* client, QByteArray method, QUrl url, QByteArray body,
                            QByteArray prefer, bool single, bool minimal)
{
    HttpRequest req = co_await client->authorizedRequest(method, url);
    if (!body.isEmpty())
        req.setHeader("Content-Type", "application/json");
    if (!prefer.isEmpty())
        req.setHeader("Prefer", prefer);
    req.setHeader("Accept", single ? "application/vnd.pgrst.object+json" : "application/json");
    req.body = std::move(body);
    const HttpResponse response = co_await client->http().send(std::move(req), HttpService::Rest);
    if (minimal && response.body.trimmed().isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    co_return SupabaseHttp::decodeJson(response.body);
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

} // namespace zered
