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
// The reading runs on a worker, one query per distinct subscriber token however many channels
// it holds; changes are delivered one after another, in the order the database sent them.
class Realtime : public QObject
{
    Q_OBJECT
public:
    // run hands a task to a worker (inside a database scope); the task's answer comes back
    // through the event loop.
    using Runner = std::function<void(std::function<void()>)>;
    Realtime(Context& context, Runner run, QObject* parent = nullptr);
    ~Realtime() override;

    void accept(std::unique_ptr<QWebSocket> socket);
    void deliver(const QJsonObject& change);

    // What one socket may hold: Supabase's own defaults for channels, a modest number of
    // change listeners per channel, and frames far above anything the protocol needs.
    static constexpr int kMaxClients = 256;
    static constexpr int kMaxChannels = 100;
    static constexpr int kMaxBindings = 20;
    static constexpr quint64 kMaxFrameBytes = 1024 * 1024;
    static constexpr int kIdleSeconds = 60;      // Phoenix closes a socket without heartbeats then
    static constexpr int kMaxQueued = 10000;

    struct Binding
    {
        qint64 id = 0;
        QString event;      // "*", "INSERT", "UPDATE", "DELETE"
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
        QByteArray callerKey;   // channels of equal keys see the same rows
        QList<Binding> bindings;

        void setCaller(const Caller& c)
        {
            caller = c;
            callerKey = c.role.toUtf8() + ' ' + toJson(c.claims);
        }
    };
    // One socket's subscriptions, apart from the socket itself.
    struct Subscriptions
    {
        Caller keyCaller;                       // from the apikey of the connection
        std::map<QString, Channel> channels;    // by topic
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
    };

    QStringList join(Subscriptions& subscriptions, const QJsonObject& message);
    void onMessage(quint64 id, const QString& text);
    void deliverNext();
    void answerHeld();
    void sweep();

    Context& context_;
    Runner run_;
    std::map<quint64, Client> clients_;
    quint64 nextClientId_ = 1;
    qint64 nextBindingId_ = 10001;
    QList<QJsonObject> changes_;                // waiting for delivery
    QList<QPair<quint64, QString>> inbox_;      // frames held while a delivery runs
    bool delivering_ = false;
    QElapsedTimer clock_;
    QTimer sweeper_;
};

} // namespace zered::localbackend
