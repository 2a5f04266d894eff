#pragma once

#include "model/Error.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace zered {

class RealtimeClient;

enum class PostgresChangeEvent { All, Insert, Update, Delete };

struct PostgresChange
{
    PostgresChangeEvent event = PostgresChangeEvent::All; // what happened (never All)
    QString schema;
    QString table;
    QJsonObject record;    // the new row (Insert, Update)
    QJsonObject oldRecord; // the old row's keys (Update, Delete)
    std::optional<QDateTime> commitTimestamp;
};

// A channel on the topic "realtime:<name>". Register the change bindings first, then subscribe.
class RealtimeChannel : public QObject
{
    Q_OBJECT
public:
    enum class Status { Unsubscribed, Subscribing, Subscribed, Unsubscribing };
    Q_ENUM(Status)

    using Callback = std::function<void(const PostgresChange&)>;

    QString name() const { return name_; }
    QString topic() const { return QStringLiteral("realtime:") + name_; }
    Status status() const { return status_; }

    // filter is PostgREST syntax, e.g. "user_id=eq.<UUID>"; empty means every row.
    void onPostgresChange(PostgresChangeEvent event, const QString& schema, const QString& table,
                          const QString& filter, Callback callback);

    // Joins and waits for the server's answer; a refused join or no answer within the join
    // time-out throws zered::Error. After a dropped connection the client rejoins on its own.
    QCoro::Task<void> subscribe();
    // Sends phx_leave and stops delivering; safe to call in any state.
    QCoro::Task<void> unsubscribe();

Q_SIGNALS:
    void statusChanged(zered::RealtimeChannel::Status status);
    // A join refused by the server, or a channel error after joining (also while rejoining).
    void errorOccurred(const zered::Error& error);
    // Internal: the outcome of a join or leave, awaited by subscribe() / unsubscribe().
    void joinFinished(bool ok, const QString& message);
    void leaveFinished();

private:
    friend class RealtimeClient;
    RealtimeChannel(RealtimeClient& client, QString name);

    struct Binding
    {
        PostgresChangeEvent event;
        QString schema;
        QString table;
        QString filter;
        Callback callback;
        std::optional<qint64> serverId; // from the join reply
    };

    QJsonObject joinPayload(const QString& accessToken) const;
    void handleJoinReply(const QJsonObject& payload);
    void handleMessage(const QString& event, const QJsonObject& payload, const QString& ref);
    void setStatus(Status status);
    void finishJoin(bool ok, const QString& message);
    void finishLeave();
    void connectionLost();
    // Removed from its client: deleted once no join is awaited any more.
    void release();

    RealtimeClient& client_;
    QString name_;
    Status status_ = Status::Unsubscribed;
    QList<Binding> bindings_;
    QString joinRef_;
    bool wantJoined_ = false;
    int awaitingJoin_ = 0;
    bool joinOutcomePending_ = false;
    QString leaveRef_;
    bool leaveOutcomePending_ = false;
    bool removed_ = false;
};

} // namespace zered
