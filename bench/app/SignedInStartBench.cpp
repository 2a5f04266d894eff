// A signed-in start of a large account, on the local backend: the reads a start makes (the prompt
// history for the dashboard; the Vault for the bar, twice, and for the chat's mentions) and the
// dashboard shown once the history is in. Reports the time until the dashboard shows the
// account's figures, until every Vault reader has its list, the longest stall of the GUI thread
// meanwhile, then the first visit of the Vault tab (its CPU time until it is at rest, and its
// longest stall).
// Beside them, the references: the same rows downloaded plainly by curl (each table in one
// request, both at once, the bodies counted and dropped), in wall time and curl's CPU time; and
// the size of those answers, beside the memory the start holds (RSS grown since before the
// start) at the dashboard, once settled and after the Vault tab's visit.
//
//   eval "$(scripts/localbackend env)"
//   build/bench/app/SignedInStartBench [documents prompts] [--large]     (default 1000 10000)
//
// Texts are 1.5 to 4.5 KB notes and 0.5 to 1 KB prompts; with --large, the sizes people keep:
// 20 KB notes (one in ten in French) and prompts of 2.4 KB with their intent.
// A new user is signed up and seeded through the gateway for each run (rows pass row security
// like the app's own); ZERED_BENCH_ACCOUNT=<e-mail> signs in to the account an earlier run seeded
// and named instead (seeding 10,000 large notes and 100,000 prompts takes minutes).
//
// To profile the start alone (not the seeding): make a FIFO and run the bench under
//   perf record --call-graph dwarf -D -1 --control=fifo:FIFO -- env ZERED_BENCH_PERF_FIFO=FIFO ...
#include "../../tests/support/FixedBarUser.h"
#include "../../tests/support/RecordingBackend.h"
#include "../../tests/support/SignedInClient.h"
#include "../CpuTime.h"
#include "../EventLoopWait.h"
#include "../HostWindow.h"
#include "../PerfControl.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "dashboard/DashboardView.h"
#include "design/Fonts.h"
#include "design/ModalLayer.h"
#include "design/ZeredStrings.h"
#include "mainwindow/ChatView.h"
#include "platform/LocaleDates.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseJson.h"
#include "promptbar/DesktopViewModel.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

#include <malloc.h>
#include <sys/resource.h>

using namespace zered;
using namespace zered::testsupport;

