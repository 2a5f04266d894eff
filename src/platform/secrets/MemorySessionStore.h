#pragma once

#include "platform/secrets/SessionStore.h"

#include <QHash>

namespace zered {

// Keeps the session for the life of the process only (no Secret Service running, and tests).
class MemorySessionStore final : public SessionStore
{
public:
    QCoro::Task<std::optional<QByteArray>> load(QString key) override;
    QCoro::Task<void> save(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

    bool contains(const QString& key) const { return values_.contains(key); }

private:
    QHash<QString, QByteArray> values_;
};

} // namespace zered
