#pragma once

#include "promptbar/PromptTransport.h"

#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

namespace zered {

// How a prompt request ended after its retry.
struct PromptRunOutcome
{
    enum class Kind {
        Reply,            // a body with a status below 400 (or no HTTP status)
        HttpFailure,      // a status of 400 or more
        TransportFailure, // a transport error on the last attempt
        Abandoned,        // the caller no longer wanted the retry
    };
    Kind kind = Kind::TransportFailure;
    int httpStatus = 0;
    QByteArray body;          // of a Reply, or what came with an HttpFailure
    QString reason{};         // why it failed, for the log
    QByteArray contentType{}; // of a Reply
    // How the last attempt of a TransportFailure ended.
    PromptTransportResult::Outcome transport = PromptTransportResult::Outcome::Failed;
};

namespace PromptRequestRunner {

inline constexpr std::chrono::milliseconds defaultRetryDelay{2000};

// Runs the request with one retry, after retryDelay, when the first attempt timed out or lost
// its connection (an attempt that exceeds its overall deadline counts as timed out). onAttempt
// runs before every attempt (attempt 0, then 1); stillWanted is asked after the pause and a
// false answer abandons the retry. The transport must outlive the call.
QCoro::Task<PromptRunOutcome> run(PromptTransport& transport, PreparedPromptRequest request,
                                  std::chrono::milliseconds retryDelay,
                                  std::function<void(int attempt)> onAttempt,
                                  std::function<bool()> stillWanted);

} // namespace PromptRequestRunner

} // namespace zered
