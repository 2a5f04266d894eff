#include "LoginLimits.h"

#include <QMutexLocker>

namespace zered::localbackend {

namespace {

// Whether failures from this peer say anything about the peer rather than about everyone.
bool distinctAddress(const QHostAddress& peer)
{
    return !peer.isLoopback();
}

} // namespace

LoginLimits::LoginLimits(Limit perAddress, Limit perEmail)
    : perAddress_(perAddress)
    , perEmail_(perEmail)
{}

qint64 LoginLimits::wait(QHash<QString, QList<Clock::time_point>>& table, const QString& key,
                         Limit limit, Clock::time_point now)
{
    auto it = table.find(key);
    if (it == table.end())
        return 0;
    QList<Clock::time_point>& times = *it;
    while (!times.isEmpty() && times.first() + limit.window <= now)
        times.removeFirst();
    if (times.isEmpty()) {
        table.erase(it);
        return 0;
    }
    if (times.size() < limit.failures)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::seconds>(times.first() + limit.window - now);
    return qMax<qint64>(1, left.count());
}

void LoginLimits::record(QHash<QString, QList<Clock::time_point>>& table, const QString& key,
                         Limit limit, Clock::time_point now)
{
    if (table.size() >= kMaxKeys && !table.contains(key)) {
        // Many distinct keys: forget those whose failures have all expired first.
        for (auto it = table.begin(); it != table.end();) {
            if (it->isEmpty() || it->last() + limit.window <= now)
                it = table.erase(it);
            else
                ++it;
        }
        if (table.size() >= kMaxKeys)
            table.erase(table.begin());
    }
    QList<Clock::time_point>& times = table[key];
    times.append(now);
    // More than the limit is never needed to decide.
    while (times.size() > limit.failures)
        times.removeFirst();
}

qint64 LoginLimits::retryAfter(const QHostAddress& peer, const QString& email)
{
    QMutexLocker lock(&mutex_);
    const auto now = Clock::now();
    return qMax(distinctAddress(peer) ? wait(byAddress_, peer.toString(), perAddress_, now) : 0,
                email.isEmpty() ? 0 : wait(byEmail_, email, perEmail_, now));
}

void LoginLimits::failed(const QHostAddress& peer, const QString& email)
{
    QMutexLocker lock(&mutex_);
    const auto now = Clock::now();
    if (distinctAddress(peer))
        record(byAddress_, peer.toString(), perAddress_, now);
    if (!email.isEmpty())
        record(byEmail_, email, perEmail_, now);
}

} // namespace zered::localbackend
