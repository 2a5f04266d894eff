#include "Rest.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace zered::localbackend {

namespace {

const QSet<QString> kReserved = {"select", "order", "limit", "offset", "on_conflict", "columns"};
const QSet<QString> kOperators = {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "is", "in"};

struct Parsed
{
    QStringList select;          // empty: every column
    QList<Condition> where;
    QList<Order> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
    QStringList onConflict;
    QStringList columns;
};

struct Prefer
{
    bool representation = false;
    QString resolution;          // "merge-duplicates", "ignore-duplicates" or empty
};

Prefer parsePrefer(const Request& request)
{
    Prefer prefer;
    for (const QByteArray& token : request.header("prefer").split(',')) {
        const QByteArray t = token.trimmed();
        if (t == "return=representation")
            prefer.representation = true;
        else if (t.startsWith("resolution="))
            prefer.resolution = QString::fromUtf8(t.mid(11));
    }
    return prefer;
}

bool wantsObject(const Request& request)
{
    return request.header("accept").contains("application/vnd.pgrst.object+json");
}

Reply unknownColumn(const Table& table, const QString& column)
{
    return Rest::error(400, "42703",
                       QStringLiteral("column %1.%2 does not exist").arg(table.name, column));
}

std::variant<Parsed, Reply> parseQuery(const Request& request, const Table& table)
{
    Parsed parsed;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    auto columnList = [&](const QString& text, QStringList& out) -> std::optional<Reply> {
        for (QString item : text.split(QLatin1Char(','))) {
            item = item.trimmed();
            if (item == QLatin1String("*")) {
                out.clear();
                out.append(QStringLiteral("*"));
                continue;
            }
            if (!identifier.match(item).hasMatch())
                return Rest::error(400, "PGRST100",
                                   QStringLiteral("failed to parse column list \"%1\"").arg(text),
                                   QStringLiteral("unexpected \"%1\"").arg(item));
            if (!table.has(item))
                return unknownColumn(table, item);
            out.append(item);
        }
        return std::nullopt;
    };
    auto number = [](const QString& text) -> std::optional<qint64> {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok || v < 0)
            return std::nullopt;
        return v;
    };

    for (const auto& [key, value] : request.queryItems()) {
        if (key == QLatin1String("select")) {
            if (auto e = columnList(value, parsed.select))
                return *e;
            if (parsed.select.contains(QStringLiteral("*")))
                parsed.select.clear();
        } else if (key == QLatin1String("columns")) {
            if (auto e = columnList(value, parsed.columns))
                return *e;
        } else if (key == QLatin1String("on_conflict")) {
            if (auto e = columnList(value, parsed.onConflict))
                return *e;
        } else if (key == QLatin1String("order")) {
            for (const QString& term : value.split(QLatin1Char(','))) {
                const QStringList parts = term.trimmed().split(QLatin1Char('.'));
                Order order;
                order.column = parts.value(0);
                if (!identifier.match(order.column).hasMatch())
                    return Rest::error(400, "PGRST100",
                                       QStringLiteral("failed to parse order (%1)").arg(value));
                if (!table.has(order.column))
                    return unknownColumn(table, order.column);
                for (int i = 1; i < parts.size(); ++i) {
                    const QString& p = parts[i];
                    if (p == QLatin1String("asc"))
                        order.descending = false;
                    else if (p == QLatin1String("desc"))
                        order.descending = true;
                    else if (p == QLatin1String("nullsfirst"))
                        order.nullsFirst = true;
                    else if (p == QLatin1String("nullslast"))
                        order.nullsFirst = false;
                    else
                        return Rest::error(400, "PGRST100",
                                           QStringLiteral("failed to parse order (%1)").arg(value));
                }
                parsed.order.append(order);
            }
        } else if (key == QLatin1String("limit") || key == QLatin1String("offset")) {
            const auto v = number(value);
            if (!v)
                return Rest::error(400, "PGRST100",
                                   QStringLiteral("failed to parse %1 (%2)").arg(key, value));
            (key == QLatin1String("limit") ? parsed.limit : parsed.offset) = v;
        } else {
            if (!identifier.match(key).hasMatch())
                return Rest::error(400, "PGRST100",
                                   QStringLiteral("failed to parse filter (%1)").arg(key),
                                   QStringLiteral("logic trees and embedded filters are not supported"));
            if (!table.has(key))
                return unknownColumn(table, key);
            auto condition = Rest::parseCondition(key, value);
            if (auto* message = std::get_if<QString>(&condition))
                return Rest::error(400, "PGRST100",
                                   QStringLiteral("failed to parse filter (%1)").arg(value), *message);
            parsed.where.append(std::get<Condition>(condition));
        }
    }
    return parsed;
}

