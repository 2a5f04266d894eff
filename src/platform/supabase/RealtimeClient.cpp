#include "platform/supabase/RealtimeClient.h"

#include "model/JsonDecoder.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebSocket>

namespace zered {

using namespace std::chrono_literals;

RealtimeClient::RealtimeClient(QUrl projectUrl, QString anonKey, QObject* parent)
    : QObject(parent)
    , projectUrl_(std::move(projectUrl))
    , anonKey_(std::move(anonKey))
    , reconnectDelays_({1s, 2s, 5s, 10s})
{
    heartbeatTimer_.setInterval(25s);
    connect(&heartbeatTimer_, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &RealtimeClient::ensureConnected);
}

RealtimeClient::~RealtimeClient()
{
    closing_ = true;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

QUrl RealtimeClient::socketUrl() const
{
    QUrl url = projectUrl_;
    url.setScheme(projectUrl_.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                                 : QStringLiteral("ws"));
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QStringLiteral("/realtime/v1/websocket"));
    url.setQuery(QStringLiteral("apikey=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(anonKey_)) +
                     QStringLiteral("&vsn=1.0.0"),
                 QUrl::StrictMode);
    return url;
}

RealtimeChannel* RealtimeClient::channel(const QString& name)
{
    auto* ch = new RealtimeChannel(*this, name);
    ch->setParent(this);
    channels_.append(ch);
    return ch;
}

QList<RealtimeChannel*> RealtimeClient::channels() const
{
    QList<RealtimeChannel*> out;
    for (const auto& ch : channels_) {
        if (ch)
            out.append(ch.data());
    }
    return out;
}

QCoro::Task<void> RealtimeClient::removeChannel(RealtimeChannel* channel)
{
    QPointer<RealtimeChannel> guard(channel);
    if (!guard)
        co_return;
    co_await guard->unsubscribe();
    if (guard) {
        channels_.removeAll(guard);
        guard->release();
    }
}

void RealtimeClient::setAccessToken(const QString& token)
{
    if (token == accessToken_)
        return;
    accessToken_ = token;
    if (!socketOpen_)
        return;
    const QString value = currentToken();
    if (value.isEmpty())
        return;
    for (const auto& ch : channels_) {
        if (ch && ch->status() == RealtimeChannel::Status::Subscribed)
            send(ch->topic(), QStringLiteral("access_token"),
                 QJsonObject{{QStringLiteral("access_token"), value}}, makeRef(), ch->joinRef_);
    }
}

QString RealtimeClient::currentToken() const
{
    if (!accessToken_.isEmpty())
        return accessToken_;
    // A publishable "sb_" key is no JWT: joins then go without a token.
    return anonKey_.startsWith(QLatin1String("sb_")) ? QString() : anonKey_;
}

bool RealtimeClient::isConnected() const
{
    return socketOpen_;
}

void RealtimeClient::setHeartbeatInterval(std::chrono::milliseconds interval)
{
    heartbeatTimer_.setInterval(interval);
}

void RealtimeClient::setJoinTimeout(std::chrono::milliseconds timeout)
{
    joinTimeout_ = timeout;
}

void RealtimeClient::setReconnectDelays(QList<std::chrono::milliseconds> delays)
{
    if (!delays.isEmpty())
        reconnectDelays_ = std::move(delays);
}

QString RealtimeClient::makeRef()
{
    return QString::number(++ref_);
}

void RealtimeClient::ensureConnected()
{
    if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState)
        return;
    closing_ = false;
    if (!socket_) {
        socket_ = std::make_unique<QWebSocket>();
        connect(socket_.get(), &QWebSocket::connected, this, &RealtimeClient::onSocketConnected);
        connect(socket_.get(), &QWebSocket::textMessageReceived, this,
                &RealtimeClient::onTextMessage);
        connect(socket_.get(), &QWebSocket::stateChanged, this,
                [this](QAbstractSocket::SocketState state) {
                    if (state == QAbstractSocket::UnconnectedState)
                        onSocketDisconnected();
                });
    }
    socket_->open(socketUrl());
    // Qt puts no time limit on the opening handshake: a server that accepts and then says nothing
    // would hold the socket in "connecting" for good, and no later join could start a new one.
    const quint64 attempt = ++openAttempt_;
    QTimer::singleShot(joinTimeout_, this, [this, attempt] {
        if (attempt == openAttempt_ && socket_ && !socketOpen_ &&
            socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->abort();
    });
}

void RealtimeClient::disconnectSocket()
{
    closing_ = true;
    reconnectTimer_.stop();
    heartbeatTimer_.stop();
    if (socket_)
        socket_->close();
}

void RealtimeClient::onSocketConnected()
{
    socketOpen_ = true;
    reconnectAttempt_ = 0;
    pendingHeartbeatRef_.clear();
    heartbeatTimer_.start();
    Q_EMIT connected();
    rejoinAll();
}

void RealtimeClient::rejoinAll()
{
    for (const auto& ch : channels_) {
        if (ch && ch->wantJoined_)
            sendJoin(*ch);
    }
}

void RealtimeClient::onSocketDisconnected()
{
    const bool wasOpen = socketOpen_;
    socketOpen_ = false;
    heartbeatTimer_.stop();
    pendingHeartbeatRef_.clear();
    pendingJoins_.clear();
    for (const auto& ch : channels_) {
        if (ch)
            ch->connectionLost();
    }
    if (wasOpen)
        Q_EMIT disconnected();
    if (closing_)
        return;
    bool anyWanted = false;
    for (const auto& ch : channels_)
        anyWanted = anyWanted || (ch && ch->wantJoined_);
    if (anyWanted)
        scheduleReconnect();
}

void RealtimeClient::scheduleReconnect()
{
    if (reconnectTimer_.isActive())
        return;
    const int index = std::min<int>(reconnectAttempt_, int(reconnectDelays_.size()) - 1);
    ++reconnectAttempt_;
    reconnectTimer_.start(reconnectDelays_.at(index));
}

void RealtimeClient::sendHeartbeat()
{
    if (!socketOpen_)
        return;
    if (!pendingHeartbeatRef_.isEmpty()) {
        // The last heartbeat went unanswered: the connection is dead even if TCP has not noticed.
        zlog(QStringLiteral("[Realtime] Heartbeat timed out; reconnecting."));
        pendingHeartbeatRef_.clear();
        socket_->abort();
        return;
    }
    pendingHeartbeatRef_ = makeRef();
    send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), QJsonObject{},
         pendingHeartbeatRef_);
}

