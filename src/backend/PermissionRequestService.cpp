#include "backend/PermissionRequestService.h"

#include "backend/RowReadBack.h"
#include "backend/SecureValueCallback.h"
#include "backend/SupabaseManager.h"
#include "model/Dates.h"
#include "model/JsonDecoder.h"
#include "model/Uuids.h"
#include "platform/AppConfig.h"
#include "platform/Log.h"
#include "platform/SignInTicket.h"
#include "platform/secrets/CoffreFortStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>

#include <utility>

namespace zered {

PermissionRequestService::PermissionRequestService(SupabaseClient& db, CoffreFortStore& keychain,
                                                   QUrl promptWebhookUrl,
                                                   std::function<QDateTime()> now, QObject* parent)
    : QObject(parent)
    , db_(db)
    , keychain_(keychain)
    , callback_(new SecureValueCallback(std::move(promptWebhookUrl), this))
    , now_(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{}

PermissionRequestService::~PermissionRequestService() = default;

QJsonObject PermissionRequestService::UpdateRow::toJson() const
{
    return QJsonObject{{QStringLiteral("status"), status},
                       {QStringLiteral("resolved_at"), Dates::formatBackend(resolvedAt)}};
}

PermissionRequestService& PermissionRequestService::shared()
{
    static auto* instance =
        new PermissionRequestService(SupabaseManager::shared().client(), CoffreFortStore::shared(),
                                     QUrl(AppConfig::current().promptWebhookUrl));
    return *instance;
}

void PermissionRequestService::setActiveRequest(std::optional<PermissionRequest> request)
{
    if (activeRequest_ == request)
        return;
    activeRequest_ = std::move(request);
    Q_EMIT activeRequestChanged();
}

QCoro::Task<void> PermissionRequestService::startListening(QUuid userId)
{
    const quint64 generation = ++generation_;
    const QPointer<RealtimeChannel> earlier = std::exchange(channel_, nullptr);
    // A request shown for someone else must not stay up for this user.
    if (userId_ != userId) {
        setActiveRequest(std::nullopt);
        answered_.clear();
        delivered_.clear();
    }
    userId_ = userId;

    RealtimeClient& realtime = db_.realtime();
    QPointer<RealtimeChannel> channel = realtime.channel(channelName);
    channel_ = channel;
    const QPointer<PermissionRequestService> self(this);
    channel->onPostgresChange(PostgresChangeEvent::Insert, QStringLiteral("public"),
                              QStringLiteral("permission_requests"),
                              QStringLiteral("user_id=eq.") + Uuids::upper(userId),
                              [self, generation](const PostgresChange& change) {
                                  if (self)
                                      self->receive(generation, change.record);
                              });
    if (earlier)
        co_await realtime.removeChannel(earlier);
    if (!self || !channel || self->generation_ != generation)
        co_return;
    try {
        co_await channel->subscribe();
    } catch (const Error&) {
        // Not joined: no rows will arrive until the realtime client rejoins on its own after a
        // dropped connection (read again below), or the next sign-in starts afresh.
    }
    if (!self || !channel || self->generation_ != generation)
        co_return;
    // Read after the join, so a row filed meanwhile comes one way or the other; the rejoins that
    // follow a lost connection read what was filed while it was down.
    connect(channel, &RealtimeChannel::statusChanged, this,
            [self, generation](RealtimeChannel::Status status) {
                if (self && status == RealtimeChannel::Status::Subscribed)
                    self->loadPending(generation);
            });
    co_await loadPending(generation);
}

QCoro::Task<void> PermissionRequestService::loadPending(quint64 generation)
{
    if (generation != generation_ || !userId_)
        co_return;
    const QPointer<PermissionRequestService> self(this);
    const QUuid user = *userId_;
    PostgrestQuery query = db_.from(QStringLiteral("permission_requests"));
    query.select()
        .eq(QStringLiteral("user_id"), user)
        .eq(QStringLiteral("status"), QStringLiteral("pending"))
        .order(QStringLiteral("created_at"), Order::Descending)
        .limit(1);
    QJsonValue rows;
    try {
        rows = co_await query.execute();
    } catch (const Error& e) {
        // Nothing to show from here; the next rejoin reads again.
        zlog(QStringLiteral("[PermissionRequestService] Pending requests not read: ") +
             e.description());
        co_return;
    }
    if (!self || self->generation_ != generation || self->userId_ != user)
        co_return;
    const QList<PermissionRequest> requests = json::readEachRecord<PermissionRequest>(
        rows.toArray(),
        [](const QJsonObject& object, QString* why) {
            return PermissionRequest::fromJson(object, DateCoding::Backend, why);
        },
        [](qsizetype, const QString& why) {
            zlog(QStringLiteral("[PermissionRequestService] Decode error: ") + why);
        });
    for (const PermissionRequest& request : requests) {
        if (request.userId == user && request.status == PermissionStatus::Pending)
            self->offer(request, false);
    }
}

void PermissionRequestService::offer(const PermissionRequest& request, bool delivered)
{
    if (answered_.contains(request.id))
        return;
    // Backend times carry microseconds, decoded ones milliseconds: a request of the same
    // millisecond as the one shown still counts as newer.
    if (!delivered && activeRequest_ && request.createdAt < activeRequest_->createdAt)
        return;
    setActiveRequest(request);
}

QCoro::Task<void> PermissionRequestService::stopListening()
{
    // Cleared at once, before the leave goes out: nothing of this user may show or be answered
    // from here on.
    ++generation_;
    const QPointer<RealtimeChannel> channel = std::exchange(channel_, nullptr);
    userId_.reset();
    setActiveRequest(std::nullopt);
    if (channel)
        co_await db_.realtime().removeChannel(channel);
}

void PermissionRequestService::receive(quint64 generation, const QJsonObject& row)
{
    if (generation != generation_ || !userId_)
        return;
    QString why;
    const std::optional<PermissionRequest> request =
        PermissionRequest::fromJson(row, DateCoding::Backend, &why);
    if (!request) {
        zlog(QStringLiteral("[PermissionRequestService] Decode error: ") + why);
        return;
    }
    // The server filters on the user; a row of anyone else would have this user's secret
    // answer another user's request.
    if (request->userId != *userId_)
        return;
    if (request->status == PermissionStatus::Pending)
        offer(*request, true);
}

PermissionRequestService::MissingSecret::MissingSecret(const QString& keyName)
    : Error(Kind::NotFound, QStringLiteral("No keyring item named \"%1\"").arg(keyName))
{}

PermissionRequestService::NotDelivered::NotDelivered(const QString& why, bool mayHaveArrived)
    : Error(Kind::Network, why)
    , mayHaveArrived_(mayHaveArrived)
{}

QCoro::Task<std::optional<QString>> PermissionRequestService::respond(PermissionRequest request,
                                                                      bool granted)
{
    if (!userId_)
        co_return std::nullopt;
    const QPointer<PermissionRequestService> self(this);
    const QUuid user = *userId_;
    const SignInTicket asked = signInNow();
    // The user who answered is still signed in, in the same sign-in: a secret read (or sent)
    // for them goes nowhere else, and the next sign-in's card is not touched.
    const auto stillTheirs = [&](const QString& answer) {
        return self && self->userId_ == user &&
               stillSignedIn(asked, QStringLiteral("PermissionRequestService"), answer);
    };

    // The secret is read before anything is written: a row marked "granted" with nothing sent
    // would tell the workflow the user allowed what it never receives. A locked keyring, no
    // keyring at all or no such item leaves the row pending, for another try or a Deny.
    std::optional<QString> value;
    if (granted) {
        const QList<SensitiveMemoryItem> items = co_await keychain_.loadAll();
        for (const SensitiveMemoryItem& item : items) {
            if (item.keyName == request.keyName) {
                value = item.secureValue;
                break;
            }
        }
        // The read may wait on an unlock prompt: the user may have signed out meanwhile.
        if (!stillTheirs(QStringLiteral("A keyring read")))
            co_return std::nullopt;
        if (!value)
            throw MissingSecret(request.keyName);
        // The workflow waits for the value, not for the row: "granted" is written once it has
        // the value, so that a request never reads as answered while its value was lost.
        if (!delivered_.contains(request.id)) {
            const std::optional<SecureValueCallback::Undelivered> failure =
                co_await callback_->deliver(*value, request);
            if (!self)
                co_return std::nullopt;
            if (failure)
                throw NotDelivered(failure->reason, failure->mayHaveArrived);
            self->delivered_.insert(request.id);
            if (!stillTheirs(QStringLiteral("A secret's delivery")))
                co_return std::nullopt;
        }
    }

    const UpdateRow update{granted ? QStringLiteral("granted") : QStringLiteral("denied"), now_()};
    SupabaseClient& db = db_;
    const QString table = QStringLiteral("permission_requests");
    PostgrestQuery query = db.from(table);
    query.update(update.toJson()).eq(QStringLiteral("id"), request.id);
    std::optional<Error> lost;
    try {
        co_await query.execute();
    } catch (const Error& error) {
        if (!answerLost(error))
            throw;
        lost = error;
    }
    if (lost) {
        // The server may have written the answer before the connection went: the row says.
        QCoro::Task<RowReadBack> reading =
            readRowBack(db, table, request.id, QStringLiteral("status"));
        const RowReadBack back = co_await std::move(reading);
        const Settled settled =
            back.settle(QStringLiteral("PermissionRequestService"), QStringLiteral("update"), table,
                        request.id, *lost, [&update](const QJsonObject& row) {
                            return row.value(QStringLiteral("status")).toString() == update.status;
                        });
        if (settled == Settled::Unknown)
            throw unconfirmedError();
        // Not written: the server did not act, whatever the lost answer feared.
        if (settled == Settled::NotDone)
            throw Error(lost->kind(),
                        QStringLiteral("The connection closed before the server answered"),
                        lost->httpStatus(), lost->code());
    }

    if (stillTheirs(QStringLiteral("A request's answer"))) {
        self->answered_.insert(request.id);
        self->delivered_.remove(request.id);
        if (self->activeRequest_ && self->activeRequest_->id == request.id) {
            self->setActiveRequest(std::nullopt);
            // A request that a newer one pushed aside is still pending, and realtime brings it
            // no more: the card comes back for it, or for whatever waits now.
            self->loadPending(self->generation_);
        }
    }
    co_return value;
}

} // namespace zered
