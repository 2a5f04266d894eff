// The Vault tab with 10,000 documents:
// - load: a fresh tab reads the documents and paints them (transfer and decoding included), with
//   the longest time the event loop stood still meanwhile;
// - tab switch: a visit over the loaded documents, timed to its first paint, then to a typed
//   query's right results, with the tab made anew and with the kept tab hidden and shown again
//   (what the main window does), each a page of a window already on screen; goal: first paint
//   within one frame (16 ms);
// - keystrokes: a 12-character query typed one character at a time and erased again, without
//   and with a folder chosen, each timed from the key to the window painted with the new count
//   and the visible cards; goal: every keystroke within one frame. With ZERED_BENCH_MOTION set,
//   the search's fade runs as in the app: each keystroke also takes the picture it fades from.
//
//   build/bench/vault/VaultTabBench [documents]
//
// To profile the tab switches' first paints alone: make a FIFO and run the bench under
//   perf record --call-graph dwarf -D -1 --control=fifo:FIFO -- env ZERED_BENCH_PERF_FIFO=FIFO ...
#include "../../tests/unit/vault/VaultTabFixture.h"
#include "../EventLoopWait.h"
#include "../HostWindow.h"
#include "../PerfControl.h"

#include "design/Fonts.h"
#include "design/Transition.h"
#include "platform/Log.h"
#include "vault/NewFolderView.h"
#include "vault/VaultGridView.h"
#include "vault/VaultSearch.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace zered;
using namespace zered::testsupport;

namespace {

const QStringList vocabulary{
    "the",           "of",           "and",         "to",        "in",         "for",
    "with",          "on",           "prompt",      "context",   "document",   "notes",
    "meeting",       "client",       "design",      "review",    "budget",     "quarter",
    "roadmap",       "research",     "summary",     "product",   "launch",     "customer",
    "feedback",      "strategy",     "marketing",   "sales",     "revenue",    "hiring",
    "interview",     "engineering",  "backend",     "frontend",  "release",    "incident",
    "security",      "privacy",      "policy",      "contract",  "invoice",    "travel",
    "recipe",        "workout",      "journal",     "ideas",     "draft",      "outline",
    "chapter",       "lecture",      "physics",     "history",   "language",   "grammar",
    "vocabulary",    "analysis",     "dataset",     "model",     "training",   "evaluation",
    "benchmark",     "latency",      "throughput",  "memory",    "storage",    "network",
    "protocol",      "interface",    "component",   "service",   "deployment", "monitoring",
    "dashboard",     "metrics",      "objective",   "milestone", "deadline",   "stakeholder",
    "proposal",      "presentation", "spreadsheet", "calendar",  "schedule",   "priority",
    "architectural", "architect",    "archive",     "arch",      "chitecture", "texture",
    "lecture",       "capture"};
const QStringList tagPool{"work", "personal", "urgent",  "q3",     "ideas",  "reading",
                          "code", "design",   "finance", "travel", "health", "team"};

QString words(QRandomGenerator& random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += (random.bounded(12) == 0) ? QStringLiteral(".\n") : QStringLiteral(" ");
        text += vocabulary[random.bounded(vocabulary.size())];
    }
    return text;
}

QList<VaultDocument> library(int count, const QList<QUuid>& folders)
{
    QRandomGenerator random(2026);
    QList<VaultDocument> documents;
    documents.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int kind = random.bounded(100);
        std::optional<QString> content;
        if (kind < 8)
            content = std::nullopt;
        else if (kind < 12)
            content = QString();
        else if (kind < 14)
            content = words(random, 2900); // about 20 KB
        else
            content = words(random, 150 + random.bounded(300)); // about 1 to 3.5 KB
        QStringList tags;
        for (int t = random.bounded(7); t > 0; --t)
            tags.append(tagPool[random.bounded(tagPool.size())]);
        VaultCategory category = VaultCategory::allCases()[random.bounded(11)];
        if (random.bounded(100) < 3)
            category = VaultCategory::Template;
        std::optional<QUuid> folder;
        if (random.bounded(100) < 60)
            folder = folders[random.bounded(folders.size())];
        VaultDocument d =
            vaultDocument(words(random, 2 + random.bounded(5)), category, content, tags, folder);
        d.mimeType = random.bounded(2) ? std::optional<QString>("application/pdf") : std::nullopt;
        d.createdAt = d.createdAt.addSecs(-qint64(i) * 3600);
        documents.append(d);
    }
    return documents;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Types the query and erases it; each entry is one keystroke's milliseconds.
