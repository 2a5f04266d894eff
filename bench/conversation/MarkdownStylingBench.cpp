// Styling and laying out one note line as the Vault shows it: an 80 KB line of "*a*a…" (hostile
// input: a run opens at every other character) and a note of the usual kind. Goal: the hostile
// line in well under a second (it took minutes when every run looked for the next one in the
// whole rest of the line), the usual note in a few milliseconds.

#include "conversation/MarkdownText.h"
#include "conversation/RichMessageView.h"
#include "design/StyledTextView.h"
#include "support/RegexInlineStyler.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace zered;

namespace {
QString asterisks()
{
    return QStringLiteral("*a").repeated(40 * 1024);
}

// About 4 KB of prose with some bold and italic words, on one line as a long paragraph.
QString usualNote()
{
    return QStringLiteral(
               "Launch plan for the **pricing page**: explain the three tiers to *existing* "
               "customers, keep the tone friendly and clear, and end with a call to "
               "action to book a demo with the **sales team** this week. ")
        .repeated(20);
}

void BM_StyleAsterisks(benchmark::State& state)
{
    const QString text = asterisks();
    for (auto _ : state)
        benchmark::DoNotOptimize(styledText(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_StyleAsterisks)->Unit(benchmark::kMillisecond);

// For reference: the patterns looked for again in the rest after every run, as the styler once
// did, at 8, 16 and 80 KB of "*a*a…" (the time grows with the square of the length).
void BM_StyleAsterisksByPatterns(benchmark::State& state)
{
    const QString text = QStringLiteral("*a").repeated(int(state.range(0)) * 512);
    for (auto _ : state)
        benchmark::DoNotOptimize(regexStyledText(text));
}
BENCHMARK(BM_StyleAsterisksByPatterns)
    ->Arg(8)
    ->Arg(16)
    ->Arg(80)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_StyleUsualNote(benchmark::State& state)
{
    const QString text = usualNote();
    for (auto _ : state)
        benchmark::DoNotOptimize(styledText(text));
}
BENCHMARK(BM_StyleUsualNote)->Unit(benchmark::kMicrosecond);

// Styled and laid out at a reading width, as the note view does for each line.
void layOut(benchmark::State& state, const QString& text)
{
    const QList<StyledRun> runs = styledText(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(StyledTextView::heightFor(runs, QFont(), 4, 640));
}
void BM_LayOutAsterisks(benchmark::State& state)
{
    layOut(state, asterisks());
}
BENCHMARK(BM_LayOutAsterisks)->Unit(benchmark::kMillisecond);
// What the note shows of that line: its beginning, cut where the layout would cost too much.
void BM_LayOutAsterisksAsShown(benchmark::State& state)
{
    const QList<StyledRun> runs = RichMessageView::shownRuns(asterisks(), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(StyledTextView::heightFor(runs, QFont(), 4, 640));
}
BENCHMARK(BM_LayOutAsterisksAsShown)->Unit(benchmark::kMillisecond);
// The same characters unstyled: what the layout of so long a line costs without the ranges.
void BM_LayOutAsterisksUnstyled(benchmark::State& state)
{
    const QList<StyledRun> runs = {{asterisks(), StyledRun::Style::Plain}};
    for (auto _ : state)
        benchmark::DoNotOptimize(StyledTextView::heightFor(runs, QFont(), 4, 640));
}
BENCHMARK(BM_LayOutAsterisksUnstyled)->Unit(benchmark::kMillisecond);
void BM_LayOutUsualNote(benchmark::State& state)
{
    layOut(state, usualNote());
}
BENCHMARK(BM_LayOutUsualNote)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
