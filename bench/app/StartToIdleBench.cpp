// Start of the process to its idle event loop, with the main window shown, and the resident
// memory then and once settled (two seconds on: the splash has given way to the sign-in screen),
// beside a Qt hello world (QtHelloWorld, built next to this bench). Each runs in several fresh
// processes; medians are reported with every run.
// Goal: start at most 1.3 times the hello world's; settled memory at most 35 MB.
//
// Then the hot key's first press in that fresh process: the toggle until the bar's first picture
// is painted and the event loop has run dry (wall and CPU time), and the memory with the bar up.
//
// Last, `zered --toggle` (the command a desktop shortcut runs) handing its request to a running
// Zered (here a stand-in listening where Zered does), beside a bare QCoreApplication start
// (QtCoreStart). Goal: no more than that start.
//
//   scripts/with-desktop build/bench/app/StartToIdleBench [launches]
//
// Each launch also tells when the steps of the launch ended (ms from the start of main), the CPU
// time and memory then, so a regression shows where it comes from.
#include "StartProbe.h"

#include "app/AppDelegate.h"
#include "design/Fonts.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/GlobalShortcutManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

using startprobe::residentKb;
using startprobe::step;

// Presses the hot key once (its toggle, as the grab would call it) and prints "shown <ms> <CPU
// ms> <KB>" once the bar's root view has painted and the event loop has run dry; then ends.
class FirstShow : public QObject
{
public:
    void press()
    {
        qApp->installEventFilter(this);
        clock_.start();
        cpuAtPress_ = startprobe::cpuMs();
        zered::GlobalShortcutManager::shared().togglePanel();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<zered::FloatingRootView*>(watched)) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [this] {
                std::printf("shown %.1f %.1f %ld\n", clock_.nsecsElapsed() / 1e6,
                            startprobe::cpuMs() - cpuAtPress_, residentKb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QElapsedTimer clock_;
    double cpuAtPress_ = 0;
};

// What main.cpp runs, with the steps reported.
int runChild(int argc, char** argv)
{
    startprobe::sinceMain().start();
    zered::Fonts::registerFontInstances();
    step("font-instances");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("RudivUD"));
    QApplication::setApplicationName(QStringLiteral("Zered"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zered"));
    QApplication::setQuitOnLastWindowClosed(false);
    step("application");
    zered::SingleInstance instance;
    if (!instance.listenOrSend("reopen"))
        return 2;
    zered::AppDelegate delegate(zered::Settings::shared());
    delegate.applicationDidFinishLaunching();
    step("launched");
    // What lies between "launched" and the first picture is the window reaching the screen.
    startprobe::reportFirstPaintBegins();
    // The idle moment on main's clock: what the launcher sees beyond it is the time before main.
    startprobe::FirstPaint idle([] { step("idle"); });
    // Idle once the window's first picture is painted and the events queued meanwhile are done;
    // once settled, the hot key's first press.
    FirstShow firstShow;
    startprobe::reportIdleAndSettled([&firstShow] { firstShow.press(); });
    return app.exec();
}

struct Step
{
    double ms = 0;
    double mb = 0;
    double cpuMs = 0;
};

struct Launch
{
    double idleMs = -1;
    double idleMb = 0;
    double idleCpuMs = 0;
    double settledMb = 0;
    double heapUsedMb = 0;
    double heapFreeMb = 0;
    double libraries = 0;
    double idleThreads = 0;
    double settledThreads = 0;
    double showMs = -1;
    double showCpuMs = 0;
    double shownMb = 0;
    std::map<std::string, Step> steps;
};

// Kept across launches, as a user's is: the font instances are copied there by the first.
QTemporaryDir* cacheHome;

Launch launch(const QString& program, const QStringList& arguments)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome->path());
    for (const char* dir : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
        const QString path = home.path() + QLatin1Char('/') + QLatin1String(dir);
        QDir().mkpath(path);
        env.insert(QLatin1String(dir), path);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    Launch run;
    QByteArray out;
    const QByteArray last = program.endsWith(QLatin1String("QtHelloWorld")) ? "settled" : "shown";
    while (!out.contains(last) && child.waitForReadyRead(20000)) {
        out += child.readAllStandardOutput();
        if (run.idleMs < 0 && out.contains("idle "))
            run.idleMs = clock.nsecsElapsed() / 1e6;
    }
    child.waitForFinished(20000);
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.value(0) == "idle") {
            run.idleMb = parts.value(1).toDouble() / 1024;
            run.idleCpuMs = parts.value(2).toDouble();
            run.idleThreads = parts.value(3).toDouble();
        } else if (parts.value(0) == "settled") {
            run.settledMb = parts.value(1).toDouble() / 1024;
            run.heapUsedMb = parts.value(2).toDouble() / 1024;
            run.heapFreeMb = parts.value(3).toDouble() / 1024;
            run.libraries = parts.value(4).toDouble();
            run.settledThreads = parts.value(5).toDouble();
        } else if (parts.value(0) == "shown") {
            run.showMs = parts.value(1).toDouble();
            run.showCpuMs = parts.value(2).toDouble();
            run.shownMb = parts.value(3).toDouble() / 1024;
        } else if (parts.value(0) == "step") {
            run.steps[parts.value(1).toStdString()] = {parts.value(2).toDouble(),
                                                       parts.value(3).toDouble() / 1024,
                                                       parts.value(4).toDouble()};
        }
    }
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

Launch report(const char* label, const QString& program, const QStringList& arguments, int runs)
{
    std::vector<Launch> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(launch(program, arguments));
    // A launch whose idle line was not seen (shown as -1 among the runs) counts in no median.
    const auto medianOf = [&all](auto field) {
        std::vector<double> values;
        for (const Launch& r : all)
            if (r.idleMs >= 0)
                values.push_back(r.*field);
        return median(values);
    };
    Launch m;
    m.idleMs = medianOf(&Launch::idleMs);
    m.idleMb = medianOf(&Launch::idleMb);
    m.idleCpuMs = medianOf(&Launch::idleCpuMs);
    m.settledMb = medianOf(&Launch::settledMb);
    m.heapUsedMb = medianOf(&Launch::heapUsedMb);
    m.heapFreeMb = medianOf(&Launch::heapFreeMb);
    m.libraries = medianOf(&Launch::libraries);
    m.idleThreads = medianOf(&Launch::idleThreads);
    m.settledThreads = medianOf(&Launch::settledThreads);
    std::printf(
        "%-12s start -> idle %6.0f ms (CPU %4.0f ms)   RSS at idle %5.1f MB, settled %5.1f MB"
        " (heap in use %.1f MB, free %.1f MB; %.0f libraries; threads %.0f / %.0f)   (runs:",
        label, m.idleMs, m.idleCpuMs, m.idleMb, m.settledMb, m.heapUsedMb, m.heapFreeMb,
        m.libraries, m.idleThreads, m.settledThreads);
    for (const Launch& r : all)
        std::printf(" %.0f", r.idleMs);
    std::printf(")\n");
    m.showMs = medianOf(&Launch::showMs);
    if (m.showMs >= 0) {
        std::printf(
            "%-12s first press -> bar painted %5.1f ms, CPU %5.1f ms, RSS %5.1f MB   (runs:", "",
            m.showMs, medianOf(&Launch::showCpuMs), medianOf(&Launch::shownMb));
        for (const Launch& r : all)
            std::printf(" %.0f", r.showMs);
        std::printf(")\n");
    }
    // In the order they happen.
    std::map<std::string, std::vector<Step>> steps;
    for (const Launch& r : all)
        for (const auto& [name, value] : r.steps)
            steps[name].push_back(value);
    std::vector<std::pair<std::string, Step>> ordered;
    for (const auto& [name, values] : steps) {
        std::vector<double> ms, mb, cpu;
        for (const Step& s : values) {
            ms.push_back(s.ms);
            mb.push_back(s.mb);
            cpu.push_back(s.cpuMs);
        }
        ordered.push_back({name, {median(ms), median(mb), median(cpu)}});
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.second.ms < b.second.ms; });
    for (const auto& [name, s] : ordered)
        std::printf("    %-16s ends at %6.1f ms (CPU %5.1f ms), RSS %5.1f MB\n", name.c_str(), s.ms,
                    s.cpuMs, s.mb);
    std::fflush(stdout);
    return m;
}

