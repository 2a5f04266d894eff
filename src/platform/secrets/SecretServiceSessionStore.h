#pragma once

#include "platform/secrets/SessionStore.h"

#include <memory>

class QThreadPool;

namespace zered {

// The session in the desktop keyring through libsecret: one item per key, with the attributes
// application = "zered" and key = the storage key, in the default collection.
//
// libsecret's calls block on D-Bus (and on an unlock prompt), so they run on a worker thread of
// the store's own, never on the caller's. That worker runs the store's operations one after
// another, in the order they were asked: a removal asked after a save always lands after it, so
// a sign-out can never leave the session of a refresh that was still being saved.
class SecretServiceSessionStore final : public SessionStore
{
public:
    // With `memoryFallback`, whether a Secret Service answers is found out on the worker, before
    // the first operation; when none does, the session is kept in memory only, announced by one
    // warning line.
    explicit SecretServiceSessionStore(bool memoryFallback = false);
    ~SecretServiceSessionStore() override;

    QCoro::Task<std::optional<QByteArray>> load(QString key) override;
    QCoro::Task<void> save(QString key, QByteArray value) override;
    QCoro::Task<void> remove(QString key) override;

    // True when a Secret Service answers on the session bus. Blocks on D-Bus (up to 2 s): not
    // for the GUI thread.
    static bool isAvailable();

private:
    struct Shared;
    void reportNotices();

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QThreadPool> worker_;
};

} // namespace zered