namespace {

const QString password = QStringLiteral("correct horse 42");

qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 threadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

QString words(int i, int count)
{
    static const QStringList pool{"meeting", "client",  "budget",   "roadmap", "review", "design",
                                  "invoice", "summary", "research", "launch",  "draft",  "notes"};
    QString text;
    for (int w = 0; w < count; ++w)
        text += pool[(i * 7 + w * 3) % pool.size()] + QLatin1Char(' ');
    return text;
}

// Prose of about `bytes` of UTF-8: sentences that begin with a capital, paragraphs, some figures;
// French (with its accents) when asked.
QString prose(int seed, int bytes, bool french)
{
    static const QStringList english{
        "the",     "team",     "agreed", "to",        "review", "budget",   "for",    "next",
        "quarter", "and",      "Client", "asked",     "about",  "delivery", "dates",  "roadmap",
        "with",    "research", "notes",  "summary",   "of",     "meeting",  "on",     "design",
        "launch",  "invoice",  "draft",  "Q3",        "API",    "we",       "should", "follow",
        "up",      "by",       "Friday", "marketing", "plan",   "numbers",  "were"};
    static const QStringList frenchWords{
        "l'équipe", "a",        "décidé",    "de",        "revoir",  "le",           "budget",
        "du",       "prochain", "trimestre", "et",        "client",  "demande",      "où",
        "en",       "sont",     "les",       "échéances", "réunion", "résumé",       "à",
        "préparer", "avant",    "vendredi",  "stratégie", "été",     "présentation", "données",
        "chiffres", "révisés",  "problème",  "déjà",      "réglé",   "très",         "bientôt",
        "Noël",     "cœur"};
    const QStringList& pool = french ? frenchWords : english;
    QString text;
    text.reserve(bytes);
    int w = 0;
    bool sentenceStart = true;
    while (text.size() < bytes) {
        QString word = pool[(seed * 31 + w * 7 + w / 5) % pool.size()];
        if (sentenceStart)
            word[0] = word[0].toUpper();
        text += word;
        ++w;
        sentenceStart = w % 14 == 0;
        if (w % 97 == 0)
            text += QStringLiteral(".\n\n");
        else if (sentenceStart)
            text +=
                (w % 3 == 0) ? QStringLiteral(", %1 items. ").arg(w % 250) : QStringLiteral(". ");
        else
            text += QLatin1Char(' ');
    }
    return text;
}

// Inserts rows a slice at a time: each request stays well under the gateway's 10 MB body limit.
void insertAll(SupabaseClient& client, const QString& table, const QJsonArray& rows)
{
    auto query = client.from(table).insert(rows);
    awaitTask(query.execute(), 120000);
}

bool seed(SupabaseClient& client, const QUuid& user, int documents, int prompts, bool large)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    try {
        const int documentSlice = large ? 200 : 1000;
        for (int start = 0; start < documents; start += documentSlice) {
            QJsonArray rows;
            for (int i = start; i < std::min(documents, start + documentSlice); ++i) {
                const QString content = large ? prose(i, 20 * 1024, i % 10 == 0)
                                              : words(i, 200 + i % 400); // about 1.5 to 4.5 KB
                rows.append(
                    QJsonObject{{"id", SupabaseJson::uuid(QUuid::createUuid())},
                                {"user_id", SupabaseJson::uuid(user)},
                                {"title", QStringLiteral("Document %1").arg(i)},
                                {"content_text", content},
                                {"category", "note"},
                                {"tags", QJsonArray{"work", "q3"}},
                                {"created_at", now.addSecs(-i).toString(Qt::ISODateWithMs)}});
            }
            insertAll(client, QStringLiteral("vault_documents"), rows);
        }
        const int promptSlice = large ? 2000 : 5000;
        for (int start = 0; start < prompts; start += promptSlice) {
            QJsonArray rows;
            for (int i = start; i < std::min(prompts, start + promptSlice); ++i) {
                PromptHistoryItem item;
                item.id = QUuid::createUuid();
                item.originalIntent = QStringLiteral("Write to the client about invoice %1").arg(i);
                if (large) {
                    item.originalIntent += QStringLiteral(": ") + prose(i + 7, 160, false);
                    item.generatedPrompt = prose(i, 2200, i % 10 == 0);
                } else {
                    item.generatedPrompt = words(i, 60 + i % 60); // about 0.5 to 1 KB
                }
                item.timestamp = now.addSecs(-qint64(i) * 600);
                rows.append(PromptHistoryStore::insertRow(item, user));
            }
            insertAll(client, QStringLiteral("prompt_history"), rows);
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "seeding failed: %s\n", qPrintable(e.description()));
        return false;
    }
    return true;
}

// The reference: the rows a start reads, downloaded plainly by curl, each table in one request,
// both at once. Bodies are counted, then dropped.
struct Downloads
{
    qint64 ms = 0;
    double cpuMs = 0;
    qint64 vaultBytes = 0;
    qint64 historyBytes = 0;
};

