#pragma once

// The local gateway's faults (localbackend/gateway/Scripts.h), for the hosts that show the app
// against it: one user's next request of a method and path carried out and left without an
// answer ("drop"), refused with a scripted reply ("refuse"), or carried out and answered with a
// scripted reply ("replace": a 409 for an insert that was stored). Header only.
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QUuid>

namespace zered::testsupport {

// Scripts the fault for the user; false without the gateway's admin endpoint and service key in
// the environment (ZERED_LOCALBACKEND_ADMIN_URL, ZERED_LOCALBACKEND_SERVICE_KEY: the gateway's
// run/env file), or when the gateway refuses it.
inline bool scriptGatewayFault(const QUuid& user, const QByteArray& method, const QString& path,
                               QJsonObject fault)
{
    const QString admin = qEnvironmentVariable("ZERED_LOCALBACKEND_ADMIN_URL");
    const QString key = qEnvironmentVariable("ZERED_LOCALBACKEND_SERVICE_KEY");
    if (admin.isEmpty() || key.isEmpty())
        return false;
    fault.insert(QStringLiteral("user_id"), user.toString(QUuid::WithoutBraces));
    fault.insert(QStringLiteral("method"), QString::fromLatin1(method));
    fault.insert(QStringLiteral("path"), path);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(admin + QStringLiteral("/faults")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    QNetworkReply* reply = network.post(request, QJsonDocument(fault).toJson());
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort();
    const bool queued = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    reply->deleteLater();
    return queued;
}

} // namespace zered::testsupport
