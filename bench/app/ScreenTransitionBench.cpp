// How the window's screens arrive: the sign-in screen giving way to the main window, the splash
// giving way to the sign-in screen and to the main window, a page of the main window giving way
// to another (each tab and each page of the sidebar), the prompts chart sheet opening over the
// dashboard, and a PDF's document panel rising over the Vault tab. For each, from the moment
// the change begins:
//   held    how long the GUI thread was busy before the first frame of the transition
//           (a spinner on screen stands still that long),
//   jump    the largest step of the transition from one frame to the next (100 % is a cut),
//   frames  how many frames showed the transition under way,
//   gap     the longest time between two of its frames,
//   cpu     the process's CPU time from the change until the transition is over,
//   first-frame cpu   the same up to the end of the transition's first frame (the firm figure
//           for "held" on a loaded machine),
//   gui     the GUI thread's own CPU time up to the end of the first frame, and the most it spent
//           on any one frame of the transition (the work before it included): what a person
//           sees as a stall, without the workers' time that the process figures count.
// Goal: no jump over a quarter of the transition, gaps within a few frames (50 ms).
// ZERED_BENCH_DOCUMENTS=n: the user has n notes instead of 40 (the first Vault visit of a large
// account is the "page" case).
// ZERED_BENCH_REST=n: then, a second after the transition, n seconds with nothing touched: the
// process's CPU time and the paints, frames and layout passes meanwhile (the goal is none; with
// --case, what did them is printed).
//
//   build/bench/app/ScreenTransitionBench [width height] [launches]
//
// To profile the frames of one case: make a FIFO, start
//   perf record --call-graph dwarf -D -1 --control=fifo:FIFO --
//       env ZERED_BENCH_PERF_FIFO=FIFO build/bench/app/ScreenTransitionBench --case page 880 600
// and only the transition up to the end of its first frame is sampled
// (ZERED_BENCH_PERF_FRAMES=n: its first n frames; =a-b: frames a to b). ZERED_BENCH_FRAME_LOG=1
// with --case prints each frame's GUI-thread CPU time and how far the transition had come, to
// find the frame worth profiling.
//
// On the X server that DISPLAY names (offscreen without one), against the recording backend of the
// tests; each case runs in several fresh processes and the median is reported with every run.
#include "../../tests/unit/app/SignedInWorld.h"
#include "../EventLoopWait.h"
#include "../PerfControl.h"
#include "../WorkCounter.h"

#include "app/AuthenticatedRootView.h"
#include "app/ContentView.h"
#include "backend/VaultService.h"
#include "dashboard/DashboardView.h"
#include "design/AnimationActivity.h"
#include "design/AnimationClock.h"
#include "design/Fonts.h"
#include "design/GlassCaching.h"
#include "design/Transition.h"
#include "mainwindow/AuthViewModel.h"
#include "mainwindow/ChatView.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/supabase/SupabaseClient.h"
#include "promptbar/WindowManager.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace zered;
using namespace zered::testsupport;

