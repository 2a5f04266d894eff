#include "promptbar/PromptRequestRunner.h"

#include "platform/Log.h"

#include <QCoro/QCoroTimer>

namespace zered::PromptRequestRunner {

QCoro::Task<PromptRunOutcome> run(PromptTransport& transport, PreparedPromptRequest request,
                                  std::chrono::milliseconds retryDelay,
                                  std::function<void(int attempt)> onAttempt,
                                  std::function<bool()> stillWanted)
{
    for (int attempt = 0;; ++attempt) {
        if (onAttempt)
            onAttempt(attempt);
        const PromptTransportResult result = co_await transport.send(request);
        using Outcome = PromptTransportResult::Outcome;
        switch (result.outcome) {
        case Outcome::Response:
            if (result.httpStatus >= 400)
                co_return PromptRunOutcome{
                    PromptRunOutcome::Kind::HttpFailure, result.httpStatus, result.body,
                    QStringLiteral("the server answered HTTP %1").arg(result.httpStatus),
                    result.contentType};
            co_return PromptRunOutcome{PromptRunOutcome::Kind::Reply,
                                       result.httpStatus,
                                       result.body,
                                       {},
                                       result.contentType};
        case Outcome::TimedOut:
        case Outcome::ConnectionLost:
            if (attempt <= 0)
                break;
            [[fallthrough]];
        case Outcome::TooLarge:
        case Outcome::Failed:
            co_return PromptRunOutcome{PromptRunOutcome::Kind::TransportFailure,
                                       0,
                                       {},
                                       result.errorText,
                                       {},
                                       result.outcome};
        }
        zlog(QStringLiteral("[DesktopVM] Request timed out (cold start?), retrying\u2026"));
        co_await QCoro::sleepFor(retryDelay);
        if (stillWanted && !stillWanted())
            co_return PromptRunOutcome{PromptRunOutcome::Kind::Abandoned, 0, {}};
    }
}

} // namespace zered::PromptRequestRunner
