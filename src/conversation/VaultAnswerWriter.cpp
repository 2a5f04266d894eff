#include "conversation/VaultAnswerWriter.h"

#include "backend/VaultService.h"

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

void VaultAnswerWriter::save(const QUuid& documentId, const InteractiveResponse& responses)
{
    const bool idle = !queues_.contains(documentId);
    Queue& queue = queues_[documentId];
    queue.next = responses;
    queue.dropped = false;
    if (idle)
        drain(documentId);
}

void VaultAnswerWriter::forgetWaiting()
{
    for (Queue& queue : queues_) {
        if (queue.next) {
            queue.next.reset();
            queue.dropped = true;
        }
    }
}

QCoro::Task<void> VaultAnswerWriter::drain(QUuid documentId)
{
    std::optional<QString> failure;
    for (;;) {
        const auto it = queues_.find(documentId);
        if (it == queues_.end() || !it->next)
            break;
        InteractiveResponse responses = *it->next;
        it->next.reset();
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
    if (const auto it = queues_.constFind(documentId); it != queues_.cend() && it->dropped)
        failure = signedOutFailure;
    queues_.remove(documentId);
    Q_EMIT settled(documentId, failure);
}

} // namespace zered
