#pragma once

#include "model/Error.h"
#include "model/PermissionRequest.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace zered {

class CoffreFortStore;
class RealtimeChannel;
class SecureValueCallback;
class SupabaseClient;

// The workflow asks for one of the user's keyring secrets by filing a row in
// `permission_requests`. This service follows the signed-in user's new rows over realtime,
// publishes a pending one as the request to show, writes the user's decision back and, when the
// user allowed it, reads the matching secret from the keyring. Realtime delivers only what is
// filed while the channel is joined, and a newer request pushes an older one aside, so the
// newest pending row is also read once listening has begun, again each time the channel joins
// after a lost connection, and again once the request shown is answered.
class PermissionRequestService final : public QObject
{
    Q_OBJECT
public:
    static inline const QString channelName = QStringLiteral("public:permission_requests");

    // What a decision writes to its row: exactly these two columns.
    struct UpdateRow
    {
        QString status; // "granted" or "denied"
        QDateTime resolvedAt;

        QJsonObject toJson() const;
    };

    // `now` gives the resolution time written with a decision.
    PermissionRequestService(SupabaseClient& db, CoffreFortStore& keychain, QUrl promptWebhookUrl,
                             std::function<QDateTime()> now = {}, QObject* parent = nullptr);
    ~PermissionRequestService() override;
    static PermissionRequestService& shared();

    // The pending request to show; none while nothing waits.
    const std::optional<PermissionRequest>& activeRequest() const { return activeRequest_; }
    // The user whose rows are followed; none when not listening.
    const std::optional<QUuid>& userId() const { return userId_; }

    // Follows the user's inserted rows. Returns once the subscription attempt has ended, joined
    // or not (a failure is dropped: no rows arrive then), and the newest pending row filed before
    // has been read. A subscription made by an earlier call is stopped first.
    QCoro::Task<void> startListening(QUuid userId);
    // Leaves the channel and forgets the user and the shown request. Rows that arrive once this
    // has begun are dropped.
    QCoro::Task<void> stopListening();

    // No keyring item has the requested key name.
    class MissingSecret : public Error
    {
    public:
        explicit MissingSecret(const QString& keyName);
    };

    // The workflow did not take the value: an error status, no answer, a dropped connection
    // (after which it may have the value all the same).
    class NotDelivered : public Error
    {
    public:
        NotDelivered(const QString& why, bool mayHaveArrived);
        bool mayHaveArrived() const { return mayHaveArrived_; }

    private:
        bool mayHaveArrived_;
    };

    // Writes the decision ("granted" or "denied" with the resolution time) to the request's row
    // and clears the shown request when it is still this one, then reads the newest pending row
    // again (without waiting for it) to show what still waits. When allowed, the secret of the
    // first keyring item whose key name equals the request's exactly is read and handed to the
    // workflow first, and the row is written only once the workflow has taken it: a request
    // reads "granted" only when its value arrived. That value is returned. A value that was
    // delivered once is not sent again when the row is written on a later try. Not listening,
    // or no longer listening to this user once the keyring or the workflow has answered: returns
    // none and writes nothing. Throws, writing nothing and keeping the shown request, the
    // keyring's KeychainError when it cannot be read (locked, absent), MissingSecret when no item
    // has the key name and NotDelivered when the workflow did not take the value; throws the
    // backend's error when the row update fails (the shown request stays). An update whose
    // answer was lost is settled by the row's status read back: as written, it went through;
    // otherwise the lost answer's error, or the write_unconfirmed one when the row could not be
    // read.
    QCoro::Task<std::optional<QString>> respond(PermissionRequest request, bool granted);

Q_SIGNALS:
    void activeRequestChanged();

private:
    void receive(quint64 generation, const QJsonObject& row);
    // Reads the user's newest pending row and shows it unless something as new was seen.
    QCoro::Task<void> loadPending(quint64 generation);
    // The newest wins: each row delivered takes the card; a row read back takes it unless
    // something newer is shown. A request answered here never comes back, however stale the
    // reading.
    void offer(const PermissionRequest& request, bool delivered);
    void setActiveRequest(std::optional<PermissionRequest> request);

    SupabaseClient& db_;
    CoffreFortStore& keychain_;
    // Sends allowed secrets to the workflow; owned here so a send outlives the card.
    SecureValueCallback* callback_;
    std::function<QDateTime()> now_;
    std::optional<PermissionRequest> activeRequest_;
    QPointer<RealtimeChannel> channel_;
    std::optional<QUuid> userId_;
    // Bumped by every start and stop: rows of an earlier subscription carry an older number.
    quint64 generation_ = 0;
    // The requests of this user answered here.
    QSet<QUuid> answered_;
    // Requests whose value the workflow took while their row is not written yet.
    QSet<QUuid> delivered_;
};

} // namespace zered
