#include "Realtime.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QUrlQuery>

namespace zered::localbackend {

namespace {

QString frame(const QString& topic, const QString& event, const QJsonObject& payload,
              const QJsonValue& ref, const QJsonValue& joinRef = {})
{
    QJsonObject message{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}};
    if (!joinRef.isUndefined() && !joinRef.isNull())
        message.insert("join_ref", joinRef);
    return QString::fromUtf8(toJson(message));
}

QString reply(const QJsonObject& message, const QString& status, const QJsonObject& response)
{
    return frame(message.value("topic").toString(), QStringLiteral("phx_reply"),
                 QJsonObject{{"status", status}, {"response", response}}, message.value("ref"),
                 message.value("join_ref"));
}

// What a delivery reads for one subscriber token: the change's row, and for each distinct
// filter whether the row passes it.
struct Target
{
    quint64 client = 0;
    QString topic;
    QList<qint64> bindingIds;
    QList<int> conditions; // index into Group::conditions per binding; -1: no filter
};
struct Group
{
    Caller caller;
    QList<Condition> conditions;
    QHash<QByteArray, int> conditionIndex; // by conditionKey()
    QList<Target> targets;
};
struct Delivered
{
    quint64 client = 0;
    QString topic;
    QJsonArray ids;
};
// One change of a reading, with its row as the subscriber sees it and where it goes.
struct Read
{
    QJsonObject change;
    QByteArray record;
    QList<Delivered> delivered;
};

// A text array literal of the values, each quoted: ids of any type can be matched by it.
QByteArray arrayLiteral(const QStringList& values)
{
    QByteArray out = "{";
    for (const QString& v : values) {
        if (out.size() > 1)
            out += ',';
        out += '"' + v.toUtf8().replace('\\', "\\\\").replace('"', "\\\"") + '"';
    }
    return out + '}';
}

QByteArray conditionKey(const Condition& c)
{
    return toJson(QJsonArray{c.column, c.op, c.negate, QJsonArray::fromStringList(c.values)});
}

// PostgreSQL takes at most 1664 columns in a select list: filters are read in slices.
constexpr int kConditionsPerQuery = 1000;
// Changes of one table waiting for one subscriber are read together, up to this many: a
// subscriber whose policies hide another's stream of rows reads that stream as fast as it comes.
constexpr int kChangesPerReading = 200;
// ... and up to about this many frames, which the event loop sends in one go.
constexpr int kFramesPerReading = 2000;

} // namespace

Realtime::Realtime(Context& context, Runner run, QObject* parent)
    : Realtime(context, std::move(run), Limits(), parent)
{}

Realtime::Realtime(Context& context, Runner run, Limits limits, QObject* parent)
    : QObject(parent)
    , context_(context)
    , run_(std::move(run))
    , limits_(limits)
{
    clock_.start();
    sweeper_.setInterval(5000);
    connect(&sweeper_, &QTimer::timeout, this, &Realtime::sweep);
    sweeper_.start();
}

Realtime::~Realtime()
{
    // An open socket deleted says it was disconnected, and its handler would erase it from the
    // map being taken apart.
    for (auto& [id, client] : clients_) {
        if (client.socket)
            client.socket->disconnect(this);
    }
}

