#pragma once

#include "platform/supabase/JsonRows.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <utility>

namespace zered {

class SupabaseClient;

enum class Order { Ascending, Descending };
enum class Nulls { First, Last };
enum class Returning { Minimal, Representation };

// A PostgREST request on one table, built by chaining and sent by execute():
//   client.from("vault_documents").select("id,title").eq("user_id", uid)
//         .order("created_at", Order::Descending).execute();
// Values are URL-encoded here; callers never paste them into the query themselves.
// execute() copies what it needs, so a temporary builder may be chained and awaited.
class PostgrestQuery
{
public:
    PostgrestQuery(SupabaseClient& client, QString table);

    // Read, or (after insert/upsert/update/remove) ask back the written rows.
    PostgrestQuery& select(const QString& columns = QStringLiteral("*"));
    PostgrestQuery& insert(QJsonValue rows, Returning returning = Returning::Minimal);
    // resolution=merge-duplicates; onConflict names the conflict columns ("" = primary key).
    PostgrestQuery& upsert(QJsonValue rows, const QString& onConflict = {},
                           Returning returning = Returning::Minimal);
    PostgrestQuery& update(QJsonObject values, Returning returning = Returning::Minimal);
    PostgrestQuery& remove(Returning returning = Returning::Minimal);

    PostgrestQuery& eq(const QString& column, const QString& value);
    PostgrestQuery& eq(const QString& column, const QUuid& value);
    PostgrestQuery& eq(const QString& column, const char* value);
    PostgrestQuery& eq(const QString& column, qint64 value);
    PostgrestQuery& eq(const QString& column, bool value);
    PostgrestQuery& in(const QString& column, const QStringList& values);
    PostgrestQuery& in(const QString& column, const QList<QUuid>& values);
    PostgrestQuery& order(const QString& column, Order direction = Order::Ascending,
                          Nulls nulls = Nulls::Last);
    PostgrestQuery& limit(int count);
    // One row as an object; no row (or several) throws Error(NotFound, …, 406, "PGRST116").
    PostgrestQuery& single();

    // The decoded reply: an array of rows, one object after single(), null for return=minimal.
    QCoro::Task<QJsonValue> execute() const;

    // Every row of a read, however many: asked for in pages of `pageSize` rows, joined in order
    // into one array. The rows are ordered last by `uniqueColumn`, and each page asks for the
    // rows after the last one read, by the values of the columns it is ordered by (which the
    // select must include): a row written or deleted between two pages neither hides another
    // nor comes twice. The server's count of the rows left, with the first page and again with
    // a page that should hold the rest, says when the read is over, so a server that cuts its
    // answers to fewer rows than asked (hosted projects answer at most 1,000) is read to the end,
    // in pages no longer than it answers; a page shortened by rows deleted meanwhile leaves the
    // size of the pages after it alone. A page over the answer size cap is asked for again in
    // pages of half the rows it held. Each row is taken once: a page that brings no row not yet
    // read (a server that ignores the filter) ends the read with the rows read, and says so in
    // the log and, where the rows may not be all there are, in the rows' shortRead() (executeAll
    // has no room for it). While one such read is in flight, the same read by the same user joins
    // it instead of sending its own; a write to the table lets the next read start afresh.
    QCoro::Task<QJsonValue> executeAll(QString uniqueColumn = QStringLiteral("id"),
                                       int pageSize = defaultPageSize) const;
    // The same rows as the answers' own bytes, for readers that decode many rows themselves
    // (see JsonRows); the shared reads of the same key join as above. A read given a limit()
    // is one page.
    QCoro::Task<JsonRows> executeAllRows(QString uniqueColumn = QStringLiteral("id"),
                                         int pageSize = defaultPageSize) const;
    static constexpr int defaultPageSize = 1000;

    // The parts of the request, for tests and logs (no secrets in them).
    QByteArray method() const;
    QString encodedQuery() const;
    QByteArray body() const;
    QByteArray preferHeader() const;

private:
    enum class Action { Select, Insert, Upsert, Update, Delete };

    SupabaseClient* client_;
    QString table_;
    Action action_ = Action::Select;
    std::optional<QString> columns_;
    QList<std::pair<QString, QString>> filters_; // column, encoded operator.value
    struct OrderTerm
    {
        QString column;
        Order direction;
        std::optional<Nulls> nulls; // none: the server's default for the direction
    };
    QList<OrderTerm> orders_;
    std::optional<int> limit_;
    bool single_ = false;
    QJsonValue body_;
    Returning returning_ = Returning::Minimal;
    QString onConflict_;
};

} // namespace zered
