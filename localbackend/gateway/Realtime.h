#pragma once

#include "Context.h"
#include "Rest.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QWebSocket>
#include <functional>
#include <map>
#include <memory>

namespace zered::localbackend {

// Phoenix v1 realtime at /realtime/v1/websocket: postgres_changes fed by LISTEN/NOTIFY. Each
// change is read again as every subscriber, so a row reaches only those whose token may read it.
// The reading runs on a worker, one query per subscriber (a role and a user: what the policies
// read) however many channels, sockets and session tokens it holds. Each subscriber has its own
// queue: its changes come one after another, in the order the database sent them, and one with
// heavy subscriptions holds up nobody else's changes.
// Sockets are shared out per client: those not serving a signed-in user form one bounded pool,
// in which a newcomer takes the place of the oldest, and each user may hold a few sockets of
// its own; at the total a newcomer takes the place of the oldest socket of whoever holds the
// most. So neither a holder of the public key nor a crowd of free accounts keeps a user out.
class Realtime : public QObject
{
    Q_OBJECT
public:
    // run hands a task to a worker (inside a database scope); the task's answer comes back
    // through the event loop.
    using Runner = std::function<void(std::function<void()>)>;
    // Sockets in all, those not (yet) serving a signed-in user, and those of one user.
    struct Limits
    {
        int maxClients = 1024;
        int maxAnonymousClients = 256;
        int maxClientsPerUser = 16;
    };
    Realtime(Context& context, Runner run, QObject* parent = nullptr);
    Realtime(Context& context, Runner run, Limits limits, QObject* parent = nullptr);
    ~Realtime() override;

    void accept(std::unique_ptr<QWebSocket> socket);
    void deliver(const QJsonObject& change);

    // What one socket may hold: Supabase's own defaults for channels, a modest number of
    // change listeners per channel, and frames far above anything the protocol needs.
    static constexpr int kMaxChannels = 100;
    static constexpr int kMaxBindings = 20;
    static constexpr quint64 kMaxFrameBytes = 1024 * 1024;
    static constexpr int kIdleSeconds = 60;  // Phoenix closes a socket without heartbeats then
    static constexpr int kMaxQueued = 10000; // changes per subscriber
    static constexpr int kMaxHeld = 1000;    // frames per socket while a delivery runs

    struct Binding
    {
        qint64 id = 0;
        QString event; // "*", "INSERT", "UPDATE", "DELETE"
        QString schema;
        QString table;
        QString filter;
        std::optional<Condition> condition;
    };
    struct Channel
    {
        QString topic;
        QJsonValue joinRef;
        Caller caller;
        // Channels of equal keys see the same rows: the policies read the role and auth.uid()
        // alone, so all the sessions of a user are one subscriber.
        QByteArray callerKey;
        QList<Binding> bindings;

        void setCaller(const Caller& c)
        {
            caller = c;
            callerKey = c.role.toUtf8() + ' ' + c.userId().toUtf8();
        }
    };
    // One socket's subscriptions, apart from the socket itself.
    struct Subscriptions
    {
        Caller keyCaller;                    // from the apikey of the connection
        QString user;                        // the signed-in user it serves: the first joined as
        std::map<QString, Channel> channels; // by topic
    };
    // Handles one text frame and returns the frames to send back, in order. Pure protocol:
    // no socket and no database.
    QStringList receive(Subscriptions& subscriptions, const QString& text);

private:
    struct Client
    {
        std::unique_ptr<QWebSocket> socket;
        Subscriptions subscriptions;
        qint64 lastMessage = 0;
        int deliveries = 0; // under way to this socket: its frames wait for them
        QStringList held;
    };
    struct Queue
    {
        QList<QJsonObject> changes;
        bool running = false;
    };

    QStringList join(Subscriptions& subscriptions, const QJsonObject& message);
    // Counts the socket as the caller's when it is a signed-in user's; the error past the cap.
    std::optional<QString> bindUser(Subscriptions& subscriptions, const Caller& caller) const;
    void onMessage(quint64 id, const QString& text);
    void deliverNext(const QByteArray& callerKey);
    void drop(std::map<quint64, Client>::iterator client, const QString& reason);
    void sweep();

    Context& context_;
    Runner run_;
    std::map<quint64, Client> clients_;
    quint64 nextClientId_ = 1;
    qint64 nextBindingId_ = 10001;
    Limits limits_;
    std::map<QByteArray, Queue> queues_; // changes waiting, by subscriber
    QElapsedTimer clock_;
    QTimer sweeper_;
};

} // namespace zered::localbackend
