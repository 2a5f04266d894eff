// A signed-in start of a large account, on the local backend: the reads a start makes (the prompt
// history for the dashboard; the Vault for the bar, twice, and for the chat's mentions) and the
// dashboard shown once the history is in. Reports the time until the dashboard shows the
// account's figures, until every Vault reader has its list, the longest stall of the GUI thread
// meanwhile, and the peak RSS of the start (reset after seeding).
//
//   eval "$(scripts/localbackend env)"
//   build/bench/app/SignedInStartBench [documents prompts]     (default 1000 10000)
//
// A new user is signed up and seeded through the gateway for each run (rows pass row security
// like the app's own).
//
// To profile the start alone (not the seeding): make a FIFO and run the bench under
//   perf record --call-graph dwarf -D -1 --control=fifo:FIFO -- env ZERED_BENCH_PERF_FIFO=FIFO ...
#include "../../tests/support/FixedBarUser.h"
#include "../../tests/support/RecordingBackend.h"
#include "../../tests/support/SignedInClient.h"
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

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace zered;
using namespace zered::testsupport;

namespace {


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
    static const QStringList pool{"meeting", "client", "budget", "roadmap", "review", "design",
                                  "invoice", "summary", "research", "launch", "draft", "notes"};
    QString text;
    for (int w = 0; w < count; ++w)
        text += pool[(i * 7 + w * 3) % pool.size()] + QLatin1Char(' ');
    return text;
}

bool seed(SupabaseClient& client, const QUuid& user, int documents, int prompts)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    try {
        for (int start = 0; start < documents; start += 1000) {
            QJsonArray rows;
            for (int i = start; i < std::min(documents, start + 1000); ++i) {
                rows.append(QJsonObject{
                    {"id", SupabaseJson::uuid(QUuid::createUuid())},
                    {"user_id", SupabaseJson::uuid(user)},
                    {"title", QStringLiteral("Document %1").arg(i)},
                    {"content_text", words(i, 200 + i % 400)},  // about 1.5 to 4.5 KB
                    {"category", "note"},
                    {"tags", QJsonArray{"work", "q3"}},
                    {"created_at", now.addSecs(-i).toString(Qt::ISODateWithMs)}});
            }
            awaitTask(client.from("vault_documents").insert(rows).execute(), 120000);
        }
        for (int start = 0; start < prompts; start += 5000) {
            QJsonArray rows;
            for (int i = start; i < std::min(prompts, start + 5000); ++i) {
                PromptHistoryItem item;
                item.id = QUuid::createUuid();
                item.originalIntent = QStringLiteral("Write to the client about invoice %1").arg(i);
                item.generatedPrompt = words(i, 60 + i % 60);  // about 0.5 to 1 KB
                item.timestamp = now.addSecs(-qint64(i) * 600);
                rows.append(PromptHistoryStore::insertRow(item, user));
            }
            awaitTask(client.from("prompt_history").insert(rows).execute(), 120000);
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "seeding failed: %s\n", qPrintable(e.description()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Fonts::registerBundledFonts();
    const int documents = argc > 2 ? atoi(argv[1]) : 1000;
    const int prompts = argc > 2 ? atoi(argv[2]) : 10000;
    const QUrl url(qEnvironmentVariable("ZERED_SUPABASE_URL"));
    const QString anonKey = qEnvironmentVariable("ZERED_SUPABASE_ANON_KEY");
    if (!url.isValid() || anonKey.isEmpty()) {
        std::fprintf(stderr, "no backend: eval \"$(scripts/localbackend env)\" first\n");
        return 2;
    }

    // A new user, signed up and seeded.
    QUuid user;
    QString access, refresh;
    {
        SupabaseClient seeding(url, anonKey, std::make_unique<MemorySessionStore>());
        const QString email =
            QStringLiteral("start-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
        try {
            awaitTask(seeding.auth().signUp(email, QStringLiteral("correct horse 42")));
        } catch (const Error& e) {
            std::fprintf(stderr, "sign-up failed: %s\n", qPrintable(e.description()));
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
        std::fprintf(stderr, "seeding %d documents and %d prompts…\n", documents, prompts);
        if (!seed(seeding, user, documents, prompts))
            return 1;
    }
    // The peak RSS from here on is the start's.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 rssBefore = statusKb("VmRSS:");

    QTemporaryDir dir;
    Settings settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                  QSettings::IniFormat));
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
    clock.start();
    tick.start();
    watch.start();

    // What the splash of a signed-in start sets going.
    LocaleDates::prepare();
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
    const bool loaded = QTest::qWaitFor([&] { return historyDone; }, 300000);
    // The reads and decodes alone, before the dashboard is built.
    const qint64 loadingStall = longestStall;
    const qint64 loadingCpuStall = longestCpuStall;
    // Where the stall after the history goes: the dashboard's build (and show) and its first paint
    // (the window's own, then a grab of the whole), in the GUI thread's CPU time.
    const qint64 buildStart = threadCpuUs();
    DashboardView dashboard(chat, {}, history, strings, DashboardServices{&vault, nullptr});
    dashboard.resize(1100, 720);
    dashboard.show();
    const qint64 built = threadCpuUs();
    QApplication::processEvents();
    const qint64 settled = threadCpuUs();
    dashboard.grab();
    const qint64 grabbed = threadCpuUs();
    const qint64 toDashboard = clock.elapsed();
    const bool vaultDone = QTest::qWaitFor(
        [&] {
            return !bar.isFetchingVaultItems() && chat.allVaultDocuments().size() == documents
                   && bar.allVaultItems().size() == documents;
        },
        300000);
    const qint64 toVault = clock.elapsed();
    watch.stop();
    tellProfiler("disable\n");

    std::printf("documents %d, prompts %d\n", documents, prompts);
    std::printf("  dashboard shown     %7lld ms  (history %s, %lld entries)\n",
                static_cast<long long>(toDashboard), loaded ? "loaded" : "NOT LOADED",
                static_cast<long long>(history.history().size()));
    std::printf("  Vault readers done  %7lld ms  (%s; bar %lld, mentions %lld documents)\n",
                static_cast<long long>(toVault), vaultDone ? "all" : "NOT ALL",
                static_cast<long long>(bar.allVaultItems().size()),
                static_cast<long long>(chat.allVaultDocuments().size()));
    std::printf("  longest GUI stall   %7lld ms  (%.1f ms of its CPU time)\n",
                static_cast<long long>(longestStall), double(longestCpuStall) / 1000.0);
    std::printf("    before the dashboard %4lld ms  (%.1f ms of its CPU time)\n",
                static_cast<long long>(loadingStall), double(loadingCpuStall) / 1000.0);
    std::printf("    dashboard build %.1f ms, its first events %.1f ms, a grab %.1f ms (CPU)\n",
                double(built - buildStart) / 1000.0, double(settled - built) / 1000.0,
                double(grabbed - settled) / 1000.0);
    std::printf("  RSS before %lld MB, peak %lld MB, after %lld MB\n",
                static_cast<long long>(rssBefore / 1024),
                static_cast<long long>(statusKb("VmHWM:") / 1024),
                static_cast<long long>(statusKb("VmRSS:") / 1024));
    return 0;
}
