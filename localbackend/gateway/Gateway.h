#pragma once

#include "Auth.h"
#include "Context.h"
#include "Functions.h"
#include "Realtime.h"
#include "Rest.h"
#include "Storage.h"
#include "Workflow.h"

#include <QAbstractHttpServer>
#include <QPointer>

class QTcpSocket;

namespace zered::localbackend {

// Routes each request to its protocol. Handlers run on the event loop and block on the
// database: this is a single-user stand-in, and the order of requests stays simple to follow.
class Gateway : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit Gateway(Context& context, QObject* parent = nullptr);

    Reply dispatch(const Request& request);
    Realtime& realtime() { return realtime_; }

    static constexpr qint64 kMaxJsonBody = 10LL * 1024 * 1024;
    static constexpr qint64 kMaxWebhookBody = 25LL * 1024 * 1024;
    static constexpr qint64 kMaxStorageBody = Storage::kMaxObjectBytes + 1024 * 1024;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void sendParts(const QPointer<QTcpSocket>& connection, const Reply& reply);

    Context& context_;
    Rest rest_;
    Auth auth_;
    Storage storage_;
    Functions functions_;
    Workflow workflow_;
    Realtime realtime_;
};

} // namespace zered::localbackend
