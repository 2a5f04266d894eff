// Alt+Space pressed (through XTest, as the keyboard would) until the floating root view has
// painted on screen, over many presses. Each iteration shows the panel (timed) and hides it
// again (not timed).
#include "platform/x11/X11HotKeyGrabber.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/GlobalShortcutManager.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace zered;

namespace {

class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// A separate connection, like a keyboard: the press goes through the X server to our grab.
void pressAltSpace(Display* keyboard)
{
    const KeyCode alt = XKeysymToKeycode(keyboard, XK_Alt_L);
    const KeyCode space = XKeysymToKeycode(keyboard, XK_space);
    XTestFakeKeyEvent(keyboard, alt, True, CurrentTime);
    XTestFakeKeyEvent(keyboard, space, True, CurrentTime);
    XTestFakeKeyEvent(keyboard, space, False, CurrentTime);
    XTestFakeKeyEvent(keyboard, alt, False, CurrentTime);
    XFlush(keyboard);
}

template <typename Done>
bool spinUntil(Done done, int timeoutMs = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_HotKeyToFirstPaint(benchmark::State& state)
{
    Display* keyboard = XOpenDisplay(nullptr);
    WindowManager windows;
    auto* root = new FloatingRootView;
    windows.setupPanel(root);
    X11HotKeyGrabber grabber;
    GlobalShortcutManager shortcuts(grabber, windows);
    if (!keyboard || !shortcuts.registerHotKey()) {
        state.SkipWithError("no X server, or Alt+Space is taken");
        return;
    }
    PaintWatch watch;
    root->installEventFilter(&watch);
    KeyablePanel* panel = windows.panel();
    std::vector<double> samplesMs;

    for (auto _ : state) {
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        pressAltSpace(keyboard);
        if (!spinUntil([&] { return watch.painted; })) {
            state.SkipWithError("the panel did not paint");
            break;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        samplesMs.push_back(clock.nsecsElapsed() / 1e6);

        pressAltSpace(keyboard);
        spinUntil([&] { return !panel->isVisible(); });
        // Let the unmap settle so the next show starts from a hidden window.
        spinUntil([] { return false; }, 20);
    }
    XCloseDisplay(keyboard);
    if (!samplesMs.empty()) {
        std::sort(samplesMs.begin(), samplesMs.end());
        const auto at = [&](double q) { return samplesMs[size_t(q * (samplesMs.size() - 1))]; };
        state.counters["median_ms"] = at(0.5);
        state.counters["p95_ms"] = at(0.95);
        state.counters["max_ms"] = samplesMs.back();
    }
}

} // namespace

BENCHMARK(BM_HotKeyToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