void RealtimeClient::send(const QString& topic, const QString& event, const QJsonObject& payload,
                          const QString& ref, const QString& joinRef)
{
    if (!socket_ || !socketOpen_)
        return;
    QJsonObject message{{QStringLiteral("topic"), topic},
                        {QStringLiteral("event"), event},
                        {QStringLiteral("payload"), payload},
                        {QStringLiteral("ref"), ref}};
    if (!joinRef.isEmpty())
        message.insert(QStringLiteral("join_ref"), joinRef);
    socket_->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void RealtimeClient::sendJoin(RealtimeChannel& channel)
{
    if (!socketOpen_)
        return;
    const QString ref = makeRef();
    channel.joinRef_ = ref;
    pendingJoins_.insert(ref, &channel);
    send(channel.topic(), QStringLiteral("phx_join"), channel.joinPayload(currentToken()), ref,
         ref);
}

bool RealtimeClient::forgetJoin(const QString& joinRef)
{
    return !joinRef.isEmpty() && pendingJoins_.remove(joinRef) > 0;
}

void RealtimeClient::onTextMessage(const QString& text)
{
    const QJsonObject message = json::parseObject(text.toUtf8()).value_or(QJsonObject());
    const QString topic = message.value(QLatin1String("topic")).toString();
    const QString event = message.value(QLatin1String("event")).toString();
    const QJsonObject payload = message.value(QLatin1String("payload")).toObject();
    const QJsonValue refValue = message.value(QLatin1String("ref"));
    const QString ref = refValue.isString()   ? refValue.toString()
                        : refValue.isDouble() ? QString::number(qint64(refValue.toDouble()))
                                              : QString();

    if (topic == QLatin1String("phoenix")) {
        if (event == QLatin1String("phx_reply") && ref == pendingHeartbeatRef_)
            pendingHeartbeatRef_.clear();
        return;
    }
    if (event == QLatin1String("phx_reply") && pendingJoins_.contains(ref)) {
        QPointer<RealtimeChannel> ch = pendingJoins_.take(ref);
        if (ch && ch->joinRef_ == ref)
            ch->handleJoinReply(payload);
        return;
    }
    // A frame that names its join belongs to that join's channel alone: two channels of one topic
    // (a listener leaving while its successor joins) must not hear each other's replies.
    const QJsonValue joinRefValue = message.value(QLatin1String("join_ref"));
    QString joinRef;
    if (joinRefValue.isString())
        joinRef = joinRefValue.toString();
    else if (joinRefValue.isDouble())
        joinRef = QString::number(qint64(joinRefValue.toDouble()));
    const QList<QPointer<RealtimeChannel>> channels = channels_; // a handler may remove channels
    for (const auto& ch : channels) {
        if (!ch || ch->topic() != topic)
            continue;
        if (!joinRef.isEmpty() && joinRef != ch->joinRef_)
            continue;
        ch->handleMessage(event, payload, ref);
    }
}

} // namespace zered
