#pragma once

#include "Db.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <memory>

class QSocketNotifier;

namespace zered::localbackend {

// The gateway's LISTEN connection: row changes for the realtime feed and schema changes for the
// catalog. It lives on the event loop and only ever reads what PostgreSQL pushed; when the
// connection drops it reconnects in the background, and announces a schema change then, since
// any change made meanwhile went unheard.
class Listener : public QObject
{
    Q_OBJECT
public:
    explicit Listener(QByteArray conninfo, QObject* parent = nullptr);
    ~Listener() override;

    bool start(QString* error);

Q_SIGNALS:
    void rowChanged(const QJsonObject& change);
    void schemaChanged();

private:
    bool listen(QString* error);
    void onReadable();
    void lost();

    Db db_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer retry_;
};

} // namespace zered::localbackend
