#include "Realtime.h"

#include <QJsonArray>
#include <QSocketNotifier>
#include <QUrlQuery>
#include <libpq-fe.h>

namespace zered::localbackend {

namespace {
QString send(QWebSocket* socket, const QString& topic, const QString& event,
             const QJsonObject& payload, const QJsonValue& ref, const QJsonValue& joinRef = {})
{
    QJsonObject message{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}};
    if (!joinRef.isUndefined() && !joinRef.isNull())
        message.insert("join_ref", joinRef);
    const QString text = QString::fromUtf8(toJson(message));
    socket->sendTextMessage(text);
    return text;
}
} // namespace

Realtime::Realtime(Context& context, Rest& rest, QObject* parent)
    : QObject(parent), context_(context), rest_(rest)
{
}

Realtime::~Realtime() = default;

bool Realtime::startListening(const QByteArray& conninfo, QString* error)
{
    listen_ = std::make_unique<Db>(conninfo);
    if (!listen_->connect(error))
        return false;
    const DbResult r = listen_->exec("LISTEN zered_realtime");
    if (!r.ok()) {
        if (error)
            *error = r.error->message;
        return false;
    }
    notifier_ = new QSocketNotifier(PQsocket(listen_->handle()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &Realtime::onNotification);
    return true;
}

void Realtime::accept(std::unique_ptr<QWebSocket> socket)
{
    QWebSocket* raw = socket.get();
    const QUrl url = raw->requestUrl();
    const QUrlQuery query(url);
    Client client;
    client.socket = std::move(socket);
    if (url.path() != QLatin1String("/realtime/v1/websocket")) {
        raw->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Not found"));
        raw->deleteLater();
        client.socket.release();
        return;
    }
    const Authenticated key = context_.authenticateToken(
        query.queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded).toUtf8());
    if (key.failure != AuthFailure::None || key.caller.role == QLatin1String("authenticated")) {
        raw->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Invalid API key"));
        raw->deleteLater();
        client.socket.release();
        return;
    }
    client.keyCaller = key.caller;
    connect(raw, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString& text) { onMessage(raw, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, raw]() {
        auto it = clients_.find(raw);
        if (it != clients_.end()) {
            it->second.socket.release()->deleteLater();
            clients_.erase(it);
        }
    });
    clients_.emplace(raw, std::move(client));
}

void Realtime::reply(QWebSocket* socket, const QJsonObject& message, const QString& status,
                     const QJsonObject& response)
{
    send(socket, message.value("topic").toString(), QStringLiteral("phx_reply"),
         QJsonObject{{"status", status}, {"response", response}}, message.value("ref"),
         message.value("join_ref"));
}

void Realtime::onMessage(QWebSocket* socket, const QString& text)
{
    auto it = clients_.find(socket);
    if (it == clients_.end())
        return;
    Client& client = it->second;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return;   // Phoenix drops what it cannot decode
    const QJsonObject message = doc.object();
    const QString topic = message.value("topic").toString();
    const QString event = message.value("event").toString();
    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        reply(socket, message, QStringLiteral("ok"), {});
    } else if (event == QLatin1String("phx_join")) {
        join(client, message);
    } else if (event == QLatin1String("phx_leave")) {
        client.channels.erase(topic);
        reply(socket, message, QStringLiteral("ok"), {});
        send(socket, topic, QStringLiteral("phx_close"), {}, message.value("ref"));
    } else if (event == QLatin1String("access_token")) {
        auto channel = client.channels.find(topic);
        if (channel == client.channels.end())
            return;
        const Authenticated who = context_.authenticateToken(
            message.value("payload").toObject().value("access_token").toString().toUtf8());
        if (who.failure != AuthFailure::None) {
            send(socket, topic, QStringLiteral("system"),
                 QJsonObject{{"status", "error"}, {"extension", "system"},
                             {"message", who.message()}, {"channel", topic.mid(9)}},
                 QJsonValue::Null);
            client.channels.erase(channel);
            return;
        }
        channel->second.caller = who.caller;
    } else if (client.channels.count(topic)) {
        reply(socket, message, QStringLiteral("ok"), {});
    }
}

