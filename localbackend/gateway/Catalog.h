#pragma once

#include "Db.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <memory>

namespace zered::localbackend {

struct Column
{
    QString name;
    QString type; // pg_type.typname: "uuid", "text", "timestamptz", "_text", …
    bool primaryKey = false;
};

struct Table
{
    QString name;
    QList<Column> columns;
    bool has(const QString& column) const;
    QStringList primaryKey() const;
    QByteArray qualified() const; // public."name"
};

struct Function
{
    QString name;
    bool returnsVoid = false;
    bool returnsSet = false;
    QStringList argumentNames;
};

// The tables, views and functions of the public schema, read once and kept: a request finds its
// table in memory instead of asking the catalog each time. An event trigger announces every
// schema change (see the migrations), and the gateway then reads the catalog again; until the
// new reading is in, requests see the previous one.
class Catalog
{
public:
    // Reads the catalog again (inside a DbPool::Scope); the previous reading stays on failure.
    std::optional<DbError> reload();

    std::optional<Table> table(const QString& name) const;
    // Unknown, and overloaded names (which a call by name cannot pick from), give nothing.
    std::optional<Function> function(const QString& name) const;

    // For tests and fuzzing: a catalog of the given tables, without a database.
    void setTables(const QList<Table>& tables);

private:
    struct Snapshot
    {
        QHash<QString, Table> tables;
        QHash<QString, Function> functions;
        QSet<QString> overloaded;
    };
    std::shared_ptr<const Snapshot> snapshot() const;

    mutable QMutex mutex_;
    std::shared_ptr<const Snapshot> snapshot_ = std::make_shared<const Snapshot>();
};

} // namespace zered::localbackend
