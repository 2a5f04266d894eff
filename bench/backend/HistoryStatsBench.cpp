// Dashboard figures over a long history: total words and the day streak over 100,000 entries.
// Goal: under 20 ms for both together.

#include "backend/PromptHistoryStore.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace zered;

namespace {
QList<PromptHistoryItem> makeHistory(int count)
{
    // Prompts of about 60 words, one every 20 minutes going back from now.
    const QString prompt = QStringLiteral("Context: launch plan for the new pricing page.\n- Goal: explain three tiers "
                                          "to existing customers, tone: friendly and clear, output: one email of "
                                          "about 200 words with a subject line, a short intro, the tiers with their "
                                          "prices and a call to action to book a demo with the sales team this week.");
    QList<PromptHistoryItem> items;
    items.reserve(count);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        PromptHistoryItem item;
        item.id = QUuid::createUuid();
        item.generatedPrompt = prompt;
        item.timestamp = now.addSecs(-qint64(i) * 20 * 60);
        items.append(item);
    }
    return items;
}

void BM_TotalsAndStreak(benchmark::State& state)
{
    SupabaseClient client(QUrl("http://127.0.0.1:9"), "bench-key", std::make_unique<MemorySessionStore>());
    PromptHistoryStore store(client);
    store.setHistory(makeHistory(int(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.totalWords());
        benchmark::DoNotOptimize(store.currentStreak());
    }
}
BENCHMARK(BM_TotalsAndStreak)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TotalWordsOnly(benchmark::State& state)
{
    SupabaseClient client(QUrl("http://127.0.0.1:9"), "bench-key", std::make_unique<MemorySessionStore>());
    PromptHistoryStore store(client);
    store.setHistory(makeHistory(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.totalWords());
}
BENCHMARK(BM_TotalWordsOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StreakOnly(benchmark::State& state)
{
    SupabaseClient client(QUrl("http://127.0.0.1:9"), "bench-key", std::make_unique<MemorySessionStore>());
    PromptHistoryStore store(client);
    store.setHistory(makeHistory(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.currentStreak());
}
BENCHMARK(BM_StreakOnly)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
