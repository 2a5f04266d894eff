#include "platform/supabase/RealtimeChannel.h"

#include "platform/supabase/RealtimeClient.h"
#include "platform/supabase/SupabaseJson.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QPointer>

namespace zered {

namespace {
QString eventText(PostgresChangeEvent event)
{
    switch (event) {
    case PostgresChangeEvent::All:
        return QStringLiteral("*");
    case PostgresChangeEvent::Insert:
        return QStringLiteral("INSERT");
    case PostgresChangeEvent::Update:
        return QStringLiteral("UPDATE");
    case PostgresChangeEvent::Delete:
        return QStringLiteral("DELETE");
    }
    return QStringLiteral("*");
}

std::optional<PostgresChangeEvent> eventFrom(const QString& text)
{
    if (text == QLatin1String("INSERT"))
        return PostgresChangeEvent::Insert;
    if (text == QLatin1String("UPDATE"))
        return PostgresChangeEvent::Update;
    if (text == QLatin1String("DELETE"))
        return PostgresChangeEvent::Delete;
    if (text == QLatin1String("*"))
        return PostgresChangeEvent::All;
    return std::nullopt;
}
} // namespace

RealtimeChannel::RealtimeChannel(RealtimeClient& client, QString name)
    : client_(client)
    , name_(std::move(name))
{}

void RealtimeChannel::onPostgresChange(PostgresChangeEvent event, const QString& schema,
                                       const QString& table, const QString& filter,
                                       Callback callback)
{
    bindings_.append(Binding{event, schema, table, filter, std::move(callback), std::nullopt});
}

QJsonObject RealtimeChannel::joinPayload(const QString& accessToken) const
{
    QJsonArray changes;
    for (const Binding& b : bindings_) {
        QJsonObject binding{{QStringLiteral("event"), eventText(b.event)},
                            {QStringLiteral("schema"), b.schema},
                            {QStringLiteral("table"), b.table}};
        if (!b.filter.isEmpty())
            binding.insert(QStringLiteral("filter"), b.filter);
        changes.append(binding);
    }
    const QJsonObject config{
        {QStringLiteral("broadcast"),
         QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
        {QStringLiteral("presence"), QJsonObject{{QStringLiteral("key"), QString()}}},
        {QStringLiteral("postgres_changes"), changes},
        {QStringLiteral("private"), false},
    };
    QJsonObject payload{{QStringLiteral("config"), config}};
    if (!accessToken.isEmpty())
        payload.insert(QStringLiteral("access_token"), accessToken);
    return payload;
}

void RealtimeChannel::setStatus(Status status)
{
    if (status_ == status)
        return;
    status_ = status;
    Q_EMIT statusChanged(status);
}

QCoro::Task<void> RealtimeChannel::subscribe()
{
    if (status_ == Status::Subscribed)
        co_return;
    QPointer<RealtimeChannel> self(this);
    // Joining again ends a leave still under way: its answer belongs to the join before.
    finishLeave();
    wantJoined_ = true;
    setStatus(Status::Subscribing);

    RealtimeClient& client = client_;
    if (client.tokenProvider_) {
        const std::optional<QString> token = co_await client.tokenProvider_();
        if (!self)
            throw Error(Error::Kind::Cancelled, QStringLiteral("The channel was removed."));
        // Left while the token was fetched: a join now would wait on a channel being removed,
        // whose end would never be signalled.
        if (!wantJoined_)
            throw Error(Error::Kind::Cancelled, QStringLiteral("The channel was unsubscribed."));
        client.setAccessToken(token.value_or(QString()));
    }
    if (status_ == Status::Subscribed)
        co_return;

    joinOutcomePending_ = true;
    if (client.isConnected())
        client.sendJoin(*this);
    else
        client.ensureConnected(); // the join goes out once the socket is open

    ++awaitingJoin_;
    const auto outcome = co_await qCoro(this, &RealtimeChannel::joinFinished, client.joinTimeout_);
    if (!self)
        throw Error(Error::Kind::Cancelled, QStringLiteral("The channel was removed."));
    --awaitingJoin_;
    if (removed_) {
        release();
        throw Error(Error::Kind::Cancelled, QStringLiteral("The channel was removed."));
    }
    if (!outcome) {
        // Stays wanted: a later reconnect may still join it, as the service would.
        throw Error(Error::Kind::Timeout,
                    QStringLiteral("Joining the realtime channel \"%1\" timed out.").arg(name_));
    }
    const auto& [ok, message] = *outcome;
    if (!ok)
        throw Error(Error::Kind::Other, message);
}

void RealtimeChannel::handleJoinReply(const QJsonObject& payload)
{
    // A join given up while it was in flight: its late "ok" must not mark the channel joined.
    if (!wantJoined_)
        return;
    const QString status = payload.value(QLatin1String("status")).toString();
    const QJsonObject response = payload.value(QLatin1String("response")).toObject();
    if (status != QLatin1String("ok")) {
        QString reason = response.value(QLatin1String("reason")).toString();
        if (reason.isEmpty())
            reason = response.value(QLatin1String("message")).toString();
        const QString message =
            QStringLiteral("The realtime channel \"%1\" was refused%2")
                .arg(name_, reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason);
        wantJoined_ = false;
        setStatus(Status::Unsubscribed);
        Q_EMIT errorOccurred(Error(Error::Kind::Other, message));
        finishJoin(false, message);
        return;
    }

    // The server answers the bindings in the order they were sent, each with its id.
    const QJsonArray serverBindings = response.value(QLatin1String("postgres_changes")).toArray();
    bool mismatch = serverBindings.size() != bindings_.size();
    for (int i = 0; !mismatch && i < bindings_.size(); ++i) {
        const QJsonObject server = serverBindings.at(i).toObject();
        Binding& b = bindings_[i];
        const bool same = server.value(QLatin1String("event")).toString() == eventText(b.event) &&
                          server.value(QLatin1String("schema")).toString() == b.schema &&
                          server.value(QLatin1String("table")).toString() == b.table &&
                          server.value(QLatin1String("filter")).toString() == b.filter;
        if (!same || !server.value(QLatin1String("id")).isDouble()) {
            mismatch = true;
            break;
        }
        b.serverId = qint64(server.value(QLatin1String("id")).toDouble());
    }
    if (mismatch) {
        const QString message = QStringLiteral("The realtime server answered other change bindings "
                                               "than the channel \"%1\" asked for.")
                                    .arg(name_);
        wantJoined_ = false;
        setStatus(Status::Unsubscribed);
        Q_EMIT errorOccurred(Error(Error::Kind::Other, message));
        finishJoin(false, message);
        return;
    }
    setStatus(Status::Subscribed);
    finishJoin(true, QString());
}

void RealtimeChannel::handleMessage(const QString& event, const QJsonObject& payload,
                                    const QString& ref)
{
    if (event == QLatin1String("postgres_changes")) {
        if (status_ != Status::Subscribed)
            return;
        const QJsonArray ids = payload.value(QLatin1String("ids")).toArray();
        const QJsonObject data = payload.value(QLatin1String("data")).toObject();
        const auto type = eventFrom(data.value(QLatin1String("type")).toString());
        if (!type)
            return;
        PostgresChange change;
        change.event = *type;
        change.schema = data.value(QLatin1String("schema")).toString();
        change.table = data.value(QLatin1String("table")).toString();
        change.record = data.value(QLatin1String("record")).toObject();
        change.oldRecord = data.value(QLatin1String("old_record")).toObject();
        change.commitTimestamp = SupabaseJson::date(data.value(QLatin1String("commit_timestamp")));
        QPointer<RealtimeChannel> self(this);
        const QList<Binding> bindings = bindings_; // a callback may add bindings or unsubscribe
        for (const Binding& b : bindings) {
            if (!b.serverId || !ids.contains(QJsonValue(double(*b.serverId))))
                continue;
            if (b.event != PostgresChangeEvent::All && b.event != *type)
                continue;
            if (b.callback)
                b.callback(change);
            if (!self || status_ != Status::Subscribed)
                return;
        }
        return;
    }
    if (event == QLatin1String("phx_reply")) {
        // Only the answer to the leave itself ends it (not that of a token push sent before).
        if (status_ == Status::Unsubscribing && ref == leaveRef_)
            finishLeave();
        return;
    }
    if (event == QLatin1String("system")) {
        if (payload.value(QLatin1String("status")).toString() == QLatin1String("error"))
            Q_EMIT errorOccurred(
                Error(Error::Kind::Other, payload.value(QLatin1String("message")).toString()));
        return;
    }
    if (event == QLatin1String("phx_error")) {
        // The server lost the channel (its process died): join again when still wanted.
        Q_EMIT errorOccurred(
            Error(Error::Kind::Network,
                  QStringLiteral("The realtime channel \"%1\" failed.").arg(name_)));
        if (wantJoined_) {
            setStatus(Status::Subscribing);
            client_.sendJoin(*this);
        }
        return;
    }
    if (event == QLatin1String("phx_close")) {
        // The service may close without a join ref: then every channel of the topic hears it,
        // and a leave of another channel of the same topic may end this one's too.
        if (status_ == Status::Unsubscribing)
            finishLeave();
        else if (!wantJoined_)
            setStatus(Status::Unsubscribed);
    }
}

void RealtimeChannel::connectionLost()
{
    if (status_ == Status::Unsubscribing) {
        finishLeave();
        return;
    }
    if (wantJoined_)
        setStatus(Status::Subscribing);
}

void RealtimeChannel::release()
{
    removed_ = true;
    // A join still awaited resumes through a queued signal of this channel: deleting the
    // channel first would leave that wait hanging for good. The last one to resume deletes it.
    if (awaitingJoin_ == 0)
        deleteLater();
}

void RealtimeChannel::finishJoin(bool ok, const QString& message)
{
    // The join's waits hear one outcome. A second signal queued before the first has resumed them
    // (the server's answer right after an unsubscribe, say) would reach a wait that has ended and
    // freed its awaiter.
    if (!joinOutcomePending_)
        return;
    joinOutcomePending_ = false;
    Q_EMIT joinFinished(ok, message);
}

void RealtimeChannel::finishLeave()
{
    // One outcome per leave, for the same reason as finishJoin: the waits resume through queued
    // calls, and a second one would reach a wait that has ended.
    if (!leaveOutcomePending_)
        return;
    leaveOutcomePending_ = false;
    setStatus(Status::Unsubscribed);
    Q_EMIT leaveFinished();
}

QCoro::Task<void> RealtimeChannel::unsubscribe()
{
    QPointer<RealtimeChannel> self(this);
    const bool wasWanted = wantJoined_;
    wantJoined_ = false;
    for (Binding& b : bindings_)
        b.serverId.reset();
    RealtimeClient& client = client_;
    if (status_ == Status::Subscribing) {
        // Left while the join is in flight: the channel ends now. The server answers the join
        // before the leave, and neither answer concerns anyone any more; waiting for them would
        // hold sign-out for a round trip, or for the whole join time-out when the late "ok" was
        // taken for a new join. The leave still goes out so that the server drops that join.
        finishJoin(false, QStringLiteral("The channel was unsubscribed."));
        if (client.forgetJoin(joinRef_))
            client.send(topic(), QStringLiteral("phx_leave"), QJsonObject{}, client.makeRef(),
                        joinRef_);
        setStatus(Status::Unsubscribed);
        co_return;
    }
    if (!wasWanted && status_ == Status::Unsubscribed)
        co_return;
    if (status_ != Status::Unsubscribing) {
        if (!client.isConnected()) {
            setStatus(Status::Unsubscribed);
            co_return;
        }
        setStatus(Status::Unsubscribing);
        leaveRef_ = client.makeRef();
        leaveOutcomePending_ = true;
        client.send(topic(), QStringLiteral("phx_leave"), QJsonObject{}, leaveRef_, joinRef_);
    }
    const QString leave = leaveRef_;
    const auto outcome = co_await qCoro(this, &RealtimeChannel::leaveFinished, client.joinTimeout_);
    // Unanswered: the leave ends here, unless a newer leave (after a new join) has taken its place.
    if (self && !outcome && leaveRef_ == leave)
        finishLeave();
}

} // namespace zered
