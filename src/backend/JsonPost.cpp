#include "backend/JsonPost.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoro/QCoroNetworkReply>
#include <memory>

namespace zered {

QCoro::Task<JsonPostResult> postJson(QNetworkAccessManager& network, QUrl url, QByteArray body,
                                     QList<std::pair<QByteArray, QByteArray>> headers,
                                     std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    request.setTransferTimeout(int(timeout.count()));

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network.post(request, body), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    JsonPostResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
        result.status = status.toInt();
        result.body = reply->readAll();
        co_return result;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError
        || reply->error() == QNetworkReply::TimeoutError) {
        result.transportError = QString::fromUtf8("The request timed out.");
    } else if (reply->error() != QNetworkReply::NoError) {
        result.transportError = reply->errorString();
    }
    co_return result;
}

} // namespace zered
