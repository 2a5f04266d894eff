#pragma once

#include "platform/secrets/SessionStore.h"

namespace zered {

// The session in the desktop keyring through libsecret: one item per key, with the attributes
// application = "zered" and key = the storage key, in the default collection. The blocking
// libsecret calls run on a worker thread so the GUI thread never waits on D-Bus.
class SecretServiceSessionStore final : public SessionStore
{
public:
    QCoro::Task<std::optional<QByteArray>> load(QString key) override;
    QCoro::Task<void> save(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

    // True when a Secret Service answers on the session bus (checked synchronously, once).
    static bool isAvailable();
};

} // namespace zered
