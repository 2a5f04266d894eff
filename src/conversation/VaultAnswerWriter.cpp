#include "conversation/VaultAnswerWriter.h"

#include "backend/VaultService.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <algorithm>

namespace zered {

VaultAnswerWriter::VaultAnswerWriter(Write write, QObject* parent)
    : QObject(parent)
    , write_(std::move(write))
{}

VaultAnswerWriter& VaultAnswerWriter::of(VaultService& vault)
{
    if (auto* writer = vault.findChild<VaultAnswerWriter*>(QString(), Qt::FindDirectChildrenOnly))
        return *writer;
    return *new VaultAnswerWriter(
        [&vault](QUuid documentId, InteractiveResponse responses) {
            return vault.updateInteractiveResponses(documentId, std::move(responses));
        },
        &vault);
}

VaultAnswerWriter& VaultAnswerWriter::shared()
{
    return of(VaultService::shared());
}

void VaultAnswerWriter::save(const QUuid& documentId, const InteractiveResponse& responses,
                             const QString& title)
{
    const bool idle = !queues_.contains(documentId);
    Queue& queue = queues_[documentId];
    queue.next = responses;
    queue.dropped = false;
    queue.title = title;
    // Newer answers take the place of those kept.
    kept_.remove(documentId);
    if (idle)
        drain(documentId);
}

QStringList VaultAnswerWriter::unsavedTitles() const
{
    QStringList titles;
    for (auto it = queues_.cbegin(); it != queues_.cend(); ++it)
        titles.append(it->title);
    for (auto it = kept_.cbegin(); it != kept_.cend(); ++it) {
        if (!queues_.contains(it.key()))
            titles.append(it->title);
    }
    return titles;
}

void VaultAnswerWriter::keep(const QUuid& documentId)
{
    if (failing_ && failing_->first == documentId)
        kept_.insert(documentId, failing_->second);
}

void VaultAnswerWriter::release(const QUuid& documentId)
{
    kept_.remove(documentId);
}

QCoro::Task<std::optional<QString>> VaultAnswerWriter::storeUnsaved()
{
    const QPointer<VaultAnswerWriter> self(this);
    // Each document's outcome as its writes end (a write may end before it is awaited).
    QHash<QUuid, std::optional<QString>> outcomes;
    const QMetaObject::Connection told =
        connect(this, &VaultAnswerWriter::settled, this,
                [&outcomes](const QUuid& id, const std::optional<QString>& failure) {
                    outcomes.insert(id, failure);
                });
    QList<QUuid> ids = queues_.keys();
    // Sent again; kept again when refused again, as their forms still show them.
    QHash<QUuid, Kept> again;
    for (const QUuid& id : kept_.keys()) {
        if (!queues_.contains(id)) {
            const Kept kept = kept_.value(id);
            ids.append(id);
            again.insert(id, kept);
            save(id, kept.responses, kept.title);
        }
    }
    const auto pending = [&] {
        return std::any_of(ids.cbegin(), ids.cend(),
                           [&](const QUuid& id) { return !outcomes.contains(id); });
    };
    while (self && pending())
        co_await qCoro(this, &VaultAnswerWriter::settled);
    if (!self)
        co_return std::nullopt;
    disconnect(told);
    for (auto it = again.cbegin(); it != again.cend(); ++it) {
        if (outcomes.value(it.key()) && !queues_.contains(it.key()) && !kept_.contains(it.key()))
            kept_.insert(it.key(), *it);
    }
    for (const QUuid& id : ids) {
        if (const std::optional<QString> failure = outcomes.value(id))
            co_return failure;
    }
    co_return std::nullopt;
}

void VaultAnswerWriter::forgetWaiting()
{
    for (Queue& queue : queues_) {
        if (queue.next) {
            queue.next.reset();
            queue.dropped = true;
        }
    }
    // Never sent under the next one's session.
    kept_.clear();
}

QCoro::Task<void> VaultAnswerWriter::drain(QUuid documentId)
{
    std::optional<QString> failure;
    std::optional<InteractiveResponse> last;
    for (;;) {
        const auto it = queues_.find(documentId);
        if (it == queues_.end() || !it->next)
            break;
        InteractiveResponse responses = *it->next;
        it->next.reset();
        last = responses;
        // Each write answers for the set it sent: the last one's answer is the outcome.
        failure.reset();
        try {
            co_await write_(documentId, std::move(responses));
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            // Nothing may stop the queue.
            failure = QString();
        }
    }
    const Queue queue = queues_.take(documentId);
    if (queue.dropped)
        failure = signedOutFailure;
    else if (failure && last)
        failing_ = std::pair(documentId, Kept{*last, queue.title});
    Q_EMIT settled(documentId, failure);
    failing_.reset();
}

} // namespace zered
