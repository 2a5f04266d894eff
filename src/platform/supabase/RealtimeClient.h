#pragma once

#include "platform/supabase/RealtimeChannel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebSocket;

namespace zered {

// The realtime service over one WebSocket (Phoenix protocol v1, JSON objects): channels, the
// heartbeat, reconnection with backoff and rejoin, and the access token pushed to channels.
class RealtimeClient : public QObject
{
    Q_OBJECT
public:
    // projectUrl is the project's base URL; the socket goes to
    // ws(s)://host/realtime/v1/websocket?apikey=<key>&vsn=1.0.0.
    RealtimeClient(QUrl projectUrl, QString anonKey, QObject* parent = nullptr);
    ~RealtimeClient() override;

    // A new channel on "realtime:<name>", owned by this client.
    RealtimeChannel* channel(const QString& name);
    // Leaves (when joined) and deletes the channel.
    QCoro::Task<void> removeChannel(RealtimeChannel* channel);
    QList<RealtimeChannel*> channels() const;

    // The token that joins carry and that joined channels receive on change ("access_token").
    // Empty means the anonymous key.
    void setAccessToken(const QString& token);
    // Asked for a fresh token before each join (the auth client's, so an expiring session is
    // refreshed first). std::nullopt means signed out.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;
    void setAccessTokenProvider(TokenProvider provider) { tokenProvider_ = std::move(provider); }

    bool isConnected() const;
    void disconnectSocket();

    // Tuning, for tests; the defaults are the service's own (25 s heartbeat, 10 s join time-out,
    // which also bounds the socket's opening handshake, 1 s, 2 s, 5 s, 10 s reconnect backoff).
    void setHeartbeatInterval(std::chrono::milliseconds interval);
    void setJoinTimeout(std::chrono::milliseconds timeout);
    void setReconnectDelays(QList<std::chrono::milliseconds> delays);

    QUrl socketUrl() const;

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    friend class RealtimeChannel;

    QString makeRef();
    void ensureConnected();
    void send(const QString& topic, const QString& event, const QJsonObject& payload,
              const QString& ref, const QString& joinRef = {});
    void sendJoin(RealtimeChannel& channel);
    // Drops a join sent and not yet answered, so that its answer reaches nobody; true when there
    // was one.
    bool forgetJoin(const QString& joinRef);
    void onTextMessage(const QString& message);
    void onSocketConnected();
    void onSocketDisconnected();
    void scheduleReconnect();
    void sendHeartbeat();
    QString currentToken() const;
    void rejoinAll();

    QUrl projectUrl_;
    QString anonKey_;
    QString accessToken_;
    std::unique_ptr<QWebSocket> socket_;
    bool socketOpen_ = false;
    bool closing_ = false;
    QList<QPointer<RealtimeChannel>> channels_;
    QHash<QString, QPointer<RealtimeChannel>> pendingJoins_; // ref → channel
    QString pendingHeartbeatRef_;
    qint64 ref_ = 0;
    int reconnectAttempt_ = 0;
    quint64 openAttempt_ = 0;
    QTimer heartbeatTimer_;
    QTimer reconnectTimer_;
    std::chrono::milliseconds joinTimeout_ = std::chrono::seconds(10);
    QList<std::chrono::milliseconds> reconnectDelays_;
    TokenProvider tokenProvider_;
};

} // namespace zered
