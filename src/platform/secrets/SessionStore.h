#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace zered {

// Where the backend client keeps its signed-in session between launches. The value is an opaque
// blob (the session JSON); implementations must never write it to a plain file or a log.
// Operations are asynchronous because a keyring may block (D-Bus round trips, an unlock prompt).
class SessionStore
{
public:
    virtual ~SessionStore() = default;

    // Nothing stored gives std::nullopt; a store that cannot be read throws zered::Error.
    virtual QCoro::Task<std::optional<QByteArray>> load(QString key) = 0;
    virtual QCoro::Task<void> save(QString key, QByteArray value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;

    // The Secret Service when one answers on the session bus; otherwise an in-memory store,
    // announced by one warning line.
    static std::unique_ptr<SessionStore> createDefault();
};

} // namespace zered
