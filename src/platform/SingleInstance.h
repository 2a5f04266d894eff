#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

namespace zered {

// One running Zered per user session. The first process listens on a local socket; a later one
// hands its request ("reopen", "toggle") to it and exits, as a Dock click reopens the running
// application.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();

    // True when this process became the primary instance. False when another instance is
    // running; it has then been sent `message`.
    bool listenOrSend(const QByteArray& message);

Q_SIGNALS:
    void messageReceived(const QByteArray& message);

private:
    bool sendToRunning(const QByteArray& message);

    QString name_;
    QLocalServer* server_ = nullptr;
};

} // namespace zered
