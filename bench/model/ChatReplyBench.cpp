// The chat engine's reading of a streamed reply, line by line as it arrives. Goal: linear in the
// body, so a 4 MB reply in 40,000 lines whose "{" near the start never closes (it holds every
// later line back) costs each line only its own length, about as much as a well-formed reply.
// For contrast, the same lines with a fresh search of the whole pending text after each line.
#include "model/ChatReplyState.h"
#include "model/StreamingParserService.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

using zered::ChatReplyState;
using zered::StreamingParserService;

namespace {

// About 100 characters: a string member with a brace and an escaped quote inside.
QString filler(int i)
{
    return QStringLiteral(
               "\"part %1\": \"lorem ipsum dolor sit amet {x} \\\"quoted\\\" consectetur "
               "adipiscing elit sed do eiusm\",")
        .arg(i, 6, 10, QLatin1Char('0'));
}

// `count` lines of about 100 characters; the second one opens a brace that never closes.
QStringList unbalancedReply(int count)
{
    QStringList lines{QStringLiteral("{\"status\":\"thinking\",\"clarity_score\":40}"),
                      QStringLiteral("{\"message\": \"this object never ends\",")};
    for (int i = 2; i < count; ++i)
        lines.append(filler(i));
    return lines;
}

// `count` lines, each one complete object.
QStringList wellFormedReply(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QLatin1Char('{') + filler(i) + QStringLiteral("\"n\":1}"));
    return lines;
}

qint64 characters(const QStringList& lines)
{
    qint64 n = 0;
    for (const QString& line : lines)
        n += line.size();
    return n;
}

void read(benchmark::State& state, const QStringList& lines)
{
    for (auto _ : state) {
        ChatReplyState reply;
        for (const QString& line : lines)
            benchmark::DoNotOptimize(reply.addLine(line));
        reply.finish();
        benchmark::DoNotOptimize(reply.replyText());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * characters(lines));
    state.counters["MB"] = double(characters(lines)) / 1e6;
    state.SetComplexityN(state.range(0));
}

void BM_UnbalancedBraceReply(benchmark::State& state)
{
    read(state, unbalancedReply(int(state.range(0))));
}
BENCHMARK(BM_UnbalancedBraceReply)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_WellFormedReply(benchmark::State& state)
{
    read(state, wellFormedReply(int(state.range(0))));
}
BENCHMARK(BM_WellFormedReply)->Arg(40000)->Unit(benchmark::kMillisecond);

// What a fresh search per line costs: the pending text from the open brace is scanned again on
// every line, so the work grows with the square of the lines.
void BM_FreshSearchPerLine(benchmark::State& state)
{
    const QStringList lines = unbalancedReply(int(state.range(0)));
    for (auto _ : state) {
        QString pending;
        for (const QString& line : lines) {
            pending += line;
            while (auto next = StreamingParserService::extractFirstJSONObject(pending))
                pending = next->remainder;
        }
        benchmark::DoNotOptimize(pending);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FreshSearchPerLine)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared);

} // namespace

BENCHMARK_MAIN();
