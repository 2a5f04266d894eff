// What a shown bar costs while nobody touches it: the process's CPU time (user + system, from
// getrusage) over a quiet stretch after the bar has come to rest, with the paints and layout
// passes the GUI thread did meanwhile, by receiver. The goal is 0: a bar at rest does no work.
//
//   scripts/with-desktop build/bench/promptbar/IdleBarBench [seconds] [idle|text]
//
// On the X server that DISPLAY names; run it once as is and once with `xcompmgr -n &` started in
// the same session for the compositor case. "text" puts the bar into text mode first (its field
// has the keyboard and its caret blinks).
#include "../CpuTime.h"
#include "../WorkCounter.h"
#include "design/Fonts.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/WindowManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

using namespace zered;

int main(int argc, char* argv[])
{
    Fonts::registerFontInstances();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 10;
    const bool textMode = args.size() > 2 && args.at(2) == QLatin1String("text");

    auto* model = new DesktopViewModel(DesktopViewModelServices::live());
    auto* root = new FloatingRootView(model, AutoPasteService::shared(),
                                      FloatingRootView::defaultComponents());
    WindowManager& windows = WindowManager::shared();
    windows.setupPanel(root);
    windows.panel()->orderFront();
    if (textMode) {
        if (auto* bar = qobject_cast<PromptBarView*>(root->barView()))
            bar->switchToTextMode();
        windows.panel()->makeKeyAndOrderFront();
    }

    WorkCounter counter;
    app.installEventFilter(&counter);
    // The bar's entrance and first paints end well within two seconds.
    QTimer::singleShot(2000, &app, [&] {
        counter.clear();
        const double startCpu = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, [&, startCpu, wall] {
            const double used = processCpuMs() - startCpu;
            std::printf(
                "idle bar (%s), %d s: cpu %.1f ms (%.2f %% of a core), %d paints/frames/layouts\n",
                textMode ? "text mode" : "at rest", seconds, used,
                100.0 * used / double(wall.elapsed()), counter.total);
            for (auto it = counter.work.cbegin(); it != counter.work.cend(); ++it)
                std::printf("  %6d x %s\n", it.value(), qPrintable(it.key()));
            std::fflush(stdout);
            app.quit();
        });
    });
    return app.exec();
}
