#include "Listener.h"

#include "Http.h"

#include <QJsonDocument>
#include <QSocketNotifier>
#include <libpq-fe.h>

namespace zered::localbackend {

namespace {
constexpr int kRetryMs = 2000;
}

Listener::Listener(QByteArray conninfo, QObject* parent)
    : QObject(parent)
    , db_(std::move(conninfo))
{
    retry_.setInterval(kRetryMs);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] {
        QString error;
        if (listen(&error))
            Q_EMIT schemaChanged();
        else
            retry_.start();
    });
}

Listener::~Listener() = default;

bool Listener::start(QString* error)
{
    return listen(error);
}

bool Listener::listen(QString* error)
{
    if (!db_.connect(error))
        return false;
    for (const char* channel : {"LISTEN zered_realtime", "LISTEN zered_schema"}) {
        const DbResult r = db_.exec(channel);
        if (!r.ok()) {
            if (error)
                *error = r.error->message;
            return false;
        }
    }
    notifier_ = new QSocketNotifier(PQsocket(db_.handle()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &Listener::onReadable);
    return true;
}

void Listener::lost()
{
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
    qWarning("[listener] lost the database connection; reconnecting");
    retry_.start();
}

void Listener::onReadable()
{
    PGconn* conn = db_.handle();
    if (!PQconsumeInput(conn)) {
        lost();
        return;
    }
    while (PGnotify* n = PQnotifies(conn)) {
        const QByteArray channel(n->relname);
        const QByteArray payload(n->extra);
        PQfreemem(n);
        if (channel == "zered_schema") {
            Q_EMIT schemaChanged();
            continue;
        }
        const QJsonObject change = QJsonDocument::fromJson(payload).object();
        if (!change.isEmpty())
            Q_EMIT rowChanged(change);
    }
}

} // namespace zered::localbackend
