// Dashboard figures over a long history: total words and the day streak over 100,000 entries.
// Goal: under 20 ms for both together.

#include "backend/PromptHistoryStore.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "../BenchHistory.h"

using namespace zered;

namespace {
void BM_TotalsAndStreak(benchmark::State& state)
{
    SupabaseClient client(QUrl("http://127.0.0.1:9"), "bench-key",
                          std::make_unique<MemorySessionStore>());
    PromptHistoryStore store(client);
    store.setHistory(benchHistory(int(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.totalWords());
        benchmark::DoNotOptimize(store.currentStreak());
    }
}
BENCHMARK(BM_TotalsAndStreak)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TotalWordsOnly(benchmark::State& state)
{
    SupabaseClient client(QUrl("http://127.0.0.1:9"), "bench-key",
                          std::make_unique<MemorySessionStore>());
    PromptHistoryStore store(client);
    store.setHistory(benchHistory(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.totalWords());
}
BENCHMARK(BM_TotalWordsOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StreakOnly(benchmark::State& state)
{
    SupabaseClient client(QUrl("http://127.0.0.1:9"), "bench-key",
                          std::make_unique<MemorySessionStore>());
    PromptHistoryStore store(client);
    store.setHistory(benchHistory(int(state.range(0))));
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
