#include "Rest.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace zered::localbackend {

namespace {

const QSet<QString> kReserved = {"select", "order", "limit", "offset", "on_conflict", "columns"};
const QSet<QString> kOperators = {"eq",  "neq",  "gt",    "gte", "lt",
                                  "lte", "like", "ilike", "is",  "in"};
// PostgreSQL's bound on the entries of a row it returns.
constexpr int kMaxColumnsListed = 1664;

struct Prefer
{
    bool representation = false;
    QString resolution; // "merge-duplicates", "ignore-duplicates" or empty
    bool count = false; // count=exact: a read's Content-Range tells how many rows matched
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
        else if (t == "count=exact")
            prefer.count = true;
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

// A key of a body that names no column.
Reply unknownKey(const Table& table, const QString& key)
{
    return Rest::error(400, "PGRST204",
                       QStringLiteral("Could not find the '%1' column of '%2' in the schema cache")
                           .arg(key, table.name));
}

} // namespace

std::variant<Condition, Reply> Rest::parseLogic(const QString& text, const Table& table, int depth)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const auto unreadable = [&](const QString& why) {
        return Rest::error(400, "PGRST100",
                           QStringLiteral("failed to parse logic tree (%1)").arg(text), why);
    };
    QString rest = text;
    bool negate = false;
    if (rest.startsWith(QLatin1String("not."))) {
        negate = true;
        rest = rest.mid(4);
    }
    const bool any = rest.startsWith(QLatin1String("or("));
    if (any || rest.startsWith(QLatin1String("and("))) {
        // Each level holds a copy of what it encloses: a head of thousands of "or(" would cost
        // the square of its length, and as deep a stack.
        if (depth >= maxLogicDepth)
            return unreadable(
                QStringLiteral("logic trees nest at most %1 deep").arg(maxLogicDepth));
        if (!rest.endsWith(QLatin1Char(')')))
            return unreadable(QStringLiteral("unbalanced parentheses"));
        const QString inner = rest.mid(any ? 3 : 4).chopped(1);
        Condition group;
        group.any = any;
        group.negate = negate;
        // Terms end at the commas outside parentheses and double quotes.
        int open = 0;
        bool quoted = false;
        qsizetype from = 0;
        for (qsizetype i = 0; i <= inner.size(); ++i) {
            const QChar c = i < inner.size() ? inner[i] : QChar(u',');
            if (quoted) {
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == QLatin1Char('"'))
                    quoted = false;
                continue;
            }
            if (c == QLatin1Char('"'))
                quoted = true;
            else if (c == QLatin1Char('('))
                ++open;
            else if (c == QLatin1Char(')') && --open < 0)
                return unreadable(QStringLiteral("unbalanced parentheses"));
            if (c != QLatin1Char(',') || open > 0)
                continue;
            auto term = parseLogic(inner.mid(from, i - from), table, depth + 1);
            if (auto* e = std::get_if<Reply>(&term))
                return *e;
            group.terms.append(std::get<Condition>(term));
            from = i + 1;
        }
        if (quoted || open != 0)
            return unreadable(QStringLiteral("unbalanced quotes or parentheses"));
        return group;
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString column = text.left(dot);
    if (dot < 0 || !identifier.match(column).hasMatch())
        return unreadable(QStringLiteral("expected column.operator.value"));
    if (!table.has(column))
        return unknownColumn(table, column);
    // A value in double quotes is taken as written, its commas and parentheses included.
    QString expression = text.mid(dot + 1);
    const qsizetype valueAt =
        expression.indexOf(QLatin1Char('.'), expression.startsWith(QLatin1String("not.")) ? 4 : 0) +
        1;
    const QString value = expression.mid(valueAt);
    if (valueAt > 0 && value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
        value.endsWith(QLatin1Char('"')) &&
        !expression.mid(0, valueAt).endsWith(QLatin1String("in."))) {
        QString plain;
        for (qsizetype i = 1; i + 1 < value.size(); ++i) {
            if (value[i] == QLatin1Char('\\') && i + 2 < value.size())
                ++i;
            plain += value[i];
        }
        expression = expression.left(valueAt) + plain;
    }
    auto condition = parseCondition(column, expression);
    if (auto* message = std::get_if<QString>(&condition))
        return unreadable(*message);
    return std::get<Condition>(condition);
}

