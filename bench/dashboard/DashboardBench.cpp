// Dashboard figures and the chart's hover. Goal: the per-day series of 10,000 history items,
// and a pointer move over a chart of 3,650 days up to the repainted selection, each within one
// frame (16 ms).
//
//   build/bench/DashboardBench

#include "dashboard/ChartDetailSheet.h"
#include "dashboard/DashboardStatistics.h"
#include "design/ZeredStrings.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "../BenchHistory.h"

#include <cmath>

using namespace zered;

namespace {

void BM_DailySeries(benchmark::State& state)
{
    const QList<PromptHistoryItem> history = benchHistory(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(DashboardStatistics::dailySeries(history));
}
BENCHMARK(BM_DailySeries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One pointer move to a new day: the selection is found and the chart painted again (into an
// image of the chart's size, as the window's backing store would be).
void BM_HoverToRepaint(benchmark::State& state)
{
    QTemporaryDir dir;
    Settings settings(
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
    ZeredStrings strings(settings);
    QList<ZeredDayCount> series;
    const QDate first = QDate::currentDate().addDays(-int(state.range(0)) + 1);
    for (int i = 0; i < state.range(0); ++i)
        series.append({QUuid::createUuid(), first.addDays(i).startOfDay(), 1 + (i * 7) % 23});
    DailyBarChart chart(DetailSheetKind::prompts, series, 12.0, Qt::black, strings);
    chart.resize(464, 160);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter warm(&image);
        chart.render(&warm);
    }
    const QRectF plot = chart.plotRect();
    int step = 0;
    for (auto _ : state) {
        const qreal x = plot.left() + std::fmod(step++ * 7.3, plot.width());
        chart.updateSelection(QPointF(x, plot.center().y()));
        QPainter p(&image);
        chart.render(&p);
    }
}
BENCHMARK(BM_HoverToRepaint)->Arg(3650)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