namespace {

const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid ada = vaultUser;
const QString pdfPath = QStringLiteral("/storage/v1/object/public/vault-files/ada/report.pdf");

QSize windowSize{880, 600};

struct Run
{
    double held = 0; // ms
    double jump = 1; // 0 … 1
    int frames = 0;
    double gap = 0;      // ms
    double cpu = 0;      // ms
    double firstCpu = 0; // ms: the process's CPU time up to the end of the first frame
    double firstGui = 0; // ms: the GUI thread's CPU time up to the end of the first frame
    double worstGui = 0; // ms: the GUI thread's most CPU time for one frame
    double restCpu = -1; // ms: the process's CPU time at rest after the transition
    int restWork = -1;   // paints, frames and layout passes at rest
};

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// ZERED_BENCH_PERF_FRAMES: the frames to profile, "n" (the first n) or "a-b" (frames a to b, each
// with the work that led to it).
std::pair<int, int> profiledFrames()
{
    static const std::pair<int, int> frames = [] {
        const QList<QByteArray> bounds = qgetenv("ZERED_BENCH_PERF_FRAMES").split('-');
        const int last = std::max(1, bounds.last().toInt());
        return std::pair{bounds.size() > 1 ? std::clamp(bounds.first().toInt(), 1, last) : 1, last};
    }();
    return frames;
}

// Watches the frames of one window from a starting moment: when each is painted and how far the
// transition had come then (`progress` answers 1 once it is over).
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget* window, std::function<double()> progress)
        : widget_(window)
        , window_(window->windowHandle())
        , progress_(std::move(progress))
    {
        // Qt asks for a frame on the window or on its widget, depending on the platform.
        window_->installEventFilter(this);
        widget_->installEventFilter(this);
    }

    void start()
    {
        clock_.start();
        cpuStart_ = cpuMs();
        guiStart_ = guiPrevious_ = threadCpuMs();
        worstGui_ = 0;
        if (profiledFrames().first == 1)
            tellProfiler("enable\n");
        times_.clear();
        seen_.clear();
        running_ = true;
    }
    bool over() const { return !seen_.empty() && seen_.back() >= 1.0; }

    Run result() const
    {
        Run run;
        if (times_.empty())
            return run;
        run.held = times_.front();
        run.jump = seen_.front();
        run.cpu = cpuEnd_ - cpuStart_;
        run.firstCpu = cpuFirst_ - cpuStart_;
        run.firstGui = guiFirst_ - guiStart_;
        run.worstGui = worstGui_;
        double previous = 0;
        for (size_t i = 0; i < times_.size(); ++i) {
            run.gap = std::max(run.gap, times_[i] - previous);
            previous = times_[i];
            if (i > 0)
                run.jump = std::max(run.jump, seen_[i] - seen_[i - 1]);
            if (seen_[i] < 1.0)
                ++run.frames;
        }
        return run;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (running_ && !inside_ && (watched == window_ || watched == widget_) &&
            event->type() == QEvent::UpdateRequest) {
            // What this frame shows, then the frame painted: its end is when it is on screen.
            const double progress = std::clamp(progress_(), 0.0, 1.0);
            inside_ = true;
            static_cast<QObject*>(watched)->event(event);
            inside_ = false;
            const double gui = threadCpuMs();
            if (qEnvironmentVariableIntValue("ZERED_BENCH_FRAME_LOG") == 1)
                std::fprintf(stderr, "frame %d at %.1f ms: gui %.1f ms, progress %.3f\n",
                             int(times_.size()) + 1, clock_.nsecsElapsed() / 1e6,
                             gui - guiPrevious_, progress);
            worstGui_ = std::max(worstGui_, gui - guiPrevious_);
            guiPrevious_ = gui;
            if (times_.empty()) {
                cpuFirst_ = cpuMs();
                guiFirst_ = gui;
            }
            const int frame = int(times_.size()) + 1; // counted from 1
            if (frame + 1 == profiledFrames().first)
                tellProfiler("enable\n");
            if (frame == profiledFrames().second)
                tellProfiler("disable\n");
            times_.push_back(clock_.nsecsElapsed() / 1e6);
            seen_.push_back(progress);
            if (progress >= 1.0) {
                running_ = false;
                cpuEnd_ = cpuMs();
            }
            return true;
        }
        return false;
    }

private:
    QWidget* widget_;
    QWindow* window_;
    std::function<double()> progress_;
    QElapsedTimer clock_;
    double cpuStart_ = 0;
    double cpuEnd_ = 0;
    double cpuFirst_ = 0;
    double guiStart_ = 0;
    double guiPrevious_ = 0;
    double guiFirst_ = 0;
    double worstGui_ = 0;
    std::vector<double> times_;
    std::vector<double> seen_;
    bool running_ = false;
    bool inside_ = false;
};