// The same keystrokes in processor time of this thread: what a busy machine does not inflate.
std::vector<double> cpuTimes;

std::vector<double> typeAndErase(VaultView& view, const QString& query)
{
    std::vector<double> times;
    QElapsedTimer timer;
    auto stroke = [&](auto press) {
        timespec cpu0{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        timer.start();
        press();
        const double input = timer.nsecsElapsed() / 1e6;
        // The frame: everything that changed is painted now.
        view.window()->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
        timespec cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        cpuTimes.push_back((cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6);
        if (qEnvironmentVariableIsSet("ZERED_BENCH_SPLIT"))
            std::printf("  input %.2f ms, paint %.2f ms\n", input, times.back() - input);
    };
    for (const QChar c : query)
        stroke([&] { QTest::keyClick(view.searchField(), c.toLatin1()); });
    for (qsizetype i = 0; i < query.size(); ++i)
        stroke([&] { QTest::keyClick(view.searchField(), Qt::Key_Backspace); });
    return times;
}

double cpuNow()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6;
}

// The longest time between two turns of the event loop while it runs.
class StallWatch
{
public:
    StallWatch()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.nsecsElapsed() / 1e6);
            clock_.start();
        });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    double stop()
    {
        timer_.stop();
        return std::max(longest_, clock_.nsecsElapsed() / 1e6);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ = 0;
};

