#pragma once

#include "Context.h"
#include "Rest.h"

#include <QObject>
#include <QWebSocket>
#include <map>
#include <memory>

class QSocketNotifier;

namespace zered::localbackend {

// Phoenix v1 realtime at /realtime/v1/websocket: postgres_changes fed by LISTEN/NOTIFY. Each
// change is read again as every subscriber, so a row reaches only those whose token may read it.
class Realtime : public QObject
{
    Q_OBJECT
public:
    Realtime(Context& context, Rest& rest, QObject* parent = nullptr);
    ~Realtime() override;

    bool startListening(const QByteArray& conninfo, QString* error);
    void accept(std::unique_ptr<QWebSocket> socket);

private:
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
        QList<Binding> bindings;
    };
    struct Client
    {
        std::unique_ptr<QWebSocket> socket;
        Caller keyCaller;                       // from the apikey of the connection
        std::map<QString, Channel> channels;    // by topic
    };

    void onMessage(QWebSocket* socket, const QString& text);
    void join(Client& client, const QJsonObject& message);
    void reply(QWebSocket* socket, const QJsonObject& message, const QString& status,
               const QJsonObject& response);
    void onNotification();
    void deliver(const QJsonObject& change);

    Context& context_;
    Rest& rest_;
    std::unique_ptr<Db> listen_;
    QSocketNotifier* notifier_ = nullptr;
    std::map<QWebSocket*, Client> clients_;
    qint64 nextBindingId_ = 10001;
};

} // namespace zered::localbackend