double opacityOf(QWidget* widget)
{
    if (!widget)
        return 0;
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        return effect->opacity();
    if (auto* effect = qobject_cast<TransitionEffect*>(widget->graphicsEffect()))
        return effect->opacity();
    return 1;
}

QByteArray reportPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(11);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < 50; ++line)
            painter.drawText(
                QPointF(600, 600 + line * lineHeight * 1.4),
                QStringLiteral("Page %1, line %2: quarterly figures, the roadmap and what "
                               "the team learnt from the launch.")
                    .arg(page + 1)
                    .arg(line + 1));
    }
    return bytes;
}

int restSeconds()
{
    static const int seconds = qEnvironmentVariableIntValue("ZERED_BENCH_REST");
    return seconds;
}

// The screen the transition brought, left alone (see ZERED_BENCH_REST).
void measureRest(Run& run)
{
    if (restSeconds() <= 0)
        return;
    // Work left for when all is at rest (rows past sight, fonts readied) is done by then.
    QTest::qWait(1000);
    WorkCounter counter;
    qApp->installEventFilter(&counter);
    const double cpu = cpuMs();
    QEventLoop still;
    QTimer::singleShot(restSeconds() * 1000, &still, &QEventLoop::quit);
    still.exec();
    run.restCpu = cpuMs() - cpu;
    run.restWork = counter.total;
    qApp->removeEventFilter(&counter);
    for (auto it = counter.work.cbegin(); it != counter.work.cend(); ++it)
        std::fprintf(stderr, "at rest: %6d x %s\n", it.value(), qPrintable(it.key()));
}

// The route fade: the incoming screen's opacity.
Run routeChange(bool storedSession, ContentView::Route from, ContentView::Route to)
{
    SignedInWorld world;
    if (!world.start(storedSession))
        return {};
    auto* model = new AuthViewModel(&world.client->auth(), world.history.get(), nullptr);
    ContentView* view = nullptr;
    FrameWatch* watch = nullptr;
    // Connected before the window's own reaction: the change begins here.
    const auto begin = [&] {
        if (watch)
            watch->start();
    };
    QObject::connect(model, &AuthViewModel::isAuthenticatedChanged, begin);
    QObject::connect(model, &AuthViewModel::isCheckingSessionChanged, begin);
    view = new ContentView(model, *world.settings, world.services());
    view->resize(windowSize);
    view->winId(); // the window exists before it is shown, so its first frames are seen
    // The new screen is readied hidden before its fade begins.
    watch = new FrameWatch(view, [view, to] {
        return view->route() == to && view->screen()->isVisible() ? opacityOf(view->screen()) : 0.0;
    });
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        return {};
    Run run;
    if (from == ContentView::Route::SignIn) {
        if (!waitInEventLoop([&] { return view->route() == ContentView::Route::SignIn; }))
            return {};
        QTest::qWait(400);
        awaitTask(model->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
    }
    if (!waitInEventLoop([&] { return watch->over(); }))
        std::fprintf(stderr, "the transition did not end\n");
    run = watch->result();
    measureRest(run);
    QTest::qWait(300);
    delete watch;
    delete view;
    return run;
}

// The main window signed in, on the dashboard, once its first load has settled.
struct SignedInWindow
{
    SignedInWorld world;
    std::unique_ptr<ContentView> view;
    ChatView* chat = nullptr;

    bool open()
    {
        // A user with notes and a page of templates, so the templates tab has cards to lay out.
        const int notes = qEnvironmentVariableIsSet("ZERED_BENCH_DOCUMENTS")
                              ? std::max(0, qEnvironmentVariableIntValue("ZERED_BENCH_DOCUMENTS"))
                              : 40;
        QList<VaultDocument> documents;
        for (int i = 0; i < notes; ++i)
            documents.append(vaultDocument(QStringLiteral("Meeting notes %1").arg(i),
                                           VaultCategory::Note,
                                           QStringLiteral("What we agreed on, item %1.").arg(i)));
        for (int i = 0; i < 24; ++i)
            documents.append(vaultDocument(
                QStringLiteral("Weekly summary %1").arg(i), VaultCategory::Template,
                QStringLiteral("Summarise the week for the team: what shipped, what slipped, and "
                               "what comes next. Keep it under %1 lines.")
                    .arg(i + 5)));
        world.documentsReply = RecordingBackend::Reply{
            200, QJsonDocument(documentRows(documents)).toJson(), "application/json", false};
        if (!world.start(true))
            return false;
        auto* model = new AuthViewModel(&world.client->auth(), world.history.get(), nullptr);
        view = std::make_unique<ContentView>(model, *world.settings, world.services());
        view->resize(windowSize);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()) || !waitInEventLoop([&] {
                return view->route() == ContentView::Route::AuthenticatedRoot;
            }))
            return false;
        chat = &qobject_cast<AuthenticatedRootView*>(view->screen())->chatView();
        QTest::qWait(600);
        return true;
    }
};