void report(const char* name, const std::vector<double>& times)
{
    std::printf("%-32s keystrokes %zu  median %6.2f ms  worst %6.2f ms  (", name, times.size(),
                median(times), *std::max_element(times.begin(), times.end()));
    for (size_t i = 0; i < times.size(); ++i)
        std::printf(i ? " %.1f" : "%.1f", times[i]);
    std::printf(")\n");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    Fonts::registerBundledFonts();
    Motion::setEnabled(false);
    setLogSink([](const QString&) {});

    VaultTabFixture fixture;
    if (!fixture.start()) {
        std::fprintf(stderr, "the recording backend could not listen\n");
        return 1;
    }
    QList<QUuid> folders;
    QJsonArray folderRows;
    for (int i = 0; i < 10; ++i) {
        folders.append(QUuid::createUuid());
        folderRows.append(folderRow(folders.last(), QStringLiteral("Folder %1").arg(i + 1)));
    }
    const QList<VaultDocument> documents = library(count, folders);
    // Read in pages, as from the backend: a list over a page is asked for again and again.
    fixture.backend->setPagesLists(true);
    fixture.backend->script("GET", documentsPath, 200, documentRows(documents));
    fixture.backend->script("GET", foldersPath, 200, folderRows);

    const VaultViewServices services{fixture.vault, fixture.strings, fixture.previewLoader};
    StallWatch stalls;
    // The count a query must reach: all documents but templates that contain it.
    const QString probe = QStringLiteral("arch");
    const int probeCount =
        int(std::count_if(documents.cbegin(), documents.cend(), [&](const VaultDocument& d) {
            return !d.isTemplate() && VaultSearch::matches(d, probe);
        }));

    // The tabs are pages of a window already on screen, as in the main window.
    QWidget host;
    if (!showHostWindow(host, QSize(1200, 900)))
        return 1;

    // A visit of the tab, to its first paint; then a query typed at once, to its right results
    // on screen. The tab is made anew (`kept` null), or the kept one is hidden and shown again as
    // the main window now does between visits.
    struct Visit
    {
        double firstPaint = 0;
        double firstPaintCpu = 0;
        double searchReady = 0;
        double longestStall = 0;
        double hide = 0;
    };
    const auto visit = [&](VaultView* kept, bool waitForLoad) {
        Visit v;
        std::unique_ptr<VaultView> made;
        if (kept) {
            // The end of the visit before, in the frame that hides the tab.
            QElapsedTimer hiding;
            hiding.start();
            kept->hide();
            v.hide = hiding.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents();
        }
        stalls.start();
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = cpuNow();
        // ZERED_BENCH_PERF_FIFO: the later visits' first paints are profiled.
        if (!waitForLoad)
            tellProfiler("enable\n");
        VaultView* view = kept;
        if (!view) {
            made = std::make_unique<VaultView>(vaultUser, *fixture.chat, services, &host);
            view = made.get();
            view->setGeometry(host.rect());
        }
        view->show();
        view->window()->repaint();
        v.firstPaint = clock.nsecsElapsed() / 1e6;
        v.firstPaintCpu = cpuNow() - cpu0;
        if (!waitForLoad)
            tellProfiler("disable\n");
        if (waitForLoad &&
            !waitInEventLoop([&] { return view->folders().size() == folders.size(); }, 120000))
            return v;
        if (waitForLoad) {
            view->window()->repaint();
            v.firstPaint = clock.nsecsElapsed() / 1e6;
            v.firstPaintCpu = cpuNow() - cpu0;
        }
        // Typed as a person types: each key in a turn of the event loop of its own.
        for (const QChar c : probe) {
            QTest::keyClick(view->searchField(), c.toLatin1());
            QCoreApplication::processEvents();
        }
        if (!waitInEventLoop([&] { return view->filteredCount() == probeCount; }, 120000))
            std::fprintf(stderr, "the query did not reach its results\n");
        view->window()->repaint();
        v.searchReady = clock.nsecsElapsed() / 1e6;
        v.longestStall = stalls.stop();
        return v;
    };

    const Visit load = visit(nullptr, true);
    std::printf("load → first paint: %.0f ms, %.0f ms of it on this thread (transfer and decoding "
                "included); a typed query's results in %.0f ms; longest event-loop stall %.0f ms\n",
                load.firstPaint, load.firstPaintCpu, load.searchReady, load.longestStall);
    VaultView kept(vaultUser, *fixture.chat, services, &host);
    kept.setGeometry(host.rect());
    visit(&kept, true);
    for (VaultView* mode : {static_cast<VaultView*>(nullptr), &kept}) {
        std::vector<double> paints, paintCpus, ready, stalled, hides;
        for (int i = 0; i < 10; ++i) {
            if (mode) // a search and a folder for the visit's end to clear
                QTest::keyClicks(mode->searchField(), QStringLiteral("ar"));
            const Visit v = visit(mode, false);
            hides.push_back(v.hide);
            paints.push_back(v.firstPaint);
            paintCpus.push_back(v.firstPaintCpu);
            ready.push_back(v.searchReady);
            stalled.push_back(v.longestStall);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("tab switch → first paint, %s: median %.2f ms, worst %.2f ms (processor "
                    "%.2f ms median); a typed query's results: median %.0f ms; longest stall "
                    "%.0f ms (goal: 16 ms)\n",
                    mode ? "tab kept" : "tab made anew", median(paints),
                    *std::max_element(paints.begin(), paints.end()), median(paintCpus),
                    median(ready), *std::max_element(stalled.begin(), stalled.end()));
        std::printf("  each visit's first paint / longest stall, ms:");
        for (size_t i = 0; i < paints.size(); ++i)
            std::printf(" %.0f/%.0f", paints[i], stalled[i]);
        std::printf("\n");
        if (mode)
            std::printf("  hiding the kept tab (its visit's end): median %.2f ms, worst %.2f ms\n",
                        median(hides), *std::max_element(hides.begin(), hides.end()));
    }
    kept.hide();

    VaultView view(vaultUser, *fixture.chat, services);
    view.resize(1200, 900);
    view.show();
    if (!waitInEventLoop([&] { return view.folders().size() == folders.size(); }, 120000)) {
        std::fprintf(stderr, "the documents did not load\n");
        return 1;
    }
    view.window()->repaint();

    if (qEnvironmentVariableIsSet("ZERED_BENCH_REPAINTS")) {
        QTest::keyClicks(view.searchField(), QStringLiteral("arch"));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 200; ++i)
            view.window()->repaint();
        std::printf("repaint without change: %.2f ms\n", t.nsecsElapsed() / 1e6 / 200);
        return 0;
    }
    if (qEnvironmentVariableIsSet("ZERED_BENCH_MOTION"))
        Motion::setEnabled(true);
    const QString query = QStringLiteral("architecture");
    // One warm-up pass with another query (fonts, glyph caches, first measurements); the search
    // results kept for it do not serve the measured query.
    typeAndErase(view, QStringLiteral("deployment"));
    cpuTimes.clear();
    std::vector<double> all;
    const std::vector<double> plain = typeAndErase(view, query);
    report("all documents", plain);
    view.setSelectedFolderId(folders[3]);
    view.window()->repaint();
    const std::vector<double> inFolder = typeAndErase(view, query);
    report("one folder", inFolder);
    all.insert(all.end(), plain.begin(), plain.end());
    all.insert(all.end(), inFolder.begin(), inFolder.end());
    std::printf("every keystroke: median %.2f ms, worst %.2f ms (goal: 16 ms)\n", median(all),
                *std::max_element(all.begin(), all.end()));
    std::printf("processor time of the same keystrokes: median %.2f ms, worst %.2f ms\n",
                median(cpuTimes), *std::max_element(cpuTimes.begin(), cpuTimes.end()));
    return 0;
}