std::variant<Query, Reply> Rest::parseQuery(const Request& request, const Table& table)
{
    Query parsed;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    auto columnList = [&](const QString& text, QStringList& out) -> std::optional<Reply> {
        const QStringList items = text.split(QLatin1Char(','));
        // PostgreSQL refuses longer row lists with an internal error: say what is wrong instead.
        if (items.size() > kMaxColumnsListed)
            return Rest::error(400, "PGRST100",
                               QStringLiteral("too many columns listed (%1): at most %2")
                                   .arg(items.size())
                                   .arg(kMaxColumnsListed));
        for (QString item : items) {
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
        } else if (key == QLatin1String("or") || key == QLatin1String("and") ||
                   key == QLatin1String("not.or") || key == QLatin1String("not.and")) {
            auto tree = Rest::parseLogic(key + value, table);
            if (auto* e = std::get_if<Reply>(&tree))
                return *e;
            parsed.where.append(std::get<Condition>(tree));
        } else if (key == QLatin1String("limit") || key == QLatin1String("offset")) {
            const auto v = number(value);
            if (!v)
                return Rest::error(400, "PGRST100",
                                   QStringLiteral("failed to parse %1 (%2)").arg(key, value));
            (key == QLatin1String("limit") ? parsed.limit : parsed.offset) = v;
        } else {
            if (!identifier.match(key).hasMatch())
                return Rest::error(
                    400, "PGRST100", QStringLiteral("failed to parse filter (%1)").arg(key),
                    QStringLiteral("logic trees and embedded filters are not supported"));
            if (!table.has(key))
                return unknownColumn(table, key);
            auto condition = Rest::parseCondition(key, value);
            if (auto* message = std::get_if<QString>(&condition))
                return Rest::error(400, "PGRST100",
                                   QStringLiteral("failed to parse filter (%1)").arg(value),
                                   *message);
            parsed.where.append(std::get<Condition>(condition));
        }
    }
    return parsed;
}

namespace {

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

// Each row of a row source as its JSON text, in order: the answer is joined from them as they
// arrive. An aggregate in the statement would build the whole answer inside the database, hand
// it over as one value that libpq's buffer must hold whole (and keeps at that size), and cost
// several times the read itself.
QByteArray jsonRows(const QByteArray& source)
{
    return "SELECT row_to_json(_q)::text FROM (" + source + ") _q";
}

} // namespace