void Realtime::accept(std::unique_ptr<QWebSocket> socket)
{
    QWebSocket* raw = socket.get();
    raw->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
    raw->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
    const QUrl url = raw->requestUrl();
    auto refuse = [&](const QString& reason) {
        raw->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
        socket.release()->deleteLater();
    };
    if (url.path() != QLatin1String("/realtime/v1/websocket"))
        return refuse(QStringLiteral("Not found"));
    const Authenticated key = context_.authenticateToken(
        QUrlQuery(url).queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded).toUtf8());
    if (key.failure != AuthFailure::None || key.caller.role == QLatin1String("authenticated"))
        return refuse(QStringLiteral("Invalid API key"));
    // Whose socket this is shows only at its first join: until then it is anonymous, and the
    // anonymous pool makes room for it by closing its oldest. At the total, whoever holds the
    // most sockets (a user, or the anonymous pool) gives up its oldest: the map is in the
    // order the sockets came.
    QHash<QString, int> held;
    QHash<QString, std::map<quint64, Client>::iterator> oldest;
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        const QString& holder = it->second.subscriptions.user;
        if (held[holder]++ == 0)
            oldest.insert(holder, it);
    }
    if (held.value(QString()) >= limits_.maxAnonymousClients) {
        drop(oldest.value(QString()), QStringLiteral("Too many connections"));
    } else if (clients_.size() >= size_t(limits_.maxClients)) {
        std::optional<QString> most;
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            const bool more = !most || it.value() > held.value(*most) ||
                              (it.value() == held.value(*most) &&
                               oldest.value(it.key())->first < oldest.value(*most)->first);
            if (more)
                most = it.key();
        }
        if (most)
            drop(oldest.value(*most), QStringLiteral("Too many connections"));
    }
    if (clients_.size() >= size_t(limits_.maxClients))
        return refuse(QStringLiteral("Too many connections"));

    const quint64 id = nextClientId_++;
    Client client;
    client.socket = std::move(socket);
    client.subscriptions.keyCaller = key.caller;
    client.lastMessage = clock_.elapsed();
    connect(raw, &QWebSocket::textMessageReceived, this,
            [this, id](const QString& text) { onMessage(id, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, id]() {
        auto it = clients_.find(id);
        if (it != clients_.end()) {
            it->second.socket.release()->deleteLater();
            clients_.erase(it);
        }
    });
    clients_.emplace(id, std::move(client));
}

void Realtime::onMessage(quint64 id, const QString& text)
{
    auto it = clients_.find(id);
    if (it == clients_.end())
        return;
    Client& client = it->second;
    client.lastMessage = clock_.elapsed();
    if (client.deliveries > 0) {
        // Frames wait for the deliveries to this socket under way, so that a reply never
        // overtakes a change the database announced before the frame was read.
        if (client.held.size() < kMaxHeld)
            client.held.append(text);
        return;
    }
    for (const QString& out : receive(client.subscriptions, text))
        client.socket->sendTextMessage(out);
}

std::optional<QString> Realtime::bindUser(Subscriptions& subscriptions, const Caller& caller) const
{
    if (!caller.isUser() || !subscriptions.user.isEmpty())
        return std::nullopt;
    const QString user = caller.userId();
    int held = 0;
    for (const auto& [id, client] : clients_)
        held += client.subscriptions.user == user;
    if (held >= limits_.maxClientsPerUser)
        return QStringLiteral("Too many connections: at most %1 per user")
            .arg(limits_.maxClientsPerUser);
    subscriptions.user = user;
    return std::nullopt;
}

void Realtime::drop(std::map<quint64, Client>::iterator client, const QString& reason)
{
    QWebSocket* socket = client->second.socket.release();
    clients_.erase(client);
    socket->disconnect(this);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    socket->deleteLater();
}

QStringList Realtime::receive(Subscriptions& subscriptions, const QString& text)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return {}; // Phoenix drops what it cannot decode
    const QJsonObject message = doc.object();
    const QString topic = message.value("topic").toString();
    const QString event = message.value("event").toString();
    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat"))
        return {reply(message, QStringLiteral("ok"), {})};
    if (event == QLatin1String("phx_join"))
        return join(subscriptions, message);
    if (event == QLatin1String("phx_leave")) {
        subscriptions.channels.erase(topic);
        return {reply(message, QStringLiteral("ok"), {}),
                frame(topic, QStringLiteral("phx_close"), {}, message.value("ref"))};
    }
    if (event == QLatin1String("access_token")) {
        auto channel = subscriptions.channels.find(topic);
        if (channel == subscriptions.channels.end())
            return {};
        const Authenticated who = context_.authenticateToken(
            message.value("payload").toObject().value("access_token").toString().toUtf8());
        if (who.failure != AuthFailure::None) {
            subscriptions.channels.erase(channel);
            return {frame(topic, QStringLiteral("system"),
                          QJsonObject{{"status", "error"},
                                      {"extension", "system"},
                                      {"message", who.message()},
                                      {"channel", topic.mid(9)}},
                          QJsonValue::Null)};
        }
        if (bindUser(subscriptions, who.caller))
            return {}; // the socket stays anonymous, its channel as it was
        channel->second.setCaller(who.caller);
        return {};
    }
    if (subscriptions.channels.count(topic))
        return {reply(message, QStringLiteral("ok"), {})};
    return {};
}

