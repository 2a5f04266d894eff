// Process start to the idle event loop, with the launch sequence done (the floating panel is
// created on its first show, not here): the parent starts this same program in child mode and
// times it until the child reports that its event loop went idle. The child runs what main.cpp
// runs.
#include "app/AppDelegate.h"
#include "design/Fonts.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int runChild(int argc, char** argv)
{
    zered::Fonts::registerFontInstances();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("RudivUD"));
    QApplication::setApplicationName(QStringLiteral("Zered"));
    QApplication::setQuitOnLastWindowClosed(false);
    zered::SingleInstance instance;
    if (!instance.listenOrSend("reopen"))
        return 2;
    zered::AppDelegate delegate(zered::Settings::shared());
    delegate.applicationDidFinishLaunching();
    // A zero timer fires once the events queued by the launch have been handled.
    QTimer::singleShot(0, &app, [] {
        std::puts("idle");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}

std::string self;

void BM_LaunchToIdle(benchmark::State& state)
{
    std::vector<double> samplesMs;
    for (auto _ : state) {
        QTemporaryDir config, runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess child;
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(QString::fromStdString(self), {QStringLiteral("--child")});
        QByteArray out;
        while (!out.contains("idle") && child.waitForReadyRead(10000))
            out += child.readAllStandardOutput();
        const qint64 ns = clock.nsecsElapsed();
        child.waitForFinished(10000);
        if (!out.contains("idle")) {
            state.SkipWithError("the child did not reach its event loop");
            break;
        }
        state.SetIterationTime(ns / 1e9);
        samplesMs.push_back(ns / 1e6);
    }
    if (!samplesMs.empty()) {
        std::sort(samplesMs.begin(), samplesMs.end());
        state.counters["median_ms"] = samplesMs[samplesMs.size() / 2];
        state.counters["max_ms"] = samplesMs.back();
    }
}

} // namespace

BENCHMARK(BM_LaunchToIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    self = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
