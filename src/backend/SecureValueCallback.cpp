#include "backend/SecureValueCallback.h"

#include "backend/JsonPost.h"
#include "model/Uuids.h"
#include "platform/Log.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace zered {

namespace {

const QString kFailure = QStringLiteral("[PermissionAlert] Failed to send secure value to n8n: ");

// A transport error may quote the address it failed on; the address may hold a token.
QString withoutAddress(QString text, const QUrl& url)
{
    const QStringList forms{url.toString(QUrl::FullyEncoded),
                            url.toString(),
                            url.toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo),
                            url.toString(QUrl::RemoveUserInfo),
                            url.path(QUrl::FullyEncoded),
                            url.path(),
                            url.query(QUrl::FullyEncoded),
                            url.query()};
    for (const QString& form : forms) {
        if (form.size() > 1)
            text.replace(form, QStringLiteral("<webhook>"));
    }
    return text;
}

} // namespace

SecureValueCallback::SecureValueCallback(QUrl webhookUrl, QObject* parent)
    : QObject(parent)
    , url_(std::move(webhookUrl))
    , network_(new QNetworkAccessManager(this))
{}

SecureValueCallback::~SecureValueCallback() = default;

QJsonObject SecureValueCallback::body(const QString& secureValue, const PermissionRequest& request)
{
    return QJsonObject{
        {QStringLiteral("permissionRequestId"), Uuids::lower(request.id)},
        {QStringLiteral("keyName"), request.keyName},
        {QStringLiteral("secureValue"), secureValue},
        {QStringLiteral("userId"), Uuids::lower(request.userId)},
        {QStringLiteral("type"), QStringLiteral("coffre_fort_callback")},
    };
}

std::optional<QString> SecureValueCallback::refusalReason(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QStringLiteral(
            "no usable prompt webhook URL is configured (ZERED_PROMPT_WEBHOOK_URL)");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http")) {
        const QString host = url.host().toLower();
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
            return std::nullopt;
        return QStringLiteral("the prompt webhook is plain http to another computer; a secret "
                              "goes only over https");
    }
    return QStringLiteral("the prompt webhook is not an http(s) address");
}

QCoro::Task<std::optional<SecureValueCallback::Undelivered>>
SecureValueCallback::deliver(QString secureValue, PermissionRequest request)
{
    std::optional<Undelivered> failure;
    if (const auto refusal = refusalReason(url_)) {
        failure = Undelivered{*refusal};
    } else {
        const QByteArray payload =
            QJsonDocument(body(secureValue, request)).toJson(QJsonDocument::Compact);
        const QUrl url = url_;
        const JsonPostResult result =
            co_await postJson(*network_, url, payload, {}, std::chrono::seconds(60));
        if (result.transportError)
            failure =
                Undelivered{withoutAddress(*result.transportError, url), result.connectionLost};
        else if (!result.isHttp())
            failure = Undelivered{QStringLiteral("the webhook gave no HTTP answer")};
        else if (result.status < 200 || result.status >= 300)
            failure = Undelivered{QStringLiteral("HTTP %1").arg(result.status)};
    }
    if (failure)
        zlog(kFailure + failure->reason);
    else
        zlog(
            QStringLiteral("[PermissionAlert] Secure value successfully sent to n8n for request ") +
            Uuids::upper(request.id));
    co_return failure;
}

} // namespace zered