QStringList Realtime::join(Subscriptions& subscriptions, const QJsonObject& message)
{
    const QString topic = message.value("topic").toString();
    const QJsonObject payload = message.value("payload").toObject();
    auto fail = [&](const QString& reason) {
        return QStringList{
            reply(message, QStringLiteral("error"), QJsonObject{{"reason", reason}})};
    };
    if (!topic.startsWith(QLatin1String("realtime:")))
        return fail(QStringLiteral("topic must start with realtime:"));
    if (!subscriptions.channels.count(topic) &&
        subscriptions.channels.size() >= size_t(kMaxChannels))
        return fail(
            QStringLiteral("Too many channels: at most %1 per connection").arg(kMaxChannels));
    Channel channel;
    channel.topic = topic;
    channel.joinRef =
        message.value("join_ref").isUndefined() ? message.value("ref") : message.value("join_ref");
    channel.setCaller(subscriptions.keyCaller);
    const QString token = payload.value("access_token").toString();
    if (!token.isEmpty()) {
        const Authenticated who = context_.authenticateToken(token.toUtf8());
        if (who.failure != AuthFailure::None)
            return fail(who.message());
        if (const auto full = bindUser(subscriptions, who.caller))
            return fail(*full);
        channel.setCaller(who.caller);
    }
    QJsonArray accepted;
    const QJsonArray requested =
        payload.value("config").toObject().value("postgres_changes").toArray();
    if (requested.size() > kMaxBindings)
        return fail(
            QStringLiteral("Too many postgres_changes: at most %1 per channel").arg(kMaxBindings));
    for (const QJsonValue& value : requested) {
        const QJsonObject spec = value.toObject();
        Binding b;
        b.event = spec.value("event").toString(QStringLiteral("*"));
        b.schema = spec.value("schema").toString(QStringLiteral("public"));
        b.table = spec.value("table").toString();
        b.filter = spec.value("filter").toString();
        static const QStringList events = {"*", "INSERT", "UPDATE", "DELETE"};
        if (!events.contains(b.event))
            return fail(QStringLiteral("unknown event \"%1\"").arg(b.event));
        if (b.schema != QLatin1String("public"))
            return fail(QStringLiteral("schema \"%1\" is not published").arg(b.schema));
        const auto table = context_.catalog.table(b.table);
        if (!table)
            return fail(QStringLiteral("table \"%1\" not found").arg(b.table));
        if (!b.filter.isEmpty()) {
            const int eq = int(b.filter.indexOf(QLatin1Char('=')));
            const QString column = b.filter.left(eq);
            if (eq <= 0 || !table->has(column))
                return fail(QStringLiteral("invalid filter \"%1\"").arg(b.filter));
            auto condition = Rest::parseCondition(column, b.filter.mid(eq + 1));
            if (auto* error = std::get_if<QString>(&condition))
                return fail(QStringLiteral("invalid filter \"%1\": %2").arg(b.filter, *error));
            b.condition = std::get<Condition>(condition);
        }
        b.id = nextBindingId_++;
        channel.bindings.append(b);
        QJsonObject out{
            {"id", double(b.id)}, {"event", b.event}, {"schema", b.schema}, {"table", b.table}};
        if (!b.filter.isEmpty())
            out.insert("filter", b.filter);
        accepted.append(out);
    }
    subscriptions.channels[topic] = channel;
    QStringList out{
        reply(message, QStringLiteral("ok"), QJsonObject{{"postgres_changes", accepted}})};
    if (!accepted.isEmpty())
        out.append(frame(topic, QStringLiteral("system"),
                         QJsonObject{{"channel", topic.mid(9)},
                                     {"extension", "postgres_changes"},
                                     {"message", "Subscribed to PostgreSQL"},
                                     {"status", "ok"}},
                         QJsonValue::Null));
    return out;
}

namespace {

bool expired(const Realtime::Channel& channel)
{
    const QJsonValue exp = channel.caller.claims.value("exp");
    return exp.isDouble() && exp.toDouble() <= double(Context::now());
}

bool listens(const Realtime::Binding& b, const QString& table, const QString& type)
{
    return b.table == table && (b.event == QLatin1String("*") || b.event == type);
}

} // namespace

