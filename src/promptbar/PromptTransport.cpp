#include "promptbar/PromptTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoro/QCoroNetworkReply>
#include <memory>

namespace zered {

NetworkPromptTransport::NetworkPromptTransport(QNetworkAccessManager& network, qint64 maxBodyBytes)
    : network_(network), maxBodyBytes_(maxBodyBytes)
{
}

QCoro::Task<PromptTransportResult> NetworkPromptTransport::send(PreparedPromptRequest request)
{
    QNetworkRequest netRequest(request.url);
    for (const auto& [name, value] : request.headers)
        netRequest.setRawHeader(name, value);
    netRequest.setTransferTimeout(request.timeoutMs);
    netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                            QNetworkRequest::PreferNetwork);

    std::unique_ptr<QNetworkReply> reply(network_.post(netRequest, request.body));
    bool tooLarge = false;
    QPointer<QNetworkReply> guard(reply.get());
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [this, guard, &tooLarge](qint64 received, qint64) {
                         if (received > maxBodyBytes_ && guard) {
                             tooLarge = true;
                             guard->abort();
                         }
                     });
    co_await reply.get();

    PromptTransportResult result;
    if (tooLarge) {
        result.outcome = PromptTransportResult::Outcome::Failed;
        result.errorText = QStringLiteral("Reply too large");
        co_return result;
    }
    // A status of 400 or more ends the request whatever happened to its body.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) {
        result.outcome = PromptTransportResult::Outcome::Response;
        result.httpStatus = status.toInt();
        co_return result;
    }
    switch (reply->error()) {
    case QNetworkReply::NoError:
        result.outcome = PromptTransportResult::Outcome::Response;
        result.httpStatus = status.isValid() ? status.toInt() : 0;
        result.body = reply->readAll();
        co_return result;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:  // how a transfer time-out ends in Qt 6.4
        result.outcome = PromptTransportResult::Outcome::TimedOut;
        break;
    case QNetworkReply::RemoteHostClosedError:
        result.outcome = PromptTransportResult::Outcome::ConnectionLost;
        break;
    default:
        result.outcome = PromptTransportResult::Outcome::Failed;
        break;
    }
    result.errorText = reply->errorString();
    co_return result;
}

} // namespace zered
