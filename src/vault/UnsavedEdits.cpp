#include "vault/UnsavedEdits.h"

#include "conversation/VaultAnswerWriter.h"
#include "vault/VaultViewModel.h"

namespace zered {

namespace {

QCoro::Task<UnsavedEdits::Failure> storeAnswers(QPointer<VaultAnswerWriter> answers)
{
    if (!answers)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> stored = answers->storeUnsaved();
    const std::optional<QString> failure = co_await std::move(stored);
    if (failure)
        co_return VaultViewModel::answersFailure(*failure);
    co_return std::nullopt;
}

} // namespace

UnsavedEdits& UnsavedEdits::shared()
{
    static auto* instance = new UnsavedEdits;
    return *instance;
}

void UnsavedEdits::add(QObject* owner, Holder holder)
{
    prune();
    entries_.append(Entry{owner, std::move(holder)});
}

void UnsavedEdits::addAnswers(VaultAnswerWriter& writer)
{
    prune();
    for (const Entry& entry : std::as_const(entries_)) {
        if (entry.owner == &writer)
            return;
    }
    const QPointer<VaultAnswerWriter> answers(&writer);
    add(&writer, {[answers] { return answers ? answers->unsavedTitles() : QStringList(); },
                  [answers] { return storeAnswers(answers); }});
}

void UnsavedEdits::prune()
{
    entries_.removeIf([](const Entry& entry) { return entry.owner.isNull(); });
}

QStringList UnsavedEdits::titles() const
{
    QStringList all;
    for (const Entry& entry : entries_) {
        if (entry.owner && entry.holder.titles)
            all += entry.holder.titles();
    }
    return all;
}

QCoro::Task<UnsavedEdits::Failure> UnsavedEdits::storeAll()
{
    prune();
    // A holder that goes meanwhile (its window closed) stores nothing more.
    const QList<Entry> entries = entries_;
    Failure first;
    for (const Entry& entry : entries) {
        if (!entry.owner || !entry.holder.store)
            continue;
        QCoro::Task<Failure> stored = entry.holder.store();
        const Failure failure = co_await std::move(stored);
        if (failure && !first)
            first = failure;
    }
    co_return first;
}

} // namespace zered
