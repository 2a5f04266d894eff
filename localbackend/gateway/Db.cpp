#include "Db.h"

#include <libpq-fe.h>
#include <poll.h>
#include <vector>

namespace zered::localbackend {

QByteArray DbResult::value(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return {};
    return rows[row][column].value_or(QByteArray());
}

bool DbResult::isNull(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return true;
    return !rows[row][column].has_value();
}

Db::Db(QByteArray conninfo)
    : conninfo_(std::move(conninfo))
{}

Db::~Db()
{
    if (conn_)
        PQfinish(conn_);
}

bool Db::connect(QString* error)
{
    if (conn_)
        PQfinish(conn_);
    conn_ = PQconnectdb(conninfo_.constData());
    if (PQstatus(conn_) != CONNECTION_OK) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        return false;
    }
    PQclear(PQexec(conn_, "SET TIME ZONE 'UTC'"));
    return true;
}

bool Db::closedWhileIdle()
{
    // Only between transactions: a transaction cannot go on over a new connection.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE)
        return false;
    // A server that restarted or stopped has closed the socket (after a last word, when it shut
    // down cleanly). Found before the statement is sent, the statement goes over a new
    // connection instead of failing with a connection that only seemed open.
    // Each read takes what is there: the last word first, the end of the stream on a later one.
    for (int reads = 0; reads < 8; ++reads) {
        pollfd socket{PQsocket(conn_), POLLIN, 0};
        if (socket.fd < 0 || ::poll(&socket, 1, 0) <= 0)
            return false;
        if (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK)
            return true;
    }
    return false;
}

bool Db::ensureConnected()
{
    if (conn_ && PQstatus(conn_) == CONNECTION_OK && !closedWhileIdle())
        return true;
    if (conn_)
        PQreset(conn_);
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) {
        PQclear(PQexec(conn_, "SET TIME ZONE 'UTC'"));
        return true;
    }
    return connect(nullptr);
}

std::optional<DbError> Db::prepare(const QList<Param>& params, std::vector<const char*>& values)
{
    if (!ensureConnected())
        return DbError{"08006", QStringLiteral("database connection lost"), {}, {}};
    values.reserve(size_t(params.size()));
    for (const Param& p : params) {
        // libpq reads values as C strings: a NUL would cut the value where the caller did not.
        if (p && p->contains('\0'))
            return DbError{"22021",
                           QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00"),
                           {},
                           {}};
        values.push_back(p ? p->constData() : nullptr);
    }
    return std::nullopt;
}

namespace {

DbError errorOf(const PGresult* res, pg_conn* conn)
{
    auto field = [res](int code) {
        const char* v = res ? PQresultErrorField(res, code) : nullptr;
        return v ? QString::fromUtf8(v) : QString();
    };
    DbError e;
    e.sqlState = field(PG_DIAG_SQLSTATE).toLatin1();
    e.message = field(PG_DIAG_MESSAGE_PRIMARY);
    e.detail = field(PG_DIAG_MESSAGE_DETAIL);
    e.hint = field(PG_DIAG_MESSAGE_HINT);
    if (e.message.isEmpty())
        e.message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (e.sqlState.isEmpty())
        e.sqlState = "08006";
    return e;
}

} // namespace

DbResult Db::exec(const QByteArray& sql, const QList<Param>& params)
{
    DbResult out;
    std::vector<const char*> values;
    if (auto e = prepare(params, values)) {
        out.error = std::move(e);
        return out;
    }
    PGresult* res = PQexecParams(conn_, sql.constData(), int(params.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(res);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        const int n = PQntuples(res);
        const int m = PQnfields(res);
        out.rows.reserve(n);
        for (int r = 0; r < n; ++r) {
            QList<std::optional<QByteArray>> row;
            row.reserve(m);
            for (int c = 0; c < m; ++c) {
                if (PQgetisnull(res, r, c))
                    row.append(std::nullopt);
                else
                    row.append(QByteArray(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            }
            out.rows.append(std::move(row));
        }
    } else {
        out.error = errorOf(res, conn_);
    }
    PQclear(res);
    return out;
}

std::optional<DbError> Db::execRows(const QByteArray& sql, const QList<Param>& params,
                                    const RowVisitor& row)
{
    std::vector<const char*> values;
    if (auto e = prepare(params, values))
        return e;
    if (!PQsendQueryParams(conn_, sql.constData(), int(params.size()), nullptr, values.data(),
                           nullptr, nullptr, 0))
        return errorOf(nullptr, conn_);
    PQsetSingleRowMode(conn_);
    std::optional<DbError> error;
    QList<QByteArrayView> fields;
    // Every result is read, also after an error: the connection is ready for the next
    // statement only once PQgetResult has said there is no more.
    while (PGresult* res = PQgetResult(conn_)) {
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_SINGLE_TUPLE && !error) {
            const int m = PQnfields(res);
            fields.resize(m);
            for (int c = 0; c < m; ++c)
                fields[c] = PQgetisnull(res, 0, c)
                                ? QByteArrayView()
                                : QByteArrayView(PQgetvalue(res, 0, c), PQgetlength(res, 0, c));
            row(fields);
        } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK &&
                   status != PGRES_COMMAND_OK && !error) {
            error = errorOf(res, conn_);
        }
        PQclear(res);
    }
    if (!error && PQstatus(conn_) != CONNECTION_OK)
        error = errorOf(nullptr, conn_);
    return error;
}

bool DbError::unavailable() const
{
    // 08: connection exceptions; 57P01-57P03: shut down or starting up; 53300: too many
    // connections.
    return sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" ||
           sqlState == "57P03" || sqlState == "53300";
}

struct DbSession
{
    DbSession(const QByteArray& adminInfo, const QByteArray& apiInfo)
        : admin(adminInfo)
        , api(apiInfo)
    {}
    Db admin;
    Db api;
};

namespace {
thread_local DbSession* boundSession = nullptr;

DbSession& bound()
{
    if (!boundSession)
        qFatal("database used outside a DbPool::Scope");
    return *boundSession;
}
} // namespace

DbPool::DbPool(QByteArray adminConninfo, QByteArray apiConninfo, int size)
{
    for (int i = 0; i < size; ++i) {
        sessions_.push_back(std::make_unique<DbSession>(adminConninfo, apiConninfo));
        free_.push_back(sessions_.back().get());
    }
}

DbPool::~DbPool() = default;

DbPool::Scope::Scope(DbPool& pool)
    : pool_(pool)
{
    std::unique_lock lock(pool_.mutex_);
    pool_.available_.wait(lock, [this] { return !pool_.free_.empty(); });
    session_ = pool_.free_.back();
    pool_.free_.pop_back();
    boundSession = session_;
}

DbPool::Scope::~Scope()
{
    boundSession = nullptr;
    {
        std::lock_guard lock(pool_.mutex_);
        pool_.free_.push_back(session_);
    }
    pool_.available_.notify_one();
}

Db& DbPool::admin()
{
    return bound().admin;
}

Db& DbPool::api()
{
    return bound().api;
}

QByteArray quoteIdent(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return '"' + escaped.toUtf8() + '"';
}

} // namespace zered::localbackend