// Where the main window can go: a tab, or a page of the sidebar over the tabs.
struct Place
{
    ChatTab tab = ChatTab::dashboard;
    SidebarPage page = SidebarPage::none;
};

void goTo(ChatView& chat, const Place& place)
{
    if (place.page != SidebarPage::none)
        chat.navigate(place.page);
    else if (chat.sidebarPage() != SidebarPage::none)
        chat.closePage();
    if (place.page == SidebarPage::none)
        chat.selectTab(place.tab);
}

bool isAt(const ChatView& chat, const Place& place)
{
    return chat.sidebarPage() == place.page &&
           (place.page != SidebarPage::none || chat.selectedTab() == place.tab);
}

// The page fade of the main window, from one place to another (the first one reached and come
// to rest before the clock starts).
Run pageChange(Place from, Place to)
{
    SignedInWindow window;
    if (!window.open())
        return {};
    ChatView& chat = *window.chat;
    if (!isAt(chat, from)) {
        goTo(chat, from);
        if (!waitInEventLoop([&] { return !AnimationActivity::shared().isAnyRunning(); }))
            return {};
        QTest::qWait(600);
    }
    FrameWatch watch(window.view.get(), [&chat, to] {
        // Over once the page is in and the tab's highlight has come to rest.
        if (!isAt(chat, to) || AnimationActivity::shared().isAnyRunning())
            return std::min(opacityOf(chat.destinationView()), 0.99);
        return 1.0;
    });
    watch.start();
    goTo(chat, to);
    if (!waitInEventLoop([&] { return watch.over(); }))
        std::fprintf(stderr, "the page change did not end\n");
    Run run = watch.result();
    measureRest(run);
    return run;
}

// The prompts chart sheet opening over the dashboard.
Run chartSheet()
{
    SignedInWindow window;
    if (!window.open())
        return {};
    auto* dashboard = qobject_cast<DashboardView*>(window.chat->destinationView());
    if (!dashboard)
        return {};
    // The sheet comes up whole: its first frame is the whole change.
    bool asked = false;
    FrameWatch watch(window.view.get(), [&] {
        return asked && dashboard->sheet() && dashboard->sheet()->isVisible() ? 1.0 : 0.0;
    });
    watch.start();
    asked = true;
    dashboard->presentSheet(DashboardView::DashboardSheet::prompts);
    if (!waitInEventLoop([&] { return watch.over(); }))
        std::fprintf(stderr, "the sheet did not come to rest\n");
    Run run = watch.result();
    measureRest(run);
    return run;
}

