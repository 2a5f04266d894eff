// Extraction of the first JSON object from streamed replies: must stay linear in the text,
// whatever mix of invalid candidates and non-Latin text it holds. Goal: 1 MB in under 5 ms.
#include "model/StreamingParserService.h"

#include <benchmark/benchmark.h>

#include <QString>

using zered::StreamingParserService;

namespace {
constexpr int kMegabyte = 1 << 20;

// A reply object of about `bytes` UTF-16 code units: many short string members, some nesting.
QString bigObject(int bytes, const QString& word)
{
    QString out = QStringLiteral("{\"status\":\"success\",\"items\":[");
    int i = 0;
    while (out.size() < bytes) {
        if (i)
            out += QLatin1Char(',');
        out += QStringLiteral("{\"n\":%1,\"t\":\"%2 \\\"q\\\" {x}\"}").arg(i).arg(word.repeated(8));
        ++i;
    }
    out += QStringLiteral("]}");
    return out;
}

void report(benchmark::State& state, const QString& text)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
    state.counters["chars"] = double(text.size());
}

void BM_OneMegabyteObject(benchmark::State& state)
{
    const QString text = bigObject(kMegabyte, QStringLiteral("word")) + QStringLiteral("\nrest");
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamingParserService::extractFirstJSONObject(text));
    report(state, text);
}
BENCHMARK(BM_OneMegabyteObject)->Unit(benchmark::kMillisecond);

// Decomposed accents next to every quote take the precise character check.
void BM_OneMegabyteObjectDecomposedText(benchmark::State& state)
{
    const QString text = bigObject(kMegabyte, QStringLiteral("e\u0301\u00E8\u4E2D"));
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamingParserService::extractFirstJSONObject(text));
    report(state, text);
}
BENCHMARK(BM_OneMegabyteObjectDecomposedText)->Unit(benchmark::kMillisecond);

// A 1 MB balanced candidate that the JSON parser rejects at once: the cost of the scan itself,
// without Qt's parser building a document.
void BM_OneMegabyteScanOnly(benchmark::State& state)
{
    const QString body = bigObject(kMegabyte, QStringLiteral("word"));
    const QString text = QStringLiteral("{x") + body.mid(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamingParserService::extractFirstJSONObject(text));
    report(state, text);
}
BENCHMARK(BM_OneMegabyteScanOnly)->Unit(benchmark::kMillisecond);

// Prose before a small object: only the search for the first brace.
void BM_OneMegabyteProseThenObject(benchmark::State& state)
{
    QString text =
        QStringLiteral("Here is what I understood of your intent. ").repeated(kMegabyte / 44);
    text += QStringLiteral("{\"prompt\":\"p\"}");
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamingParserService::extractFirstJSONObject(text));
    report(state, text);
}
BENCHMARK(BM_OneMegabyteProseThenObject)->Unit(benchmark::kMillisecond);

// n balanced candidates that are not JSON before the real object: linear in n.
void BM_InvalidCandidates(benchmark::State& state)
{
    const QString text =
        QStringLiteral("{x}").repeated(state.range(0)) + QStringLiteral("{\"ok\":true}");
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamingParserService::extractFirstJSONObject(text));
    report(state, text);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InvalidCandidates)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
} // namespace

BENCHMARK_MAIN();
