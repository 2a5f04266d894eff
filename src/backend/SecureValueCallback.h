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

// Hands an allowed secret to the waiting workflow: one POST to the prompt-generation webhook.
// The request belongs to this object, not to the card that asked for it, so it completes after
// the card has gone. Neither the secret nor the webhook address (it may carry a token) ever
// reaches a log line.
class SecureValueCallback final : public QObject
{
    Q_OBJECT
public:
    explicit SecureValueCallback(QUrl webhookUrl, QObject* parent = nullptr);
    ~SecureValueCallback() override;

    // Fire and forget: the outcome is only logged.
    void sendSecureValue(QString secureValue, PermissionRequest request);
    // The same, awaitable.
    QCoro::Task<void> deliver(QString secureValue, PermissionRequest request);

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