// The document panel rising: its fade (the move goes with it).
Run pdfPanel(int pages)
{
    VaultTabFixture fixture;
    if (!fixture.start())
        return {};
    VaultDocument pdf = vaultDocument(QStringLiteral("Quarterly report"), VaultCategory::Document);
    QUrl url = fixture.backend->url();
    url.setPath(pdfPath);
    pdf.fileUrl = url.toString();
    pdf.mimeType = QStringLiteral("application/pdf");
    fixture.backend->script("GET", documentsPath, 200, documentRows({pdf}));
    fixture.backend->script("GET", foldersPath, 200, QJsonArray{});
    fixture.backend->script(
        "GET", pdfPath, RecordingBackend::Reply{200, reportPdf(pages), "application/pdf", false});
    fixture.chat->setUserId(ada);
    VaultView view(ada, *fixture.chat,
                   VaultViewServices{fixture.vault, fixture.strings, fixture.previewLoader});
    view.resize(windowSize);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return {};
    if (!waitInEventLoop([&] { return view.viewModel().items().size() == 1; }))
        return {};
    QTest::qWait(300);
    FrameWatch watch(&view, [&view] { return opacityOf(view.detailPanel()); });
    watch.start();
    view.setSelectedDocument(pdf);
    if (!waitInEventLoop([&] { return watch.over(); }))
        std::fprintf(stderr, "the panel did not come to rest\n");
    Run run = watch.result();
    measureRest(run);
    QTest::qWait(500);
    return run;
}

// Each case runs in a process of its own, as a person meets it: the first screen change of a
// launch also pays for what is loaded and laid out the first time.
int runCase(const QString& name)
{
    using Route = ContentView::Route;
    Run run;
    if (name == QLatin1String("signin"))
        run = routeChange(false, Route::SignIn, Route::AuthenticatedRoot);
    else if (name == QLatin1String("splash-signin"))
        run = routeChange(false, Route::Splash, Route::SignIn);
    else if (name == QLatin1String("splash-main"))
        run = routeChange(true, Route::Splash, Route::AuthenticatedRoot);
    else if (name == QLatin1String("page"))
        run = pageChange({}, {ChatTab::vault});
    else if (name == QLatin1String("tab"))
        run = pageChange({}, {ChatTab::templates});
    else if (name == QLatin1String("dashboard"))
        run = pageChange({ChatTab::templates}, {});
    else if (name == QLatin1String("vault-templates"))
        run = pageChange({ChatTab::vault}, {ChatTab::templates});
    else if (name == QLatin1String("account"))
        run = pageChange({}, {ChatTab::dashboard, SidebarPage::account});
    else if (name == QLatin1String("settings"))
        run = pageChange({}, {ChatTab::dashboard, SidebarPage::settings});
    else if (name == QLatin1String("chart"))
        run = chartSheet();
    else if (name == QLatin1String("pdf"))
        run = pdfPanel(12);
    else
        return 2;
    std::printf("result %f %f %d %f %f %f %f %f %f %d\n", run.held, run.jump, run.frames, run.gap,
                run.cpu, run.firstCpu, run.firstGui, run.worstGui, run.restCpu, run.restWork);
    return 0;
}

Run runChild(const QString& self, const QString& name)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--case"), name, QString::number(windowSize.width()),
                       QString::number(windowSize.height())});
    child.waitForFinished(120000);
    Run run;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("result "))
            continue;
        const QList<QByteArray> parts = line.split(' ');
        run = Run{parts.value(1).toDouble(), parts.value(2).toDouble(), parts.value(3).toInt(),
                  parts.value(4).toDouble(), parts.value(5).toDouble(), parts.value(6).toDouble(),
                  parts.value(7).toDouble(), parts.value(8).toDouble(), parts.value(9).toDouble(),
                  parts.value(10).toInt()};
    }
    return run;
}

