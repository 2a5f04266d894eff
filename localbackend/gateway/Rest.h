#pragma once

#include "Context.h"

#include <QStringList>
#include <variant>

namespace zered::localbackend {

// One row condition: "column=op.value" of the PostgREST query grammar, or a logic tree of them
// ("or=(a.lt.1,and(a.eq.1,b.gt.2))").
struct Condition
{
    QString column;
    QString op; // eq neq gt gte lt lte like ilike is in; empty: a group of `terms`
    bool negate = false;
    QStringList values; // one value, or the members of "in"
    QList<Condition> terms;
    bool any = false; // the group holds when any term does (or), else when all do (and)
    // SQL over alias _z; appends its parameters to params.
    QByteArray sql(QList<Param>& params) const;
};

struct Order
{
    QString column;
    bool descending = false;
    std::optional<bool> nullsFirst;
};

// The query string of a table request, checked against the table.
struct Query
{
    QStringList select; // empty: every column
    QList<Condition> where;
    QList<Order> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
    QStringList onConflict;
    QStringList columns;
};

// A statement ready to run as the caller, and how to shape its answer.
struct Statement
{
    QByteArray sql;
    QList<Param> params;
    int okStatus = 200;
    bool returnBody = true;
    qint64 offset = 0;   // of the first row answered (a read's Content-Range starts there)
    QByteArray countSql; // counts the rows a read matched, when asked (same params)
};

// The PostgREST subset: table reads and writes, rpc, as the caller.
class Rest
{
public:
    explicit Rest(Context& context)
        : context_(context)
    {}

    Reply handle(const Request& request, const Caller& caller, const QString& path);

    // Parses "op.value" (with an optional "not." before op); an error text when it doesn't parse.
    static std::variant<Condition, QString> parseCondition(const QString& column,
                                                           const QString& expression);
    // Parses "and(…)", "or(…)" (with an optional "not." before) or "column.op.value", checked
    // against the table; values may be in double quotes there. Trees nest at most
    // maxLogicDepth groups deep.
    static std::variant<Condition, Reply> parseLogic(const QString& text, const Table& table,
                                                     int depth = 0);
    static constexpr int maxLogicDepth = 16;
    static std::variant<Query, Reply> parseQuery(const Request& request, const Table& table);
    // The statement of a table request (GET, HEAD, POST, PATCH, DELETE), or the answer that
    // refuses it. Pure: no database is asked. A read answers at most maxRows rows, whatever
    // its limit, as a hosted project's max-rows does.
    static std::variant<Statement, Reply> plan(const Request& request, const Table& table,
                                               std::optional<qint64> maxRows = std::nullopt);

    static Reply error(int status, const QString& code, const QString& message,
                       const QString& details = {}, const QString& hint = {});
    static Reply fromDbError(const DbError& error, const Caller& caller);

private:
    Reply run(const Request& request, const Caller& caller, const Statement& statement);
    Reply rpc(const Request& request, const Caller& caller, const QString& function);

    Context& context_;
};

} // namespace zered::localbackend
