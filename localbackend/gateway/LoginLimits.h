#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <chrono>

namespace zered::localbackend {

// Failed sign-ins counted per address and per e-mail over a sliding window, as the hosted
// service limits them: past the limit every attempt is refused with 429, right or wrong, until
// the oldest failure leaves the window. Loopback peers are counted per e-mail only: every local
// client shares that address, so a limit on it would let one process lock every account out.
// Shared by the worker threads.
class LoginLimits
{
public:
    struct Limit
    {
        int failures;
        std::chrono::seconds window;
    };
    LoginLimits(Limit perAddress, Limit perEmail);

    // Seconds to wait before trying again, or 0 when an attempt may go ahead.
    qint64 retryAfter(const QHostAddress& peer, const QString& email);
    void failed(const QHostAddress& peer, const QString& email);

    static constexpr int kMaxKeys = 10000;

private:
    using Clock = std::chrono::steady_clock;
    qint64 wait(QHash<QString, QList<Clock::time_point>>& table, const QString& key, Limit limit,
                Clock::time_point now);
    void record(QHash<QString, QList<Clock::time_point>>& table, const QString& key, Limit limit,
                Clock::time_point now);

    Limit perAddress_;
    Limit perEmail_;
    QMutex mutex_;
    QHash<QString, QList<Clock::time_point>> byAddress_;
    QHash<QString, QList<Clock::time_point>> byEmail_;
};

} // namespace zered::localbackend