// CPU time of the children waited for so far, in ms.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Downloads download(const QUrl& base, const QString& anonKey, const QString& access)
{
    Downloads out;
    const auto start = [&](QProcess& curl, const QString& path, const QString& query) {
        QUrl url = base;
        url.setPath(path);
        url.setQuery(query);
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-w"), QStringLiteral("%{size_download}"), QStringLiteral("-H"),
                    QStringLiteral("apikey: ") + anonKey, QStringLiteral("-H"),
                    QStringLiteral("Authorization: Bearer ") + access, QStringLiteral("-H"),
                    QStringLiteral("Accept: application/json"), url.toString(QUrl::FullyEncoded)});
    };
    QProcess vault;
    QProcess history;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = childrenCpuMs();
    start(vault, QStringLiteral("/rest/v1/vault_documents"),
          QStringLiteral("select=") + VaultService::documentColumns +
              QStringLiteral("&order=created_at.desc.nullslast,id.asc"));
    start(history, QStringLiteral("/rest/v1/prompt_history"),
          QStringLiteral("select=") + PromptHistoryStore::columns +
              QStringLiteral("&order=timestamp.desc.nullslast,id.asc"));
    if (!vault.waitForFinished(600000) || !history.waitForFinished(600000))
        std::fprintf(stderr, "the plain downloads did not end\n");
    out.ms = clock.elapsed();
    out.cpuMs = childrenCpuMs() - cpuStart;
    out.vaultBytes = vault.readAllStandardOutput().toLongLong();
    out.historyBytes = history.readAllStandardOutput().toLongLong();
    return out;
}

// The heap's blocks in use, in KB: what is held, without what the allocator keeps free.
qint64 heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

