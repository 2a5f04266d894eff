#include "promptbar/PromptTransport.h"

#include "platform/net/HttpClient.h"

namespace zered {

NetworkPromptTransport::NetworkPromptTransport(HttpClient& http, qint64 maxBodyBytes)
    : http_(http)
    , maxBodyBytes_(maxBodyBytes)
{}

NetworkPromptTransport::NetworkPromptTransport(QNetworkAccessManager& network, qint64 maxBodyBytes)
    : owned_(std::make_unique<HttpClient>(network))
    , http_(*owned_)
    , maxBodyBytes_(maxBodyBytes)
{}

NetworkPromptTransport::~NetworkPromptTransport() = default;

QCoro::Task<PromptTransportResult> NetworkPromptTransport::send(PreparedPromptRequest prepared)
{
    HttpRequest request;
    request.method = "POST";
    request.url = prepared.url;
    for (const auto& [name, value] : prepared.headers)
        request.setHeader(name, value);
    request.body = prepared.body;
    request.timeout = std::chrono::milliseconds(prepared.timeoutMs);
    request.deadline = std::chrono::milliseconds(prepared.deadlineMs);
    request.maxBodyBytes = maxBodyBytes_;

    const HttpOutcome sent = co_await http_.send(std::move(request));
    PromptTransportResult result;
    result.errorText = sent.reason;
    switch (sent.failure) {
    case HttpFailure::None:
        result.outcome = PromptTransportResult::Outcome::Response;
        result.httpStatus = sent.response.status;
        result.contentType = sent.response.header("Content-Type");
        // Also with a status of 400 or more, which ends the request whatever the body says:
        // the workflow may say there why it made no prompt.
        result.body = sent.response.body;
        break;
    case HttpFailure::TimedOut:
    case HttpFailure::DeadlineExceeded:
        result.outcome = PromptTransportResult::Outcome::TimedOut;
        break;
    case HttpFailure::ConnectionLost:
        result.outcome = PromptTransportResult::Outcome::ConnectionLost;
        break;
    case HttpFailure::TooLarge:
        result.outcome = PromptTransportResult::Outcome::TooLarge;
        break;
    default:
        result.outcome = PromptTransportResult::Outcome::Failed;
        break;
    }
    co_return result;
}

} // namespace zered