QByteArray Condition::sql(QList<Param>& params) const
{
    const QByteArray col = "_z." + quoteIdent(column);
    auto bind = [&](const QString& value) {
        params.append(value.toUtf8());
        return "$" + QByteArray::number(params.size());
    };
    QByteArray expr;
    if (op.isEmpty()) {
        QList<QByteArray> parts;
        for (const Condition& term : terms)
            parts.append(term.sql(params));
        expr = parts.isEmpty() ? QByteArray(any ? "false" : "true")
                               : "(" + parts.join(any ? " OR " : " AND ") + ")";
    } else if (op == QLatin1String("is")) {
        const QString v = values.value(0);
        expr = col + (v == QLatin1String("null")       ? " IS NULL"
                      : v == QLatin1String("not_null") ? " IS NOT NULL"
                      : v == QLatin1String("true")     ? " IS TRUE"
                      : v == QLatin1String("false")    ? " IS FALSE"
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
    if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')) ||
        value.size() < 2)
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
    if (e.unavailable())
        return error(503, QStringLiteral("PGRST000"),
                     QStringLiteral("Could not connect with the database: it is not running or "
                                    "not accepting connections. Try again shortly."));
    const QByteArray& s = e.sqlState;
    int status = 500;
    if (s == "42501")
        status = caller.role == QLatin1String("anon") ? 401 : 403;
    else if (s == "23505" || s == "23503")
        status = 409;
    else if (s == "42P01" || s == "42883")
        status = 404;
    else if (s == "42601" || s == "42P02")
        status = 500; // a statement of ours that PostgreSQL could not read: a fault of ours
    else if (s.startsWith("22") || s.startsWith("23") || s.startsWith("42") || s == "P0001" ||
             s == "21000")
        status = 400;
    if (status == 500) {
        // What failed inside may quote the statement: it goes to the log, not to the caller.
        qWarning("[rest] database error %s: %s", s.constData(), logSafe(e.message).constData());
        return error(500, QString::fromLatin1(s), QStringLiteral("Internal database error"));
    }
    return error(status, QString::fromLatin1(s), e.message, e.detail, e.hint);
}

std::variant<Statement, Reply> Rest::plan(const Request& request, const Table& table,
                                          std::optional<qint64> maxRows)
{
    auto parsed = parseQuery(request, table);
    if (auto* e = std::get_if<Reply>(&parsed))
        return *e;
    const Query& q = std::get<Query>(parsed);
    const Prefer prefer = parsePrefer(request);
    const QByteArray& method = request.method;

    if (method == "GET" || method == "HEAD") {
        Statement s;
        const QByteArray from =
            " FROM " + table.qualified() + " AS _z" + whereClause(q.where, s.params);
        QByteArray source = "SELECT " + selectList(q.select, "_z") + from + orderClause(q.order);
        std::optional<qint64> limit = q.limit;
        if (maxRows)
            limit = std::min(limit.value_or(*maxRows), *maxRows);
        if (limit)
            source += " LIMIT " + QByteArray::number(*limit);
        if (q.offset)
            source += " OFFSET " + QByteArray::number(*q.offset);
        s.sql = jsonRows(source);
        s.offset = q.offset.value_or(0);
        if (prefer.count)
            s.countSql = "SELECT count(*)" + from;
        return s;
    }
    if (method == "DELETE") {
        if (q.where.isEmpty())
            return error(400, "21000", QStringLiteral("DELETE requires a WHERE clause"));
        Statement s;
        const QByteArray statement = "DELETE FROM " + table.qualified() + " AS _z" +
                                     whereClause(q.where, s.params) + " RETURNING _z.*";
        s.sql = "WITH _m AS (" + statement + ") " +
                jsonRows("SELECT " + selectList(q.select, "_m") + " FROM _m");
        s.returnBody = prefer.representation;
        return s;
    }
    if (method == "PATCH") {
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
                return unknownKey(table, c);
        }
        if (keys.isEmpty())
            return prefer.representation ? Reply::raw(200, "[]", "application/json; charset=utf-8")
                                         : Reply::empty(204);
        Statement s;
        s.params = {request.body};
        QList<QByteArray> sets;
        for (const QString& c : keys)
            sets.append(quoteIdent(c) + " = _r." + quoteIdent(c));
        const QByteArray statement =
            "UPDATE " + table.qualified() + " AS _z SET " + sets.join(", ") +
            " FROM json_populate_record(NULL::" + table.qualified() + ", $1::json) AS _r" +
            whereClause(q.where, s.params) + " RETURNING _z.*";
        s.sql = "WITH _m AS (" + statement + ") " +
                jsonRows("SELECT " + selectList(q.select, "_m") + " FROM _m");
        s.returnBody = prefer.representation;
        return s;
    }
    if (method != "POST")
        return error(
            405, "PGRST117",
            QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(method)));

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
            if (columns.contains(key))
                continue;
            if (!table.has(key))
                return unknownKey(table, key);
            columns.append(key);
        }
    }
    if (rows.isEmpty())
        return prefer.representation ? Reply::raw(201, "[]", "application/json; charset=utf-8")
                                     : Reply::empty(201);

    Statement s;
    s.okStatus = 201;
    s.returnBody = prefer.representation;
    QByteArray statement;
    if (columns.isEmpty()) {
        if (rows.size() != 1)
            return error(400, "PGRST102", QStringLiteral("All object keys must match"));
        // It reads no body: a parameter it does not use is refused by the server.
        statement = "INSERT INTO " + table.qualified() + " AS _z DEFAULT VALUES";
    } else {
        s.params = {doc.isArray() ? request.body : "[" + request.body + "]"};
        QList<QByteArray> quoted;
        for (const QString& c : columns)
            quoted.append(quoteIdent(c));
        statement = "INSERT INTO " + table.qualified() + " AS _z (" + quoted.join(", ") +
                    ") SELECT " + quoted.join(", ") +
                    " FROM json_populate_recordset(NULL::" + table.qualified() + ", $1::json)";
    }
    if (prefer.resolution == QLatin1String("merge-duplicates") ||
        prefer.resolution == QLatin1String("ignore-duplicates")) {
        const QStringList target = q.onConflict.isEmpty() ? table.primaryKey() : q.onConflict;
        if (target.isEmpty())
            return error(
                400, "42P10",
                QStringLiteral("table %1 has no primary key to upsert on").arg(table.name));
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
        statement += " ON CONFLICT (" + targetSql.join(", ") + ") DO " +
                     (sets.isEmpty() ? QByteArray("NOTHING") : "UPDATE SET " + sets.join(", "));
    }
    statement += " RETURNING _z.*";
    s.sql = "WITH _m AS (" + statement + ") " +
            jsonRows("SELECT " + selectList(q.select, "_m") + " FROM _m");
    return s;
}

Reply Rest::handle(const Request& request, const Caller& caller, const QString& path)
{
    if (path.startsWith(QLatin1String("rpc/"))) {
        if (request.method != "POST")
            return error(405, "PGRST101", QStringLiteral("only POST is supported for functions"));
        return rpc(request, caller, path.mid(4));
    }
    const auto t = path.contains(QLatin1Char('/')) ? std::nullopt : context_.catalog.table(path);
    if (!t)
        return error(
            404, "PGRST205",
            QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(path));
    auto planned = plan(request, *t, context_.maxRows);
    if (auto* refused = std::get_if<Reply>(&planned))
        return *refused;
    return run(request, caller, std::get<Statement>(planned));
}

