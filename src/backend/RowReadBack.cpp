#include "backend/RowReadBack.h"

#include "model/Uuids.h"
#include "platform/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>
#include <QStringList>

namespace zered {

bool answerLost(const Error& error)
{
    return error.kind() == Error::Kind::Timeout || error.code() == HttpOutcome::connectionLostCode;
}

QString unconfirmedText(const QString& done)
{
    return QString::fromUtf8("The connection was lost before the backend answered, and whether "
                             "it was %1 could not be checked.")
        .arg(done);
}

Error unconfirmedError(const QString& done)
{
    return Error(Error::Kind::Network, unconfirmedText(done), 0, writeUnconfirmedCode);
}

QCoro::Task<RowReadBack> readRowBack(SupabaseClient& db, QString table, QUuid id, QString columns)
{
    RowReadBack back;
    // The id is asked for with the others: only the row that has it settles anything (a server
    // that ignored the filter must not answer for another row).
    QStringList asked = columns.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!asked.contains(QString::fromUtf8("id")))
        asked.prepend(QString::fromUtf8("id"));
    try {
        const PostgrestQuery read =
            db.from(table).select(asked.join(QLatin1Char(','))).eq(QString::fromUtf8("id"), id);
        const QJsonValue rows = co_await read.execute();
        if (!rows.isArray())
            throw Error(Error::Kind::Decoding,
                        QStringLiteral("The data couldn’t be read because it isn’t in the "
                                       "correct format. (expected a list of rows)"));
        for (const QJsonValue& row : rows.toArray()) {
            if (row.isObject() && QUuid(row[QLatin1String("id")].toString()) == id) {
                back.row = row.toObject();
                break;
            }
        }
    } catch (const Error& error) {
        back.unreadable = error;
    }
    co_return back;
}

Settled RowReadBack::settle(const QString& tag, const QString& write, const QString& table,
                            const QUuid& id, const Error& answer,
                            const std::function<bool(const QJsonObject&)>& done) const
{
    const QString what = QString::fromUtf8("[%1] The %2 of %3 %4 was not answered (%5)")
                             .arg(tag, write, table, Uuids::lower(id), answer.description());
    if (unreadable) {
        zlog(QString::fromUtf8("%1, and the row could not be read back: %2")
                 .arg(what, unreadable->description()));
        return Settled::Unknown;
    }
    const bool isDone = done(row.value_or(QJsonObject()));
    if (!row)
        zlog(QString::fromUtf8("%1, and the row is not there").arg(what));
    else if (isDone)
        zlog(QString::fromUtf8("%1, and the row is there as asked").arg(what));
    else
        zlog(QString::fromUtf8("%1, and the row is there unchanged").arg(what));
    return isDone ? Settled::Done : Settled::NotDone;
}

} // namespace zered
