#include "backend/JsonPost.h"

#include "platform/net/HttpClient.h"

namespace zered {

namespace {
QCoro::Task<JsonPostResult> post(HttpClient& http, QUrl url, QByteArray body,
                                 QList<std::pair<QByteArray, QByteArray>> headers,
                                 std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.setHeader("Content-Type", "application/json");
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    request.body = std::move(body);
    request.timeout = timeout;
    request.deadline = 2 * timeout;

    const HttpOutcome sent = co_await http.send(std::move(request));
    JsonPostResult result;
    if (!sent.ok()) {
        result.transportError =
            sent.timedOut() ? QStringLiteral("The request timed out.") : sent.reason;
        result.connectionLost = sent.failure == HttpFailure::ConnectionLost;
        co_return result;
    }
    result.status = sent.response.status;
    result.body = sent.response.body;
    co_return result;
}
} // namespace

QCoro::Task<JsonPostResult> postJson(QNetworkAccessManager& network, QUrl url, QByteArray body,
                                     QList<std::pair<QByteArray, QByteArray>> headers,
                                     std::chrono::milliseconds timeout)
{
    HttpClient http(network);
    co_return co_await post(http, std::move(url), std::move(body), std::move(headers), timeout);
}

QCoro::Task<JsonPostResult> postJson(QUrl url, QByteArray body,
                                     QList<std::pair<QByteArray, QByteArray>> headers,
                                     std::chrono::milliseconds timeout)
{
    return post(HttpClient::shared(), std::move(url), std::move(body), std::move(headers), timeout);
}

} // namespace zered
