#pragma once

#include "model/Error.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace zered {

class SupabaseClient;

// A write whose answer was lost (the connection closed or the time ran out once it was sent) may
// have been carried out: the server may have acted before the answer went missing. Such a write
// is settled by reading its row back by its id before anything is told.
bool answerLost(const Error& error);

// The code of the Error that tells a write whose row could not be read back either.
inline const QString writeUnconfirmedCode = QStringLiteral("write_unconfirmed");
// Why such a write is told as not confirmed; `done` is what it would have been ("saved").
QString unconfirmedText(const QString& done);
Error unconfirmedError(const QString& done = QStringLiteral("saved"));

enum class Settled {
    Done,
    NotDone,
    Unknown,
};

struct RowReadBack
{
    std::optional<QJsonObject> row; // only a row with the id asked for
    std::optional<Error> unreadable;
    // Logs (under `tag`) and answers what the row says of a write whose answer was `answer`;
    // `done` is asked of the row read (an empty object when there is none).
    Settled settle(const QString& tag, const QString& write, const QString& table, const QUuid& id,
                   const Error& answer, const std::function<bool(const QJsonObject&)>& done) const;
};

// Reads the row of `table` whose id is `id` (its `columns`, the id always among them). Never
// throws: a failed read is kept in `unreadable`.
QCoro::Task<RowReadBack> readRowBack(SupabaseClient& db, QString table, QUuid id, QString columns);

} // namespace zered
