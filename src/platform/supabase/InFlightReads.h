#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zered {

// Tells the callers that joined a read that its answer is there.
class InFlightRead : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// Reads that several callers ask for at once share one request: the first caller of a key starts
// it, later callers of the same key wait for its answer (or its error) instead of sending their
// own. Each caller resumes on its own, on the GUI thread, and checks its own lifetime as after any
// other await. The key must name everything that shapes the answer (the request, and who asks).
template <typename T>
class InFlightReads
{
public:
    using Start = std::function<QCoro::Task<T>()>;

    QCoro::Task<T> run(QString key, Start start)
    {
        // The table outlives this object if a read is still running when it goes.
        const std::shared_ptr<Table> table = table_;
        if (const auto it = table->constFind(key); it != table->cend()) {
            const std::shared_ptr<Pending> joined = *it;
            auto answered =
                qCoro(static_cast<InFlightRead*>(joined.get()), &InFlightRead::finished);
            co_await std::move(answered);
            if (joined->error)
                std::rethrow_exception(joined->error);
            co_return T(*joined->value);
        }
        const auto pending = std::make_shared<Pending>();
        table->insert(key, pending);
        try {
            QCoro::Task<T> read = start();
            pending->value.emplace(co_await std::move(read));
        } catch (...) {
            pending->error = std::current_exception();
        }
        if (table->value(key) == pending)
            table->remove(key);
        // Queued: the callers that joined resume on a later turn of the event loop.
        Q_EMIT pending->finished();
        if (pending->error)
            std::rethrow_exception(pending->error);
        co_return T(*pending->value);
    }

    // Reads whose key starts with `prefix` keep the callers they have but take no new ones: after
    // a write, a new caller must not be handed an answer read before it.
    void forget(const QString& prefix)
    {
        table_->removeIf([&](const auto& entry) { return entry.key().startsWith(prefix); });
    }

    bool isPending(const QString& key) const { return table_->contains(key); }

private:
    struct Pending : InFlightRead
    {
        std::optional<T> value;
        std::exception_ptr error;
    };
    using Table = QHash<QString, std::shared_ptr<Pending>>;
    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

} // namespace zered
