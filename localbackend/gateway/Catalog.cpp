#include "Catalog.h"

#include <QMutexLocker>
#include <QSet>

namespace zered::localbackend {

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

std::optional<DbError> Catalog::reload()
{
    Db& db = DbPool::admin();
    const DbResult columns =
        db.exec("SELECT c.relname, a.attname, t.typname, coalesce(a.attnum = ANY(i.indkey), false) "
                "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                "JOIN pg_type t ON t.oid = a.atttypid "
                "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary "
                "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'p') "
                "ORDER BY c.relname, a.attnum");
    if (!columns.ok())
        return columns.error;
    const DbResult functions =
        db.exec("SELECT p.proname, p.prorettype = 'void'::regtype, p.proretset, "
                "coalesce(p.proargnames, '{}')::text[] "
                "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                "WHERE n.nspname = 'public'");
    if (!functions.ok())
        return functions.error;

    auto next = std::make_shared<Snapshot>();
    for (int i = 0; i < columns.rows.size(); ++i) {
        const QString name = QString::fromUtf8(columns.value(i, 0));
        Table& t = next->tables[name];
        t.name = name;
        t.columns.append(Column{QString::fromUtf8(columns.value(i, 1)),
                                QString::fromUtf8(columns.value(i, 2)),
                                columns.value(i, 3) == "t"});
    }
    for (int i = 0; i < functions.rows.size(); ++i) {
        Function f;
        f.name = QString::fromUtf8(functions.value(i, 0));
        f.returnsVoid = functions.value(i, 1) == "t";
        f.returnsSet = functions.value(i, 2) == "t";
        QString names = QString::fromUtf8(functions.value(i, 3));
        names = names.mid(1, names.size() - 2);
        if (!names.isEmpty())
            f.argumentNames = names.split(QLatin1Char(','));
        if (next->functions.contains(f.name))
            next->overloaded.insert(f.name);
        next->functions.insert(f.name, f);
    }
    QMutexLocker lock(&mutex_);
    snapshot_ = std::move(next);
    return std::nullopt;
}

void Catalog::setTables(const QList<Table>& tables)
{
    auto next = std::make_shared<Snapshot>();
    for (const Table& t : tables)
        next->tables.insert(t.name, t);
    QMutexLocker lock(&mutex_);
    snapshot_ = std::move(next);
}

std::shared_ptr<const Catalog::Snapshot> Catalog::snapshot() const
{
    QMutexLocker lock(&mutex_);
    return snapshot_;
}

std::optional<Table> Catalog::table(const QString& name) const
{
    const auto s = snapshot();
    const auto it = s->tables.constFind(name);
    if (it == s->tables.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<Function> Catalog::function(const QString& name) const
{
    const auto s = snapshot();
    const auto it = s->functions.constFind(name);
    if (it == s->functions.constEnd() || s->overloaded.contains(name))
        return std::nullopt;
    return *it;
}

} // namespace zered::localbackend