double mb(qint64 kb)
{
    return double(kb) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool large = args.removeAll(QStringLiteral("--large")) > 0;
    Fonts::registerBundledFonts();
    const int documents = args.size() > 2 ? args.at(1).toInt() : 1000;
    const int prompts = args.size() > 2 ? args.at(2).toInt() : 10000;
    const QUrl url(qEnvironmentVariable("ZERED_SUPABASE_URL"));
    const QString anonKey = qEnvironmentVariable("ZERED_SUPABASE_ANON_KEY");
    if (!url.isValid() || anonKey.isEmpty()) {
        std::fprintf(stderr, "no backend: eval \"$(scripts/localbackend env)\" first\n");
        return 2;
    }

    // A new user, signed up and seeded; or the one an earlier run seeded.
    QUuid user;
    QString access, refresh;
    {
        SupabaseClient seeding(url, anonKey, std::make_unique<MemorySessionStore>());
        const QString account = qEnvironmentVariable("ZERED_BENCH_ACCOUNT");
        const QString email = !account.isEmpty()
                                  ? account
                                  : QStringLiteral("start-%1@example.com")
                                        .arg(QUuid::createUuid().toString(QUuid::Id128));
        try {
            if (account.isEmpty())
                awaitTask(seeding.auth().signUp(email, password));
            else
                awaitTask(seeding.auth().signIn(email, password));
        } catch (const Error& e) {
            std::fprintf(stderr, "sign-up or sign-in failed: %s\n", qPrintable(e.description()));
            return 1;
        }
        const auto& session = seeding.auth().currentSession();
        if (!session) {
            std::fprintf(stderr, "sign-up gave no session (confirm-signups on?)\n");
            return 1;
        }
        user = session->user.id;
        access = session->accessToken;
        refresh = session->refreshToken;
        if (account.isEmpty()) {
            std::fprintf(stderr, "seeding %d documents and %d prompts%s…\n", documents, prompts,
                         large ? " (large texts)" : "");
            if (!seed(seeding, user, documents, prompts, large))
                return 1;
            std::fprintf(stderr, "seeded: ZERED_BENCH_ACCOUNT=%s\n", qPrintable(email));
        }
    }
    // Twice: the first read warms the database's caches, for the start as much as for the
    // reference.
    download(url, anonKey, access);
    const Downloads plain = download(url, anonKey, access);

    // The peak RSS from here on is the start's.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 rssBefore = statusKb("VmRSS:");
    const qint64 heapBefore = heapInUseKb();

    QTemporaryDir dir;
    Settings settings(
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
    ZeredStrings strings(settings);

    QElapsedTimer clock;
    qint64 longestStall = 0;
    // The same stall counted in the GUI thread's own CPU time: on a loaded machine the wall
    // figure also holds the time the thread waited for a core.
    qint64 longestCpuStall = 0;
    qint64 lastCpu = threadCpuUs();
    QElapsedTimer tick;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, tick.restart());
        const qint64 cpu = threadCpuUs();
        longestCpuStall = std::max(longestCpuStall, cpu - lastCpu);
        lastCpu = cpu;
    });
    tellProfiler("enable\n");
    const double processCpuAtStart = processCpuMs();
    clock.start();
    tick.start();
    watch.start();

    // What the splash of a signed-in start sets going.
    LocaleDates::prepare(strings.dateLocale());
    Fonts::prepare(DashboardView::firstFrameFonts() + ChatView::firstFrameFonts());
    auto client = signedInClient(url, anonKey, user, access, refresh);
    VaultService vault(*client, QUrl(url.toString() + QStringLiteral("/webhook/tree-index")));
    PromptHistoryStore history(*client);
    ConversationStore conversations(dir.filePath(QStringLiteral("conversations")));
    SupabaseConversationService remote(*client);
    FixedBarUser barUser(user);
    ServiceBarVault barVault(vault);
    DesktopViewModelServices barServices;
    barServices.user = &barUser;
    barServices.vault = &barVault;
    DesktopViewModel bar(barServices);
    Q_EMIT barUser.userChanged();
    ChatViewModel chat(vault, history, conversations, remote, settings);
    chat.setUserId(user);

    // The splash waits for the history; then the dashboard shows.
    bool historyDone = false;
    [](PromptHistoryStore& h, QUuid id, bool& done) -> QCoro::Task<void> {
        co_await h.load(id);
        done = true;
    }(history, user, historyDone);
    const bool loaded = waitInEventLoop([&] { return historyDone; }, 300000);
    // The reads and decodes alone, before the dashboard is built.
    const qint64 loadingStall = longestStall;
    const qint64 loadingCpuStall = longestCpuStall;
    // Where the stall after the history goes: the dashboard's build (and show) and its first paint
    // (the window's own, then a grab of the whole), in the GUI thread's CPU time.
    const qint64 buildStart = threadCpuUs();
    // As the main window builds its dashboard: the Vault tab's fonts are readied once all is at
    // rest.
    VaultView::readyFirstFrame();
    DashboardView dashboard(chat, {}, history, strings, DashboardServices{&vault, nullptr});
    dashboard.resize(1100, 720);
    dashboard.show();
    const qint64 built = threadCpuUs();
    QApplication::processEvents();
    const qint64 settled = threadCpuUs();
    dashboard.grab();
    const qint64 grabbed = threadCpuUs();
    const qint64 toDashboard = clock.elapsed();
    const double processCpuToDashboard = processCpuMs() - processCpuAtStart;
    const qint64 rssAtDashboard = statusKb("VmRSS:");
    const qint64 heapAtDashboard = heapInUseKb();
    const bool vaultDone = waitInEventLoop(
        [&] {
            return !bar.isFetchingVaultItems() && chat.allVaultDocuments().size() == documents &&
                   bar.allVaultItems().size() == documents;
        },
        300000);
    const qint64 toVault = clock.elapsed();
    watch.stop();
    tellProfiler("disable\n");
    // Settled: what the dashboard's rows past sight and the readers' work left are done.
    runEventLoopFor(3000);
    const qint64 rssSettled = statusKb("VmRSS:");
    const qint64 heapSettled = heapInUseKb();

    // The first visit of the Vault tab: until its cards are painted and all is at rest. The tab
    // is a page of the main window, on screen before the visit.
    QWidget window;
    if (!showHostWindow(window, QSize(1100, 720)))
        return 1;
    runEventLoopFor(500);
    const qint64 startStall = longestStall;
    const qint64 startCpuStall = longestCpuStall;
    longestStall = longestCpuStall = 0;
    lastCpu = threadCpuUs();
    tick.start();
    watch.start();
    const double visitCpuStart = processCpuMs();
    const qint64 visitGuiStart = threadCpuUs();
    QElapsedTimer visitClock;
    visitClock.start();
    auto vaultTab = std::make_unique<VaultView>(
        user, chat, VaultViewServices{&vault, &strings, nullptr}, &window);
    vaultTab->setGeometry(window.rect());
    vaultTab->show();
    const bool visitLoaded =
        waitInEventLoop([&] { return vaultTab->viewModel().items().size() == documents; }, 300000);
    vaultTab->repaint();
    const qint64 visitShown = visitClock.elapsed();
    runEventLoopFor(3000);
    watch.stop();
    const double visitCpu = processCpuMs() - visitCpuStart;
    const double visitGui = double(threadCpuUs() - visitGuiStart) / 1000.0;
    const qint64 rssAfterVault = statusKb("VmRSS:");
    const qint64 heapAfterVault = heapInUseKb();

    const qint64 rawKb = (plain.vaultBytes + plain.historyBytes) / 1024;
    const auto held = [&](qint64 rssKb) {
        return rawKb > 0 ? double(rssKb - rssBefore) / double(rawKb) : 0.0;
    };
    std::printf("documents %d, prompts %d (%s texts)\n", documents, prompts,
                large ? "large" : "usual");
    std::printf("  raw answers         %7.1f MB  (Vault %.1f MB, history %.1f MB)\n", mb(rawKb),
                mb(plain.vaultBytes / 1024), mb(plain.historyBytes / 1024));
    std::printf("  plain downloads     %7lld ms  (the same rows by curl; its CPU %.0f ms)\n",
                static_cast<long long>(plain.ms), plain.cpuMs);
    std::printf("  dashboard shown     %7lld ms  (%.2fx the downloads; CPU %.0f ms, %.2fx theirs; "
                "history %s, %lld entries)\n",
                static_cast<long long>(toDashboard),
                plain.ms > 0 ? double(toDashboard) / plain.ms : 0.0, processCpuToDashboard,
                plain.cpuMs > 0 ? processCpuToDashboard / plain.cpuMs : 0.0,
                loaded ? "loaded" : "NOT LOADED", static_cast<long long>(history.history().size()));
    std::printf("  Vault readers done  %7lld ms  (%s; bar %lld, mentions %lld documents)\n",
                static_cast<long long>(toVault), vaultDone ? "all" : "NOT ALL",
                static_cast<long long>(bar.allVaultItems().size()),
                static_cast<long long>(chat.allVaultDocuments().size()));
    std::printf("  longest GUI stall   %7lld ms  (%.1f ms of its CPU time)\n",
                static_cast<long long>(startStall), double(startCpuStall) / 1000.0);
    std::printf("    before the dashboard %4lld ms  (%.1f ms of its CPU time)\n",
                static_cast<long long>(loadingStall), double(loadingCpuStall) / 1000.0);
    std::printf("    dashboard build %.1f ms, its first events %.1f ms, a grab %.1f ms (CPU)\n",
                double(built - buildStart) / 1000.0, double(settled - built) / 1000.0,
                double(grabbed - settled) / 1000.0);
    std::printf(
        "  first Vault visit   %7lld ms to its cards (%s), CPU %.0f ms (GUI thread %.0f ms) "
        "until at rest, longest stall %lld ms (%.1f ms CPU)\n",
        static_cast<long long>(visitShown), visitLoaded ? "all" : "NOT ALL", visitCpu, visitGui,
        static_cast<long long>(longestStall), double(longestCpuStall) / 1000.0);
    std::printf("  RSS before %.0f MB; held since: at the dashboard %.0f MB (%.2fx the answers), "
                "settled %.0f MB (%.2fx), after the Vault tab %.0f MB (%.2fx); peak %.0f MB\n",
                mb(rssBefore), mb(rssAtDashboard - rssBefore), held(rssAtDashboard),
                mb(rssSettled - rssBefore), held(rssSettled), mb(rssAfterVault - rssBefore),
                held(rssAfterVault), mb(statusKb("VmHWM:")));
    std::printf("    of it in use on the heap: %.0f MB, %.0f MB, %.0f MB\n",
                mb(heapAtDashboard - heapBefore), mb(heapSettled - heapBefore),
                mb(heapAfterVault - heapBefore));
    return 0;
}