void Realtime::deliver(const QJsonObject& change)
{
    const QString table = change.value("table").toString();
    const QString type = change.value("type").toString();
    QSet<QByteArray> keys;
    for (const auto& [clientId, client] : clients_) {
        for (const auto& [topic, channel] : client.subscriptions.channels) {
            if (keys.contains(channel.callerKey) || expired(channel))
                continue;
            for (const Binding& b : channel.bindings) {
                if (listens(b, table, type)) {
                    keys.insert(channel.callerKey);
                    break;
                }
            }
        }
    }
    for (const QByteArray& key : std::as_const(keys)) {
        Queue& queue = queues_[key];
        if (queue.changes.size() >= kMaxQueued) {
            qWarning("[realtime] %d changes waiting for one subscriber: the oldest is dropped",
                     kMaxQueued);
            queue.changes.removeFirst();
        }
        queue.changes.append(change);
        if (!queue.running)
            deliverNext(key);
    }
}

void Realtime::deliverNext(const QByteArray& callerKey)
{
    const auto queue = queues_.find(callerKey);
    if (queue == queues_.end())
        return;
    QList<QJsonObject>& waiting = queue->second.changes;
    while (!waiting.isEmpty()) {
        const QJsonObject first = waiting.takeFirst();
        const QString table = first.value("table").toString();
        const QString type = first.value("type").toString();
        const auto info = context_.catalog.table(table);
        if (!info || first.value("id").toString().isEmpty())
            continue;
        // Every channel of this subscriber, on whichever socket: one reading serves them all.
        Group group;
        QList<quint64> reached;
        for (const auto& [clientId, client] : clients_) {
            for (const auto& [topic, channel] : client.subscriptions.channels) {
                if (channel.callerKey != callerKey || expired(channel))
                    continue;
                Target target{clientId, topic, {}, {}};
                group.caller = channel.caller;
                for (const Binding& b : channel.bindings) {
                    if (!listens(b, table, type))
                        continue;
                    int index = -1;
                    if (b.condition) {
                        const QByteArray same = conditionKey(*b.condition);
                        index = group.conditionIndex.value(same, -1);
                        if (index < 0) {
                            index = int(group.conditions.size());
                            group.conditions.append(*b.condition);
                            group.conditionIndex.insert(same, index);
                        }
                    }
                    target.bindingIds.append(b.id);
                    target.conditions.append(index);
                }
                if (!target.bindingIds.isEmpty()) {
                    group.targets.append(target);
                    if (!reached.contains(clientId))
                        reached.append(clientId);
                }
            }
        }
        if (group.targets.isEmpty())
            continue;
        // The changes of the same table and kind that follow are read with it, in their order.
        QList<QJsonObject> batch{first};
        const qsizetype most =
            std::clamp<qsizetype>(kFramesPerReading / group.targets.size(), 1, kChangesPerReading);
        while (!waiting.isEmpty() && batch.size() < most &&
               waiting.first().value("table").toString() == table &&
               waiting.first().value("type").toString() == type &&
               !waiting.first().value("id").toString().isEmpty())
            batch.append(waiting.takeFirst());

        queue->second.running = true;
        for (quint64 client : std::as_const(reached))
            ++clients_.at(client).deliveries;
        Context& context = context_;
        const Table tableInfo = *info;
        QPointer<Realtime> self(this);
        run_([self, &context, group, tableInfo, batch, type, callerKey, reached]() {
            QStringList ids;
            for (const QJsonObject& change : batch)
                ids.append(change.value("id").toString());
            // Matched as the column's own type, so that its index serves.
            QString idType = QStringLiteral("text");
            for (const Column& c : tableInfo.columns) {
                if (c.name == QLatin1String("id"))
                    idType = c.type;
            }
            // One reading per slice of filters; the rows themselves come with the first. Rows
            // come back by id, in no order.
            QHash<QString, QByteArray> records;
            QHash<QString, QList<bool>> passes;
            bool failed = false;
            for (int from = 0; !failed && (from == 0 || from < group.conditions.size());
                 from += kConditionsPerQuery) {
                QList<Param> params{arrayLiteral(ids)};
                QByteArray columns = "_z.\"id\"::text";
                if (from == 0)
                    columns += ", row_to_json(_z)::text";
                for (int i = from; i < group.conditions.size() && i < from + kConditionsPerQuery;
                     ++i)
                    columns += ", coalesce((" + group.conditions[i].sql(params) + "), false)";
                if (context.beginAs(group.caller)) {
                    failed = true;
                    break;
                }
                const DbResult r = context.api().exec(
                    "SELECT " + columns + " FROM " + tableInfo.qualified() +
                        " AS _z WHERE _z.\"id\" = ANY($1::" + quoteIdent(idType) + "[])",
                    params);
                context.finish(true);
                if (!r.ok()) {
                    failed = true;
                    break;
                }
                const int firstCondition = from == 0 ? 2 : 1;
                for (int row = 0; row < r.rows.size(); ++row) {
                    const QString id = QString::fromUtf8(r.value(row, 0));
                    if (from == 0)
                        records.insert(id, r.value(row, 1));
                    QList<bool>& p = passes[id];
                    for (int c = firstCondition; c < r.rows[row].size(); ++c)
                        p.append(r.value(row, c) == "t");
                }
            }
            QList<Read> out;
            for (const QJsonObject& change : batch) {
                const QString id = change.value("id").toString();
                if (failed || !records.contains(id))
                    continue; // gone, or not the subscriber's to see
                Read read{change, records.value(id), {}};
                const QList<bool> rowPasses = passes.value(id);
                for (const Target& t : group.targets) {
                    Delivered d{t.client, t.topic, {}};
                    for (int i = 0; i < t.bindingIds.size(); ++i) {
                        const int c = t.conditions[i];
                        if (c < 0 || rowPasses.value(c))
                            d.ids.append(double(t.bindingIds[i]));
                    }
                    if (!d.ids.isEmpty())
                        read.delivered.append(d);
                }
                if (!read.delivered.isEmpty())
                    out.append(read);
            }
            QMetaObject::invokeMethod(self, [self, out, tableInfo, type, callerKey, reached]() {
                if (!self)
                    return;
                QJsonArray columns;
                for (const Column& c : tableInfo.columns)
                    columns.append(QJsonObject{{"name", c.name}, {"type", c.type}});
                for (const Read& read : out) {
                    // One row for every channel it reaches: its data is made once, however
                    // many sessions follow the subscriber.
                    QJsonObject data{{"type", type},
                                     {"schema", read.change.value("schema")},
                                     {"table", tableInfo.name},
                                     {"commit_timestamp", read.change.value("commit_timestamp")},
                                     {"columns", columns},
                                     {"record", QJsonDocument::fromJson(read.record).object()},
                                     {"errors", QJsonValue::Null}};
                    if (type == QLatin1String("UPDATE"))
                        data.insert("old_record", QJsonObject{{"id", read.change.value("id")}});
                    for (const Delivered& d : read.delivered) {
                        auto client = self->clients_.find(d.client);
                        if (client == self->clients_.end() ||
                            !client->second.subscriptions.channels.count(d.topic))
                            continue;
                        client->second.socket->sendTextMessage(
                            frame(d.topic, QStringLiteral("postgres_changes"),
                                  QJsonObject{{"ids", d.ids}, {"data", data}}, QJsonValue::Null));
                    }
                }
                // Frames that came during this delivery are answered before the next one, so
                // a stream of changes never starves heartbeats.
                for (quint64 id : reached) {
                    auto client = self->clients_.find(id);
                    if (client == self->clients_.end() || --client->second.deliveries > 0)
                        continue;
                    const QStringList held = std::exchange(client->second.held, {});
                    for (const QString& text : held)
                        self->onMessage(id, text);
                }
                self->queues_[callerKey].running = false;
                self->deliverNext(callerKey);
            });
        });
        return;
    }
    queues_.erase(queue);
}

void Realtime::sweep()
{
    const qint64 now = clock_.elapsed();
    QList<QWebSocket*> quiet;
    for (const auto& [id, client] : clients_) {
        if (now - client.lastMessage > kIdleSeconds * 1000LL)
            quiet.append(client.socket.get());
    }
    for (QWebSocket* socket : quiet)
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Heartbeat timeout"));
}

} // namespace zered::localbackend
