#pragma once

#include "promptbar/PromptRequest.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class QNetworkAccessManager;

namespace zered {

// How one attempt of a prompt request ended.
struct PromptTransportResult
{
    enum class Outcome {
        Response,       // an answer arrived; httpStatus is 0 when it was not HTTP
        TimedOut,       // the 60 s transfer time-out ran out
        ConnectionLost, // the connection closed under the request
        TooLarge,       // the answer grew past its cap: cut, and not asked again
        Failed,         // any other transport failure
    };
    Outcome outcome = Outcome::Failed;
    int httpStatus = 0;
    QByteArray body;          // whatever the status
    QString errorText;        // why the attempt failed, for the log
    QByteArray contentType{}; // the answer's "Content-Type"
};

// Sends one prepared prompt request and hands back the whole answer.
class PromptTransport
{
public:
    virtual ~PromptTransport() = default;
    virtual QCoro::Task<PromptTransportResult> send(PreparedPromptRequest request) = 0;
};

class HttpClient;

// The real transport, through the shared request helper. A reply larger than maxBodyBytes is
// abandoned and reported as Failed: no prompt is that large, and reading it would only stall
// the bar. The idle time-out and the overall deadline both count as a time-out.
class NetworkPromptTransport final : public PromptTransport
{
public:
    static constexpr qint64 defaultMaxBodyBytes = 16 * 1024 * 1024;

    explicit NetworkPromptTransport(HttpClient& http, qint64 maxBodyBytes = defaultMaxBodyBytes);
    // Through a request helper of its own over the caller's manager, which must outlive it.
    explicit NetworkPromptTransport(QNetworkAccessManager& network,
                                    qint64 maxBodyBytes = defaultMaxBodyBytes);
    ~NetworkPromptTransport() override;
    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest request) override;

private:
    std::unique_ptr<HttpClient> owned_;
    HttpClient& http_;
    qint64 maxBodyBytes_;
};

} // namespace zered
