#include "platform/secrets/MemorySessionStore.h"

namespace zered {

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load(QString key)
{
    const auto it = values_.constFind(key);
    if (it == values_.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySessionStore::save(QString key, QByteArray value)
{
    values_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySessionStore::remove(QString key)
{
    values_.remove(key);
    co_return;
}

} // namespace zered