// CPU time of the children waited for so far, in ms.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Command
{
    double ms = 0;
    double cpuMs = 0;
};

// Medians of `runs` runs of a command, each to its end, with a private runtime folder whose
// socket `instance` listens on.
Command timeCommand(const QString& program, const QStringList& arguments, const QString& runtime,
                    int runs)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        child.setProcessEnvironment(env);
        const double cpuBefore = childrenCpuMs();
        QElapsedTimer clock;
        clock.start();
        child.start(program, arguments);
        child.waitForFinished(20000);
        wall.push_back(clock.nsecsElapsed() / 1e6);
        cpu.push_back(childrenCpuMs() - cpuBefore);
    }
    return {median(wall), median(cpu)};
}

void reportHandOver(const QString& dir, int runs)
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The stand-in answers on a thread of its own while the launches are waited for here.
    std::atomic_int received = 0;
    QSemaphore listening;
    QEventLoop* serving = nullptr;
    std::unique_ptr<QThread> server(QThread::create([&] {
        zered::SingleInstance running(runtime.filePath(QStringLiteral("zered-instance")));
        running.listenOrSend("reopen");
        QObject::connect(&running, &zered::SingleInstance::messageReceived,
                         [&received] { ++received; });
        QEventLoop loop;
        serving = &loop;
        listening.release();
        loop.exec();
    }));
    server->start();
    listening.acquire();
    const Command toggle = timeCommand(QStringLiteral(ZERED_BINARY), {QStringLiteral("--toggle")},
                                       runtime.path(), runs * 3);
    const Command bare =
        timeCommand(dir + QStringLiteral("/QtCoreStart"), {}, runtime.path(), runs * 3);
    QMetaObject::invokeMethod(serving, &QEventLoop::quit);
    server->wait();
    std::printf(
        "zered --toggle to a running Zered %5.1f ms (CPU %5.1f ms), a bare QCoreApplication "
        "start %5.1f ms (CPU %5.1f ms): %.2fx (CPU %.2fx); %d of %d requests received\n",
        toggle.ms, toggle.cpuMs, bare.ms, bare.cpuMs, toggle.ms / bare.ms,
        toggle.cpuMs / bare.cpuMs, int(received), runs * 3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString dir = QCoreApplication::applicationDirPath();
    QTemporaryDir cache;
    cacheHome = &cache;
    launch(QCoreApplication::applicationFilePath(),
           {QStringLiteral("--child")}); // fills the caches
    std::printf("%d launches each\n", runs);
    const Launch hello = report("hello world", dir + QStringLiteral("/QtHelloWorld"), {}, runs);
    const Launch zered =
        report("Zered", QCoreApplication::applicationFilePath(), {QStringLiteral("--child")}, runs);
    if (hello.idleMs > 0)
        std::printf("Zered / hello world: start %.2fx (CPU %.2fx), settled RSS %+.1f MB\n",
                    zered.idleMs / hello.idleMs, zered.idleCpuMs / hello.idleCpuMs,
                    zered.settledMb - hello.settledMb);
    reportHandOver(dir, runs);
    return 0;
}
