#pragma once

#include "promptbar/PromptRequest.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

class QNetworkAccessManager;

namespace zered {

// How one attempt of a prompt request ended.
struct PromptTransportResult
{
    enum class Outcome {
        Response,        // an answer arrived; httpStatus is 0 when it was not HTTP
        TimedOut,        // the 60 s transfer time-out ran out
        ConnectionLost,  // the connection closed under the request
        Failed,          // any other transport failure
    };
    Outcome outcome = Outcome::Failed;
    int httpStatus = 0;
    QByteArray body;
    QString errorText;
};

// Sends one prepared prompt request and hands back the whole answer.
class PromptTransport
{
public:
    virtual ~PromptTransport() = default;
    virtual QCoro::Task<PromptTransportResult> send(PreparedPromptRequest request) = 0;
};

// The real transport over QNetworkAccessManager. A reply larger than maxBodyBytes is abandoned
// and reported as Failed: no prompt is that large, and reading it would only stall the bar.
class NetworkPromptTransport final : public PromptTransport
{
public:
    static constexpr qint64 defaultMaxBodyBytes = 16 * 1024 * 1024;

    explicit NetworkPromptTransport(QNetworkAccessManager& network,
                                    qint64 maxBodyBytes = defaultMaxBodyBytes);
    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest request) override;

private:
    QNetworkAccessManager& network_;
    qint64 maxBodyBytes_;
};

} // namespace zered