QByteArray whereClause(const QList<Condition>& conditions, QList<Param>& params)
{
    if (conditions.isEmpty())
        return {};
    QList<QByteArray> parts;
    for (const Condition& c : conditions)
        parts.append(c.sql(params));
    return " WHERE " + parts.join(" AND ");
}

QByteArray selectList(const QStringList& columns, const QByteArray& alias)
{
    if (columns.isEmpty())
        return alias + ".*";
    QList<QByteArray> parts;
    for (const QString& c : columns)
        parts.append(alias + '.' + quoteIdent(c));
    return parts.join(", ");
}

QByteArray orderClause(const QList<Order>& orders)
{
    if (orders.isEmpty())
        return {};
    QList<QByteArray> parts;
    for (const Order& o : orders) {
        QByteArray part = "_z." + quoteIdent(o.column) + (o.descending ? " DESC" : " ASC");
        if (o.nullsFirst)
            part += *o.nullsFirst ? " NULLS FIRST" : " NULLS LAST";
        parts.append(part);
    }
    return " ORDER BY " + parts.join(", ");
}

// Wraps a row source into (json array, row count, first row as json).
QByteArray aggregate(const QByteArray& source)
{
    return "SELECT coalesce(json_agg(_q), '[]'::json)::text, count(*), (json_agg(_q) -> 0)::text "
           "FROM (" + source + ") _q";
}

// Runs a statement built by aggregate() as the caller and shapes the PostgREST answer.
Reply run(Context& context, const Request& request, const Caller& caller, const QByteArray& sql,
          const QList<Param>& params, int okStatus, bool returnBody)
{
    if (auto e = context.beginAs(caller))
        return Rest::fromDbError(*e, caller);
    const DbResult result = context.api->exec(sql, params);
    if (!result.ok()) {
        context.finish(false);
        return Rest::fromDbError(*result.error, caller);
    }
    const qint64 count = result.value(0, 1).toLongLong();
    const bool single = wantsObject(request);
    if (single && count != 1) {
        // A mutation that cannot answer with exactly one row is undone, as PostgREST does.
        context.finish(false);
        return Rest::error(406, "PGRST116",
                           QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                           QStringLiteral("The result contains %1 rows").arg(count));
    }
    context.finish(true);
    const QByteArray range = count == 0 ? QByteArray("*/*")
                                        : "0-" + QByteArray::number(count - 1) + "/*";
    if (!returnBody)
        return Reply::empty(okStatus == 200 ? 204 : okStatus).withHeader("Content-Range", range);
    if (single)
        return Reply::raw(okStatus, result.value(0, 2),
                          "application/vnd.pgrst.object+json; charset=utf-8")
            .withHeader("Content-Range", range);
    return Reply::raw(okStatus, result.value(0, 0), "application/json; charset=utf-8")
        .withHeader("Content-Range", range);
}

} // namespace

bool Table::has(const QString& column) const
{
    for (const Column& c : columns) {
        if (c.name == column)
            return true;
    }
    return false;
}

QStringList Table::primaryKey() const
{
    QStringList out;
    for (const Column& c : columns) {
        if (c.primaryKey)
            out.append(c.name);
    }
    return out;
}

