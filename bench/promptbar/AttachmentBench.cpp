// What attaching a large photo costs, and how much of it the GUI thread still pays.
// Run: build/bench/promptbar/AttachmentBench (offscreen; no X server needed).

#include "platform/ImagePicker.h"
#include "promptbar/AttachedImage.h"
#include "promptbar/DesktopViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zered;

namespace {

// A 24-megapixel photo with an alpha channel, so flattening is part of the work.
QImage photo()
{
    QImage image(6000, 4000, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(x & 0xff, y & 0xff, (x ^ y) & 0xff, 200);
    }
    return image;
}

class PathPicker final : public ImagePicker
{
public:
    QString path;
    std::optional<PickedImage> pickImage(QWidget*) override
    {
        return PickedImage{QImage(), QStringLiteral("photo"), path};
    }
};

} // namespace

// The whole job: decode the file, flatten, encode as JPEG (now on a worker thread).
static void BM_AttachFromFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    photo().save(path);
    for (auto _ : state) {
        auto picked = FileDialogImagePicker::load(path);
        benchmark::DoNotOptimize(AttachedImage::make(picked->image, picked->name));
    }
}
BENCHMARK(BM_AttachFromFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the GUI thread pays for a pick once the dialog has closed: pickImage() returning, and
// the moment the attachment lands (counter "attached_ms", wall time).
static void BM_PickOnTheGuiThread(benchmark::State& state)
{
    QTemporaryDir dir;
    PathPicker picker;
    picker.path = dir.filePath(QStringLiteral("photo.png"));
    photo().save(picker.path);
    DesktopViewModelServices services;
    services.picker = &picker;
    DesktopViewModel model(services);
    double attachedMs = 0;
    for (auto _ : state) {
        model.setAttachedImage(std::nullopt);
        QElapsedTimer wall;
        wall.start();
        model.pickImage();
        state.PauseTiming();
        while (!model.attachedImage())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        attachedMs += double(wall.elapsed());
        state.ResumeTiming();
    }
    state.counters["attached_ms"] = attachedMs / double(state.iterations());
}
BENCHMARK(BM_PickOnTheGuiThread)->Unit(benchmark::kMicrosecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