void report(const QString& self, const char* label, const QString& name, int runs)
{
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(runChild(self, name));
    const auto median = [&all](auto field) {
        std::vector<double> values;
        for (const Run& r : all)
            values.push_back(double(field(r)));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const Run m{median([](const Run& r) { return r.held; }),
                median([](const Run& r) { return r.jump; }),
                int(median([](const Run& r) { return r.frames; })),
                median([](const Run& r) { return r.gap; }),
                median([](const Run& r) { return r.cpu; }),
                median([](const Run& r) { return r.firstCpu; }),
                median([](const Run& r) { return r.firstGui; }),
                median([](const Run& r) { return r.worstGui; }),
                median([](const Run& r) { return r.restCpu; }),
                int(median([](const Run& r) { return r.restWork; }))};
    std::printf("%-26s held %5.0f ms  jump %4.0f %%  frames %3d  gap %5.0f ms  cpu %5.0f ms  "
                "first-frame cpu %5.1f ms  gui first %5.1f worst %5.1f ms   "
                "(held/jump/gap/cpu/first/gui first/worst:",
                label, m.held, m.jump * 100, m.frames, m.gap, m.cpu, m.firstCpu, m.firstGui,
                m.worstGui);
    for (const Run& r : all)
        std::printf(" %.0f/%.0f%%/%.0f/%.0f/%.1f/%.1f/%.1f", r.held, r.jump * 100, r.gap, r.cpu,
                    r.firstCpu, r.firstGui, r.worstGui);
    std::printf(")\n");
    if (m.restCpu >= 0) {
        std::printf("%-26s at rest %d s: cpu %5.1f ms, %d paints/frames/layouts   (runs:", "",
                    restSeconds(), m.restCpu, m.restWork);
        for (const Run& r : all)
            std::printf(" %.1f/%d", r.restCpu, r.restWork);
        std::printf(")\n");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // On the X server when one is named (scripts/with-desktop), offscreen otherwise.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    QString single;
    if (args.size() >= 3 && args.at(1) == QLatin1String("--case")) {
        single = args.at(2);
        args.remove(1, 2);
    }
    if (args.size() >= 3)
        windowSize = QSize(args.at(1).toInt(), args.at(2).toInt());
    const int runs = args.size() >= 4 ? std::max(1, args.at(3).toInt()) : 5;
    if (!single.isEmpty()) {
        // ZERED_GLASS_UNCACHED=1: shadows tinted and frosted backdrops taken at every paint, as
        // before they were kept (the figures to compare with).
        if (qEnvironmentVariableIntValue("ZERED_GLASS_UNCACHED") == 1)
            Glass::setCachingEnabled(false);
        Fonts::registerBundledFonts();
        AnimationClock::install();
        setLogSink([](const QString&) {});
        WindowManager::shared().setupPanel(new QWidget);
        return runCase(single);
    }
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("window %dx%d, %d launches each\n", windowSize.width(), windowSize.height(), runs);
    // ZERED_BENCH_CASES=tab,page: only those cases.
    const QStringList only =
        qEnvironmentVariable("ZERED_BENCH_CASES").split(u',', Qt::SkipEmptyParts);
    const auto report = [&](const char* label, const QString& name, int n) {
        if (only.isEmpty() || only.contains(name))
            ::report(self, label, name, n);
    };
    report("splash -> sign-in", QStringLiteral("splash-signin"), runs);
    report("sign-in -> main window", QStringLiteral("signin"), runs);
    report("splash -> main window", QStringLiteral("splash-main"), runs);
    report("dashboard -> Vault tab", QStringLiteral("page"), runs);
    report("dashboard -> templates tab", QStringLiteral("tab"), runs);
    report("Vault -> templates tab", QStringLiteral("vault-templates"), runs);
    report("templates -> dashboard tab", QStringLiteral("dashboard"), runs);
    report("dashboard -> account page", QStringLiteral("account"), runs);
    report("dashboard -> settings page", QStringLiteral("settings"), runs);
    report("prompts chart sheet", QStringLiteral("chart"), runs);
    report("PDF panel (12 pages)", QStringLiteral("pdf"), runs);
    return 0;
}
