#pragma once

#include "model/PermissionRequest.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

namespace zered {

// Hands an allowed secret to the waiting workflow: one POST to the prompt-generation webhook,
// sent once (a dropped connection is a failure, never a second delivery). The request belongs
// to this object, not to the card that asked for it, so it completes after the card has gone.
// Neither the secret nor the webhook address (it may carry a token) ever reaches a log line or
// a reason.
class SecureValueCallback final : public QObject
{
    Q_OBJECT
public:
    explicit SecureValueCallback(QUrl webhookUrl, QObject* parent = nullptr);
    ~SecureValueCallback() override;

    // Why a value was not delivered, fit to show (no secret, no address).
    struct Undelivered
    {
        QString reason;
        // The connection closed after the value went out, before an answer: it may have arrived.
        bool mayHaveArrived = false;
    };
    // Sends the value and logs the outcome. Delivered (nothing returned) means the workflow
    // answered with a 2xx status.
    QCoro::Task<std::optional<Undelivered>> deliver(QString secureValue, PermissionRequest request);

    // The five members the workflow expects; ids in lower case.
    static QJsonObject body(const QString& secureValue, const PermissionRequest& request);
    // Why a secret may not go to this address, or nothing when it may: it must be https, or
    // plain http to this computer (a loopback address or "localhost").
    static std::optional<QString> refusalReason(const QUrl& url);

private:
    QUrl url_;
    QNetworkAccessManager* network_;
};

} // namespace zered
