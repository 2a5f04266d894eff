#pragma once

#include "platform/secrets/CoffreFortStore.h"

namespace zered {

// The desktop keyring (Secret Service) through libsecret: every item of any schema whose
// attribute "service" matches (so items stored with `secret-tool store … service <name>` count),
// locked collections unlocked on the way (the keyring may prompt). The blocking calls run on a
// worker thread so the GUI thread never waits on D-Bus or a prompt.
class SecretServiceItemSource final : public SecretItemSource
{
public:
    QCoro::Task<QList<QByteArray>> secrets(QString service) override;
};

} // namespace zered