QByteArray Table::qualified() const
{
    return "public." + quoteIdent(name);
}

QByteArray Condition::sql(QList<Param>& params) const
{
    const QByteArray col = "_z." + quoteIdent(column);
    auto bind = [&](const QString& value) {
        params.append(value.toUtf8());
        return "$" + QByteArray::number(params.size());
    };
    QByteArray expr;
    if (op == QLatin1String("is")) {
        const QString v = values.value(0);
        expr = col + (v == QLatin1String("null")        ? " IS NULL"
                      : v == QLatin1String("not_null")  ? " IS NOT NULL"
                      : v == QLatin1String("true")      ? " IS TRUE"
                      : v == QLatin1String("false")     ? " IS FALSE"
                                                        : " IS UNKNOWN");
    } else if (op == QLatin1String("in")) {
        if (values.isEmpty()) {
            expr = "false";
        } else {
            QList<QByteArray> binds;
            for (const QString& v : values)
                binds.append(bind(v));
            expr = col + " IN (" + binds.join(", ") + ")";
        }
    } else if (op == QLatin1String("like") || op == QLatin1String("ilike")) {
        QString pattern = values.value(0);
        pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
        expr = col + "::text " + (op == QLatin1String("like") ? "LIKE " : "ILIKE ") + bind(pattern);
    } else {
        static const QHash<QString, QByteArray> symbols = {
            {"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
        expr = col + ' ' + symbols.value(op) + ' ' + bind(values.value(0));
    }
    return negate ? "NOT (" + expr + ")" : expr;
}

std::variant<Condition, QString> Rest::parseCondition(const QString& column,
                                                      const QString& expression)
{
    Condition c;
    c.column = column;
    QString rest = expression;
    if (rest.startsWith(QLatin1String("not."))) {
        c.negate = true;
        rest = rest.mid(4);
    }
    const int dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("expected an operator and a value, as in eq.value");
    c.op = rest.left(dot);
    const QString value = rest.mid(dot + 1);
    if (!kOperators.contains(c.op))
        return QStringLiteral("unknown or unsupported operator \"%1\"").arg(c.op);
    if (c.op == QLatin1String("is")) {
        static const QSet<QString> allowed = {"null", "not_null", "true", "false", "unknown"};
        if (!allowed.contains(value.toLower()))
            return QStringLiteral("\"is\" takes null, not_null, true, false or unknown");
        c.values = {value.toLower()};
        return c;
    }
    if (c.op != QLatin1String("in")) {
        c.values = {value};
        return c;
    }
    if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')) || value.size() < 2)
        return QStringLiteral("\"in\" takes a list in parentheses, as in in.(a,b)");
    const QString inner = value.mid(1, value.size() - 2);
    if (inner.isEmpty())
        return c;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar ch = inner[i];
        if (quoted) {
            if (ch == QLatin1Char('\\') && i + 1 < inner.size())
                current += inner[++i];
            else if (ch == QLatin1Char('"'))
                quoted = false;
            else
                current += ch;
        } else if (ch == QLatin1Char('"')) {
            if (!current.isEmpty() || wasQuoted)
                return QStringLiteral("unexpected quote inside a list item");
            quoted = true;
            wasQuoted = true;
        } else if (ch == QLatin1Char(',')) {
            c.values.append(current);
            current.clear();
            wasQuoted = false;
        } else {
            if (wasQuoted)
                return QStringLiteral("text after a quoted list item");
            current += ch;
        }
    }
    if (quoted)
        return QStringLiteral("unterminated quote in list");
    c.values.append(current);
    return c;
}

Reply Rest::error(int status, const QString& code, const QString& message, const QString& details,
                  const QString& hint)
{
    return Reply::json(status, QJsonObject{{"code", code},
                                           {"message", message},
                                           {"details", details.isEmpty() ? QJsonValue() : details},
                                           {"hint", hint.isEmpty() ? QJsonValue() : hint}});
}

Reply Rest::fromDbError(const DbError& e, const Caller& caller)
{
    const QByteArray& s = e.sqlState;
    int status = 500;
    if (s == "42501")
        status = caller.role == QLatin1String("anon") ? 401 : 403;
    else if (s == "23505" || s == "23503")
        status = 409;
    else if (s == "42P01" || s == "42883")
        status = 404;
    else if (s.startsWith("08"))
        status = 503;
    else if (s.startsWith("22") || s.startsWith("23") || s.startsWith("42") || s == "P0001"
             || s == "21000")
        status = 400;
    return error(status, QString::fromLatin1(s), e.message, e.detail, e.hint);
}

std::optional<Table> Rest::table(const QString& name)
{
    const DbResult r = context_.admin->exec(
        "SELECT a.attname, t.typname, coalesce(a.attnum = ANY(i.indkey), false) "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "JOIN pg_type t ON t.oid = a.atttypid "
        "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary "
        "WHERE n.nspname = 'public' AND c.relname = $1 AND c.relkind IN ('r', 'v', 'p') "
        "ORDER BY a.attnum",
        {name.toUtf8()});
    if (!r.ok() || r.rows.isEmpty())
        return std::nullopt;
    Table t;
    t.name = name;
    for (int i = 0; i < r.rows.size(); ++i)
        t.columns.append(Column{QString::fromUtf8(r.value(i, 0)), QString::fromUtf8(r.value(i, 1)),
                                r.value(i, 2) == "t"});
    return t;
}

Reply Rest::handle(const Request& request, const Caller& caller, const QString& path)
{
    if (path.startsWith(QLatin1String("rpc/"))) {
        if (request.method != "POST")
            return error(405, "PGRST101", QStringLiteral("only POST is supported for functions"));
        return rpc(request, caller, path.mid(4));
    }
    const auto t = path.contains(QLatin1Char('/')) ? std::nullopt : table(path);
    if (!t)
        return error(404, "PGRST205",
                     QStringLiteral("Could not find the table 'public.%1' in the schema cache")
                         .arg(path));
    if (request.method == "GET" || request.method == "HEAD")
        return read(request, caller, *t);
    if (request.method == "POST")
        return insert(request, caller, *t);
    if (request.method == "PATCH")
        return update(request, caller, *t);
    if (request.method == "DELETE")
        return remove(request, caller, *t);
    return error(405, "PGRST117", QStringLiteral("Unsupported HTTP method: %1")
                                      .arg(QString::fromLatin1(request.method)));
}

Reply Rest::read(const Request& request, const Caller& caller, const Table& table)
{
    auto parsed = parseQuery(request, table);
    if (auto* e = std::get_if<Reply>(&parsed))
        return *e;
    const Parsed& q = std::get<Parsed>(parsed);
    QList<Param> params;
    QByteArray source = "SELECT " + selectList(q.select, "_z") + " FROM " + table.qualified()
                        + " AS _z" + whereClause(q.where, params) + orderClause(q.order);
    if (q.limit)
        source += " LIMIT " + QByteArray::number(*q.limit);
    if (q.offset)
        source += " OFFSET " + QByteArray::number(*q.offset);
    return run(context_, request, caller, aggregate(source), params, 200, true);
}

Reply Rest::insert(const Request& request, const Caller& caller, const Table& table)
{
    auto parsed = parseQuery(request, table);
    if (auto* e = std::get_if<Reply>(&parsed))
        return *e;
    const Parsed& q = std::get<Parsed>(parsed);
    if (!q.where.isEmpty())
        return error(400, "PGRST100", QStringLiteral("filters are not allowed on an insert"));

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray()))
        return error(400, "PGRST102", QStringLiteral("Empty or invalid json"));
    const QJsonArray rows = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    QStringList columns = q.columns;
    for (const QJsonValue& row : rows) {
        if (!row.isObject())
            return error(400, "PGRST102", QStringLiteral("All object keys must match"),
                         QStringLiteral("every element of the body must be an object"));
        if (!q.columns.isEmpty())
            continue;
        for (const QString& key : row.toObject().keys()) {
            if (!columns.contains(key))
                columns.append(key);
        }
    }
    for (const QString& c : columns) {
        if (!table.has(c))
            return error(400, "PGRST204",
                         QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                             .arg(c, table.name));
    }
    if (rows.isEmpty())
        return parsePrefer(request).representation
                   ? Reply::raw(201, "[]", "application/json; charset=utf-8")
                   : Reply::empty(201);

    const Prefer prefer = parsePrefer(request);
    const QByteArray body = doc.isArray() ? request.body : "[" + request.body + "]";
    QList<Param> params{body};
    QByteArray statement;
    if (columns.isEmpty()) {
        if (rows.size() != 1)
            return error(400, "PGRST102", QStringLiteral("All object keys must match"));
        statement = "INSERT INTO " + table.qualified() + " AS _z DEFAULT VALUES";
    } else {
        QList<QByteArray> quoted;
        for (const QString& c : columns)
            quoted.append(quoteIdent(c));
        statement = "INSERT INTO " + table.qualified() + " AS _z (" + quoted.join(", ")
                    + ") SELECT " + quoted.join(", ") + " FROM json_populate_recordset(NULL::"
                    + table.qualified() + ", $1::json)";
    }
    if (prefer.resolution == QLatin1String("merge-duplicates")
        || prefer.resolution == QLatin1String("ignore-duplicates")) {
        const QStringList target = q.onConflict.isEmpty() ? table.primaryKey() : q.onConflict;
        if (target.isEmpty())
            return error(400, "42P10", QStringLiteral("table %1 has no primary key to upsert on")
                                           .arg(table.name));
        QList<QByteArray> targetSql;
        for (const QString& c : target)
            targetSql.append(quoteIdent(c));
        QList<QByteArray> sets;
        if (prefer.resolution == QLatin1String("merge-duplicates")) {
            for (const QString& c : columns) {
                if (!target.contains(c))
                    sets.append(quoteIdent(c) + " = EXCLUDED." + quoteIdent(c));
            }
        }
        statement += " ON CONFLICT (" + targetSql.join(", ") + ") DO "
                     + (sets.isEmpty() ? QByteArray("NOTHING") : "UPDATE SET " + sets.join(", "));
    }
    statement += " RETURNING _z.*";
    const QByteArray sql = "WITH _m AS (" + statement + ") "
                           + aggregate("SELECT " + selectList(q.select, "_m") + " FROM _m");
    return run(context_, request, caller, sql, params, 201, prefer.representation);
}