void Realtime::join(Client& client, const QJsonObject& message)
{
    const QString topic = message.value("topic").toString();
    const QJsonObject payload = message.value("payload").toObject();
    auto fail = [&](const QString& reason) {
        reply(client.socket.get(), message, QStringLiteral("error"), QJsonObject{{"reason", reason}});
    };
    if (!topic.startsWith(QLatin1String("realtime:")))
        return fail(QStringLiteral("topic must start with realtime:"));
    Channel channel;
    channel.topic = topic;
    channel.joinRef = message.value("join_ref").isUndefined() ? message.value("ref")
                                                              : message.value("join_ref");
    channel.caller = client.keyCaller;
    const QString token = payload.value("access_token").toString();
    if (!token.isEmpty()) {
        const Authenticated who = context_.authenticateToken(token.toUtf8());
        if (who.failure != AuthFailure::None)
            return fail(who.message());
        channel.caller = who.caller;
    }
    QJsonArray accepted;
    const QJsonArray requested =
        payload.value("config").toObject().value("postgres_changes").toArray();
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
        const auto table = rest_.table(b.table);
        if (!table)
            return fail(QStringLiteral("table \"%1\" not found").arg(b.table));
        if (!b.filter.isEmpty()) {
            const int eq = b.filter.indexOf(QLatin1Char('='));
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
        QJsonObject out{{"id", double(b.id)}, {"event", b.event}, {"schema", b.schema},
                        {"table", b.table}};
        if (!b.filter.isEmpty())
            out.insert("filter", b.filter);
        accepted.append(out);
    }
    client.channels[topic] = channel;
    reply(client.socket.get(), message, QStringLiteral("ok"),
          QJsonObject{{"postgres_changes", accepted}});
    if (!accepted.isEmpty())
        send(client.socket.get(), topic, QStringLiteral("system"),
             QJsonObject{{"channel", topic.mid(9)},
                         {"extension", "postgres_changes"},
                         {"message", "Subscribed to PostgreSQL"},
                         {"status", "ok"}},
             QJsonValue::Null);
}

void Realtime::onNotification()
{
    PGconn* conn = listen_->handle();
    if (!PQconsumeInput(conn)) {
        // The listening connection dropped: reconnect and listen again.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
        QString error;
        if (listen_->connect(&error) && listen_->exec("LISTEN zered_realtime").ok()) {
            notifier_ = new QSocketNotifier(PQsocket(listen_->handle()), QSocketNotifier::Read, this);
            connect(notifier_, &QSocketNotifier::activated, this, &Realtime::onNotification);
        } else {
            qWarning("[realtime] lost the database: %s", qPrintable(error));
        }
        return;
    }
    while (PGnotify* n = PQnotifies(conn)) {
        const QJsonObject change = QJsonDocument::fromJson(QByteArray(n->extra)).object();
        PQfreemem(n);
        if (!change.isEmpty())
            deliver(change);
    }
}

void Realtime::deliver(const QJsonObject& change)
{
    const QString table = change.value("table").toString();
    const QString type = change.value("type").toString();
    const QString id = change.value("id").toString();
    const auto info = rest_.table(table);
    if (!info || id.isEmpty())
        return;
    QJsonArray columns;
    for (const Column& c : info->columns)
        columns.append(QJsonObject{{"name", c.name}, {"type", c.type}});

    for (auto& [socket, client] : clients_) {
        for (auto& [topic, channel] : client.channels) {
            const QJsonValue exp = channel.caller.claims.value("exp");
            if (exp.isDouble() && exp.toDouble() <= double(Context::now()))
                continue;
            QJsonArray ids;
            QByteArray record;
            for (const Binding& b : channel.bindings) {
                if (b.table != table || (b.event != QLatin1String("*") && b.event != type))
                    continue;
                QList<Param> params{id.toUtf8()};
                QByteArray where = " WHERE _z.\"id\" = $1";
                if (b.condition)
                    where += " AND " + b.condition->sql(params);
                if (context_.beginAs(channel.caller))
                    continue;
                const DbResult r = context_.api->exec(
                    "SELECT row_to_json(_z)::text FROM " + info->qualified() + " AS _z" + where, params);
                context_.finish(true);
                if (!r.ok() || r.rows.isEmpty())
                    continue;
                ids.append(double(b.id));
                record = r.value(0, 0);
            }
            if (ids.isEmpty())
                continue;
            QJsonObject data{{"type", type},
                             {"schema", change.value("schema")},
                             {"table", table},
                             {"commit_timestamp", change.value("commit_timestamp")},
                             {"columns", columns},
                             {"record", QJsonDocument::fromJson(record).object()},
                             {"errors", QJsonValue::Null}};
            if (type == QLatin1String("UPDATE"))
                data.insert("old_record", QJsonObject{{"id", id}});
            send(socket, topic, QStringLiteral("postgres_changes"),
                 QJsonObject{{"ids", ids}, {"data", data}}, QJsonValue::Null);
        }
    }
}

} // namespace zered::localbackend
