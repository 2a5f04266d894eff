#pragma once

#include "Auth.h"
#include "Context.h"
#include "Functions.h"
#include "HttpServer.h"
#include "Identity.h"
#include "Realtime.h"
#include "Rest.h"
#include "Storage.h"
#include "Workflow.h"

#include <QThreadPool>
#include <QTimer>
#include <QWebSocketServer>

namespace zered::localbackend {

// Routes each request to its protocol. The event loop only reads and writes sockets: handlers,
// and with them all database work, run on a small pool of workers, each with its own
// connections, so a slow statement holds one worker and nobody else.
class Gateway : public QObject, public HttpHandler
{
    Q_OBJECT
public:
    Gateway(Context& context, DbPool& pool, HttpServer::Limits limits, QObject* parent = nullptr);
    ~Gateway() override;

    quint16 listen(const QHostAddress& address, quint16 port);
    // Handles a request on the calling thread (a worker, inside a DbPool::Scope).
    Reply dispatch(const Request& request);
    // Reads the catalog again on a worker; repeated calls in a burst give one reading.
    void schemaChanged();
    Realtime& realtime() { return realtime_; }

    qint64 bodyLimit(const Request& head) const override;
    QByteArray clientOf(const Request& head) const override;
    void handle(const Request& request, std::function<void(const Reply&)> respond) override;
    void upgrade(QTcpSocket* socket) override;
    void answered(const Request& request, int status) override;
    // On a worker, with the database: the workflow writes its progress between the parts.
    void beforePart(std::function<void()> step, std::function<void()> then) override;

    static constexpr qint64 kMaxJsonBody = 10LL * 1024 * 1024;
    static constexpr qint64 kMaxWebhookBody = 25LL * 1024 * 1024;
    static constexpr qint64 kMaxStorageBody = Storage::kMaxObjectBytes + 1024 * 1024;

private:
    // dispatch(), or the fault scripted for the request (see Scripts).
    Reply withFault(const Request& request);
    // Runs task on a worker inside a database scope.
    void work(std::function<void()> task);
    QByteArray loggedPath(const QString& path) const;

    Context& context_;
    DbPool& pool_;
    Rest rest_;
    Auth auth_;
    Identity identity_;
    Storage storage_;
    Functions functions_;
    Workflow workflow_;
    Realtime realtime_;
    QWebSocketServer websockets_;
    HttpServer http_;
    QTimer catalogReload_;
    // Last, so that it is destroyed first: its destructor waits for the running tasks, which
    // use everything above.
    QThreadPool workers_;
};

} // namespace zered::localbackend