Reply Rest::update(const Request& request, const Caller& caller, const Table& table)
{
    auto parsed = parseQuery(request, table);
    if (auto* e = std::get_if<Reply>(&parsed))
        return *e;
    const Parsed& q = std::get<Parsed>(parsed);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return error(400, "PGRST102", QStringLiteral("Empty or invalid json"),
                     QStringLiteral("an update takes one JSON object"));
    if (q.where.isEmpty())
        return error(400, "21000", QStringLiteral("UPDATE requires a WHERE clause"));
    const QStringList keys = doc.object().keys();
    for (const QString& c : keys) {
        if (!table.has(c))
            return error(400, "PGRST204",
                         QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                             .arg(c, table.name));
    }
    const Prefer prefer = parsePrefer(request);
    if (keys.isEmpty())
        return prefer.representation ? Reply::raw(200, "[]", "application/json; charset=utf-8")
                                     : Reply::empty(204);
    QList<Param> params{request.body};
    QList<QByteArray> sets;
    for (const QString& c : keys)
        sets.append(quoteIdent(c) + " = _r." + quoteIdent(c));
    const QByteArray statement = "UPDATE " + table.qualified() + " AS _z SET " + sets.join(", ")
                                 + " FROM json_populate_record(NULL::" + table.qualified()
                                 + ", $1::json) AS _r" + whereClause(q.where, params)
                                 + " RETURNING _z.*";
    const QByteArray sql = "WITH _m AS (" + statement + ") "
                           + aggregate("SELECT " + selectList(q.select, "_m") + " FROM _m");
    return run(context_, request, caller, sql, params, 200, prefer.representation);
}

