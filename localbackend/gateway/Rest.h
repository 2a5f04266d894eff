#pragma once

#include "Context.h"

#include <QStringList>
#include <variant>

namespace zered::localbackend {

struct Column
{
    QString name;
    QString type;        // pg_type.typname: "uuid", "text", "timestamptz", "_text", …
    bool primaryKey = false;
};

struct Table
{
    QString name;
    QList<Column> columns;
    bool has(const QString& column) const;
    QStringList primaryKey() const;
    QByteArray qualified() const;   // public."name"
};

// One row condition: "column=op.value" of the PostgREST query grammar.
struct Condition
{
    QString column;
    QString op;          // eq neq gt gte lt lte like ilike is in
    bool negate = false;
    QStringList values;  // one value, or the members of "in"
    // SQL over alias _z; appends its parameters to params.
    QByteArray sql(QList<Param>& params) const;
};

struct Order
{
    QString column;
    bool descending = false;
    std::optional<bool> nullsFirst;
};

// The PostgREST subset: table reads and writes, rpc, as the caller.
class Rest
{
public:
    explicit Rest(Context& context) : context_(context) {}

    Reply handle(const Request& request, const Caller& caller, const QString& path);

    std::optional<Table> table(const QString& name);
    // Parses "op.value" (with an optional "not." before op); an error text when it doesn't parse.
    static std::variant<Condition, QString> parseCondition(const QString& column,
                                                           const QString& expression);

    static Reply error(int status, const QString& code, const QString& message,
                       const QString& details = {}, const QString& hint = {});
    static Reply fromDbError(const DbError& error, const Caller& caller);

private:
    Reply read(const Request& request, const Caller& caller, const Table& table);
    Reply insert(const Request& request, const Caller& caller, const Table& table);
    Reply update(const Request& request, const Caller& caller, const Table& table);
    Reply remove(const Request& request, const Caller& caller, const Table& table);
    Reply rpc(const Request& request, const Caller& caller, const QString& function);

    Context& context_;
};

} // namespace zered::localbackend