// Runs a statement built by jsonRows() as the caller and shapes the PostgREST answer.
Reply Rest::run(const Request& request, const Caller& caller, const Statement& statement)
{
    if (auto e = context_.beginAs(caller))
        return fromDbError(*e, caller);
    const bool single = wantsObject(request);
    qint64 count = 0;
    QByteArray body; // the array, or the one object asked for
    const auto failed = context_.api().execRows(
        statement.sql, statement.params, [&](const QList<QByteArrayView>& values) {
            const QByteArrayView row = values.value(0);
            if (single) {
                if (count == 0)
                    body = row.toByteArray();
            } else if (statement.returnBody) {
                // The separator PostgreSQL's json_agg writes between rows: answers stay
                // byte for byte what they were.
                body += count == 0 ? QByteArrayView("[") : QByteArrayView(", \n ");
                body += row;
            }
            ++count;
        });
    if (failed) {
        context_.finish(false);
        return fromDbError(*failed, caller);
    }
    if (single && count != 1) {
        // A mutation that cannot answer with exactly one row is undone, as PostgREST does.
        context_.finish(false);
        return error(406, "PGRST116",
                     QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                     QStringLiteral("The result contains %1 rows").arg(count));
    }
    std::optional<qint64> total;
    if (!statement.countSql.isEmpty()) {
        const DbResult counted = context_.api().exec(statement.countSql, statement.params);
        if (!counted.ok()) {
            context_.finish(false);
            return fromDbError(*counted.error, caller);
        }
        total = counted.value(0, 0).toLongLong();
    }
    if (auto e = context_.finish(true))
        return fromDbError(*e, caller);
    const qint64 first = statement.offset;
    const QByteArray range =
        (count == 0 ? QByteArray("*")
                    : QByteArray::number(first) + '-' + QByteArray::number(first + count - 1)) +
        '/' + (total ? QByteArray::number(*total) : QByteArray("*"));
    // Part of what the read matched: as PostgREST answers a counted read cut short.
    const int okStatus = total && count < *total ? 206 : statement.okStatus;
    if (!statement.returnBody)
        return Reply::empty(okStatus == 200 ? 204 : okStatus).withHeader("Content-Range", range);
    if (single)
        return Reply::raw(okStatus, body, "application/vnd.pgrst.object+json; charset=utf-8")
            .withHeader("Content-Range", range);
    body += count == 0 ? QByteArrayView("[]") : QByteArrayView("]");
    return Reply::raw(okStatus, body, "application/json; charset=utf-8")
        .withHeader("Content-Range", range);
}

Reply Rest::rpc(const Request& request, const Caller& caller, const QString& function)
{
    const auto fn = context_.catalog.function(function);
    if (!fn)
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
    QList<Param> params;
    QList<QByteArray> named;
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (!fn->argumentNames.contains(it.key()))
            return error(
                404, "PGRST202",
                QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                    .arg(function, it.key()));
        params.append(it.value().isString() ? it.value().toString().toUtf8() : toJson(it.value()));
        named.append(quoteIdent(it.key()) + " => $" + QByteArray::number(params.size()));
    }
    const QByteArray call = "public." + quoteIdent(function) + "(" + named.join(", ") + ")";
    const QByteArray sql =
        fn->returnsSet ? "SELECT coalesce(json_agg(_r), '[]'::json)::text FROM " + call + " _r"
                       : "SELECT to_json(" + call + ")::text";

    // Account deletion takes the user's stored files with it: list them before the rows go.
    QStringList files;
    if (function == QLatin1String("delete_own_account") && caller.isUser()) {
        const DbResult objects = context_.admin().exec(
            "SELECT bucket_id, name FROM storage.objects WHERE owner = $1::uuid",
            {caller.userId().toUtf8()});
        if (!objects.ok())
            return fromDbError(*objects.error, caller);
        for (const auto& row : objects.rows)
            files.append(context_.objectFile(QString::fromUtf8(row[0].value_or("")),
                                             QString::fromUtf8(row[1].value_or(""))));
    }

    if (auto e = context_.beginAs(caller))
        return fromDbError(*e, caller);
    const DbResult result = context_.api().exec(sql, params);
    if (!result.ok()) {
        context_.finish(false);
        return fromDbError(*result.error, caller);
    }
    if (auto e = context_.finish(true))
        return fromDbError(*e, caller);
    for (const QString& f : files) {
        if (!f.isEmpty())
            QFile::remove(f);
    }
    if (fn->returnsVoid)
        return Reply::empty(204);
    return Reply::raw(200, result.value(0, 0), "application/json; charset=utf-8");
}

} // namespace zered::localbackend