Reply Rest::remove(const Request& request, const Caller& caller, const Table& table)
{
    auto parsed = parseQuery(request, table);
    if (auto* e = std::get_if<Reply>(&parsed))
        return *e;
    const Parsed& q = std::get<Parsed>(parsed);
    if (q.where.isEmpty())
        return error(400, "21000", QStringLiteral("DELETE requires a WHERE clause"));
    QList<Param> params;
    const QByteArray statement = "DELETE FROM " + table.qualified() + " AS _z"
                                 + whereClause(q.where, params) + " RETURNING _z.*";
    const QByteArray sql = "WITH _m AS (" + statement + ") "
                           + aggregate("SELECT " + selectList(q.select, "_m") + " FROM _m");
    return run(context_, request, caller, sql, params, 200, parsePrefer(request).representation);
}

Reply Rest::rpc(const Request& request, const Caller& caller, const QString& function)
{
    const DbResult fn = context_.admin->exec(
        "SELECT p.prorettype = 'void'::regtype, p.proretset, coalesce(p.proargnames, '{}')::text[] "
        "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = 'public' AND p.proname = $1",
        {function.toUtf8()});
    if (!fn.ok() || fn.rows.size() != 1)
        return error(404, "PGRST202",
                     QStringLiteral("Could not find the function public.%1 in the schema cache")
                         .arg(function));
    QJsonObject args;
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject())
            return error(400, "PGRST102", QStringLiteral("Empty or invalid json"));
        args = doc.object();
    }
    QString names = QString::fromUtf8(fn.value(0, 2));
    names = names.mid(1, names.size() - 2);
    const QStringList known = names.isEmpty() ? QStringList() : names.split(QLatin1Char(','));
    QList<Param> params;
    QList<QByteArray> named;
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (!known.contains(it.key()))
            return error(404, "PGRST202",
                         QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                             .arg(function, it.key()));
        params.append(it.value().isString() ? it.value().toString().toUtf8() : toJson(it.value()));
        named.append(quoteIdent(it.key()) + " => $" + QByteArray::number(params.size()));
    }
    const bool isVoid = fn.value(0, 0) == "t";
    const QByteArray call = "public." + quoteIdent(function) + "(" + named.join(", ") + ")";
    const QByteArray sql = fn.value(0, 1) == "t"
                               ? "SELECT coalesce(json_agg(_r), '[]'::json)::text FROM " + call + " _r"
                               : "SELECT to_json(" + call + ")::text";

    // Account deletion takes the user's stored files with it: list them before the rows go.
    QStringList files;
    if (function == QLatin1String("delete_own_account") && caller.isUser()) {
        const DbResult objects = context_.admin->exec(
            "SELECT bucket_id, name FROM storage.objects WHERE owner = $1::uuid",
            {caller.userId().toUtf8()});
        for (const auto& row : objects.rows)
            files.append(context_.objectFile(QString::fromUtf8(row[0].value_or("")),
                                             QString::fromUtf8(row[1].value_or(""))));
    }

    if (auto e = context_.beginAs(caller))
        return fromDbError(*e, caller);
    const DbResult result = context_.api->exec(sql, params);
    if (!result.ok()) {
        context_.finish(false);
        return fromDbError(*result.error, caller);
    }
    context_.finish(true);
    for (const QString& f : files) {
        if (!f.isEmpty())
            QFile::remove(f);
    }
    if (isVoid)
        return Reply::empty(204);
    return Reply::raw(200, result.value(0, 0), "application/json; charset=utf-8");
}

} // namespace zered::localbackend
