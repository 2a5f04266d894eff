#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pg_conn;

namespace zered::localbackend {

struct DbSession;

using Param = std::optional<QByteArray>; // text form; nullopt is SQL NULL

struct DbError
{
    QByteArray sqlState; // e.g. "42501"; "08006" when the connection is gone
    QString message;
    QString detail;
    QString hint;

    // The database cannot be reached (not running, connection lost, refusing connections): the
    // caller should hear "try again later", not that what it asked for does not exist.
    bool unavailable() const;
};

struct DbResult
{
    QList<QList<std::optional<QByteArray>>> rows;
    std::optional<DbError> error;

    bool ok() const { return !error.has_value(); }
    QByteArray value(int row, int column) const; // empty for NULL or out of range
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
    // Runs a statement and hands each row to `row` as it arrives, so that neither libpq nor the
    // caller ever holds the whole result: a large answer costs its own size once, not three
    // times, and the connection's buffers stay the size of one row. A NULL is a null view.
    using RowVisitor = std::function<void(const QList<QByteArrayView>& values)>;
    std::optional<DbError> execRows(const QByteArray& sql, const QList<Param>& params,
                                    const RowVisitor& row);
    pg_conn* handle() const { return conn_; }

private:
    bool ensureConnected();
    bool closedWhileIdle();
    // Connects if needed and checks the parameters: the error that stops the statement, if any.
    std::optional<DbError> prepare(const QList<Param>& params, std::vector<const char*>& values);
    QByteArray conninfo_;
    pg_conn* conn_ = nullptr;
};

// The connections of the request workers: each worker thread holds one session (an admin and an
// api connection, opened on first use) for the time of one task, so a slow statement occupies
// one worker and never the event loop or the other workers.
class DbPool
{
public:
    DbPool(QByteArray adminConninfo, QByteArray apiConninfo, int size);
    ~DbPool();
    int size() const { return int(sessions_.size()); }

    // Binds a free session to the calling thread for the scope's life (waits while none is free).
    class Scope
    {
    public:
        explicit Scope(DbPool& pool);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DbPool& pool_;
        DbSession* session_;
    };

    // The connections of the session bound to the calling thread; a call outside any Scope is a
    // programming error and stops the gateway.
    static Db& admin();
    static Db& api();

private:
    std::vector<std::unique_ptr<DbSession>> sessions_;
    std::vector<DbSession*> free_;
    std::mutex mutex_;
    std::condition_variable available_;
};

QByteArray quoteIdent(const QString& name);

} // namespace zered::localbackend
