#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

struct pg_conn;

namespace zered::localbackend {

using Param = std::optional<QByteArray>;   // text form; nullopt is SQL NULL

struct DbError
{
    QByteArray sqlState;                   // e.g. "42501"; "08006" when the connection is gone
    QString message;
    QString detail;
    QString hint;
};

struct DbResult
{
    QList<QList<std::optional<QByteArray>>> rows;
    std::optional<DbError> error;

    bool ok() const { return !error.has_value(); }
    QByteArray value(int row, int column) const;   // empty for NULL or out of range
    bool isNull(int row, int column) const;
};

// One blocking libpq connection. Every value travels as a bound parameter: statement text is
// only ever built from checked identifiers and fixed SQL.
class Db
{
public:
    explicit Db(QByteArray conninfo);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    bool connect(QString* error);
    DbResult exec(const QByteArray& sql, const QList<Param>& params = {});
    pg_conn* handle() const { return conn_; }

private:
    bool ensureConnected();
    QByteArray conninfo_;
    pg_conn* conn_ = nullptr;
};

QByteArray quoteIdent(const QString& name);

} // namespace zered::localbackend
