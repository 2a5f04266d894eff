// The local backend's gateway under load, on a backend of its own (a temporary folder, the
// user's durable defaults):
//   - an authenticated select of 20 documents by 1, 8 and 32 clients on keep-alive connections:
//     requests per second and latency percentiles;
//   - pages of 1, 10 and 100 prompts of the history, as the app reads them (the answers of
//     ~3 to ~280 KB the app meets), by 1, 8 and 32 clients on keep-alive connections, beside
//     pgbench running the same statements on the same database;
//   - the second GET of an answer of ~8, ~30 and ~64 KB on one connection of the app's own
//     HTTP stack (where a late ACK used to cost ~40 ms);
//   - /health and the same select while another client runs a 3-second statement;
//   - a failed password sign-in of a known and of an unknown address: the time must not tell
//     them apart (the same bcrypt work either way);
//   - one and four reads of ~210 MB (10,000 documents of 21 KB) while another client asks
//     /health over and over: the time of a read, the longest /health answer meanwhile (the event
//     loop's stall) and the gateway's resident memory before, at its peak and a second after;
//   - what one client with the public key or a few free accounts can keep from everyone else:
//     a password sign-in while 400 slow bodies are held, a user's small insert and 2 MB upload
//     while others hold their shares of the buffered bodies, a realtime join while 64 users hold
//     16 sockets each, and another user's change while one account's 1,600 sessions follow a
//     stream of its own changes.
//
//   build/bench/localbackend/LocalBackendBench [--gateway PATH] [benchmark flags]
//
// --gateway runs another build of the gateway (to compare with an older one).
#include "../../tests/support/RealtimeJoin.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kSeconds = 5;

struct Backend
{
    QTemporaryDir folder;
    QString gateway = QStringLiteral(ZERED_GATEWAY_BINARY);
    QString host;
    quint16 port = 0;
    QByteArray anonKey;
    QByteArray token; // the signed-in user's access token
    QByteArray email;
    QString userId;
    QByteArray largeToken; // a user with ~210 MB of documents, made by the first large read
    QString data() const { return folder.filePath(QStringLiteral("data")); }
} backend;

QByteArray request(const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
                   bool asUser = true, const QByteArray& token = backend.token)
{
    QByteArray r = method + ' ' + target + " HTTP/1.1\r\nHost: " + backend.host.toUtf8() +
                   "\r\napikey: " + backend.anonKey + "\r\n";
    if (asUser)
        r += "Authorization: Bearer " + token + "\r\n";
    if (!body.isEmpty())
        r +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    return r + "\r\n" + body;
}

// One keep-alive connection sending the same request again as soon as its answer is whole.
class Client : public QObject
{
public:
    Client(QByteArray request, std::vector<double>& latencies, bool repeat = true)
        : request_(std::move(request))
        , latencies_(latencies)
        , repeat_(repeat)
    {
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        socket_.connectToHost(backend.host, backend.port);
        socket_.waitForConnected(5000);
    }
    void start() { send(); }
    void stop() { repeat_ = false; }
    bool busy() const { return busy_; }
    int lastStatus() const { return status_; }

private:
    void send()
    {
        busy_ = true;
        clock_.start();
        buffer_.clear();
        socket_.write(request_);
    }
    void read()
    {
        buffer_ += socket_.readAll();
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer_.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer_.size() < end + 4 + length)
            return;
        status_ = buffer_.mid(9, 3).toInt();
        latencies_.push_back(double(clock_.nsecsElapsed()) / 1e6);
        busy_ = false;
        if (repeat_)
            send();
    }

    QTcpSocket socket_;
    QByteArray request_;
    QByteArray buffer_;
    QElapsedTimer clock_;
    std::vector<double>& latencies_;
    bool repeat_;
    bool busy_ = false;
    int status_ = 0;
};

// One request whose long answer is counted as it comes, not kept: the bench's own work per
// byte stays small beside the gateway's.
class Download : public QObject
{
public:
    explicit Download(const QByteArray& request)
    {
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        socket_.connectToHost(backend.host, backend.port);
        socket_.waitForConnected(5000);
        clock_.start();
        socket_.write(request);
    }
    bool busy() const { return !done_; }
    int status() const { return status_; }
    double seconds() const { return seconds_; }

private:
    void read()
    {
        if (length_ < 0) {
            head_ += socket_.readAll();
            const qsizetype end = head_.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            status_ = head_.mid(9, 3).toInt();
            length_ = 0;
            for (const QByteArray& line : head_.left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length_ = line.mid(15).trimmed().toLongLong();
            }
            received_ = head_.size() - end - 4;
        } else {
            received_ += socket_.skip(socket_.bytesAvailable());
        }
        if (received_ >= length_ && !done_) {
            done_ = true;
            seconds_ = double(clock_.nsecsElapsed()) / 1e9;
        }
    }

    QTcpSocket socket_;
    QByteArray head_;
    QElapsedTimer clock_;
    qint64 length_ = -1;
    qint64 received_ = 0;
    bool done_ = false;
    int status_ = 0;
    double seconds_ = 0;
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void report(benchmark::State& state, const std::vector<double>& latencies, const char* prefix = "")
{
    const std::string p(prefix);
    state.counters[p + "p50_ms"] = percentile(latencies, 0.50);
    state.counters[p + "p95_ms"] = percentile(latencies, 0.95);
    state.counters[p + "p99_ms"] = percentile(latencies, 0.99);
    state.counters[p + "max_ms"] =
        latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
}

// Runs clients for the given time; returns every latency.
std::vector<double> load(const QByteArray& req, int clients, int ms)
{
    std::vector<double> latencies;
    std::vector<std::unique_ptr<Client>> pool;
    for (int i = 0; i < clients; ++i)
        pool.push_back(std::make_unique<Client>(req, latencies));
    for (auto& c : pool)
        c->start();
    wait(ms);
    for (auto& c : pool)
        c->stop();
    QElapsedTimer drain;
    drain.start();
    while (std::any_of(pool.begin(), pool.end(), [](const auto& c) { return c->busy(); }) &&
           drain.elapsed() < 30000)
        wait(10);
    return latencies;
}

QByteArray selectRequest()
{
    return request(
        "GET",
        "/rest/v1/"
        "vault_documents?select=id,title,category,created_at&order=created_at.desc&limit=20");
}

void BM_AuthenticatedSelect(benchmark::State& state)
{
    const int clients = int(state.range(0));
    load(selectRequest(), clients, 1000); // warm the workers and their connections
    for (auto _ : state) {
        const std::vector<double> latencies = load(selectRequest(), clients, kSeconds * 1000);
        state.counters["req_per_s"] = double(latencies.size()) / kSeconds;
        report(state, latencies);
    }
}
BENCHMARK(BM_AuthenticatedSelect)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_DuringSlowStatement(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> slowLatency;
        Client slow(request("POST", "/rest/v1/rpc/bench_sleep", "{\"seconds\":3}"), slowLatency,
                    false);
        slow.start();
        wait(100); // the statement is under way
        std::vector<double> health;
        std::vector<double> select;
        Client healthClient(request("GET", "/health", {}, false), health);
        Client selectClient(selectRequest(), select);
        healthClient.start();
        selectClient.start();
        while (slow.busy())
            wait(5);
        healthClient.stop();
        selectClient.stop();
        while (healthClient.busy() || selectClient.busy())
            wait(5);
        report(state, health, "health_");
        report(state, select, "select_");
        state.counters["slow_ms"] = slowLatency.empty() ? 0 : slowLatency.front();
        if (slow.lastStatus() != 204)
            state.SkipWithError("the slow statement failed");
    }
}
BENCHMARK(BM_DuringSlowStatement)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Arg 0: the user's own address with a wrong password; 1: an address without an account.
void BM_PasswordSignIn(benchmark::State& state)
{
    std::vector<double> latencies;
    int n = 0;
    for (auto _ : state) {
        const QByteArray email = state.range(0) == 0
                                     ? backend.email
                                     : "nobody-" + QByteArray::number(n++) + "@example.test";
        const QByteArray body = QJsonDocument(QJsonObject{{"email", QString::fromUtf8(email)},
                                                          {"password", "wrong horse"}})
                                    .toJson(QJsonDocument::Compact);
        Client c(request("POST", "/auth/v1/token?grant_type=password", body, false), latencies,
                 false);
        c.start();
        while (c.busy())
            wait(1);
    }
    report(state, latencies);
}
// Ten of each: failed sign-ins are limited per address and per e-mail.
BENCHMARK(BM_PasswordSignIn)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One gateway figure from /proc: VmRSS or VmHWM, in MB.
double gatewayMemory(const char* field)
{
    QFile pidFile(QDir(backend.data()).filePath(QStringLiteral("run/gateway.pid")));
    pidFile.open(QIODevice::ReadOnly);
    QFile status(
        QStringLiteral("/proc/%1/status").arg(QString::fromUtf8(pidFile.readAll().trimmed())));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

QByteArray seedLargeAccount();
QJsonArray promptRows(const QString& userId);

void BM_LargeAnswer(benchmark::State& state)
{
    if (backend.largeToken.isEmpty())
        backend.largeToken = seedLargeAccount();
    const QByteArray read =
        request("GET", "/rest/v1/vault_documents?select=*&order=created_at.desc", {}, true,
                backend.largeToken);
    for (auto _ : state) {
        const double before = gatewayMemory("VmRSS:");
        std::vector<double> health;
        std::vector<std::unique_ptr<Download>> readers;
        for (int i = 0; i < state.range(0); ++i)
            readers.push_back(std::make_unique<Download>(read));
        Client healthClient(request("GET", "/health", {}, false), health);
        healthClient.start();
        while (std::any_of(readers.begin(), readers.end(), [](const auto& r) { return r->busy(); }))
            wait(5);
        healthClient.stop();
        while (healthClient.busy())
            wait(5);
        const double peak = gatewayMemory("VmHWM:");
        wait(1000);
        double slowest = 0;
        for (const auto& r : readers)
            slowest = std::max(slowest, r->seconds());
        state.counters["read_s"] = slowest;
        report(state, health, "health_");
        state.counters["rss_before_mb"] = before;
        state.counters["rss_peak_mb"] = peak;
        state.counters["rss_after_mb"] = gatewayMemory("VmRSS:");
        // A read that failed (a 500 when the statement ran past its time limit) is counted, not
        // hidden: its time is then that of the failure.
        state.counters["reads_failed"] = double(std::count_if(
            readers.begin(), readers.end(), [](const auto& r) { return r->status() != 200; }));
    }
}
// The peak is the process's since its start: the larger case comes second.
BENCHMARK(BM_LargeAnswer)->Arg(1)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(300000) && p.exitCode() == 0;
    if (out)
        *out = p.readAll();
    if (!ok)
        fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), p.readAll().constData());
    return ok;
}

QByteArray exchange(const QByteArray& bytes)
{
    QByteArray answer;
    QTcpSocket socket;
    socket.connectToHost(backend.host, backend.port);
    socket.waitForConnected(5000);
    socket.write(bytes);
    while (socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end >= 0 && answer.toLower().contains("content-length:")) {
            const qsizetype at = answer.toLower().indexOf("content-length:");
            const qsizetype length =
                answer.mid(at + 15, answer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (answer.size() >= end + 4 + length)
                return answer.mid(end + 4);
        }
    }
    return answer;
}

// A new user: its access token and id.
QPair<QByteArray, QString> signUp(const QByteArray& email)
{
    const QJsonObject session =
        QJsonDocument::fromJson(
            exchange(request("POST", "/auth/v1/signup",
                             "{\"email\":\"" + email + "\",\"password\":\"correct horse\"}",
                             false)))
            .object();
    return {session.value("access_token").toString().toUtf8(),
            session.value("user").toObject().value("id").toString()};
}

// As the database's owner, past row security.
void psql(const QString& sql)
{
    QFile port(QDir(backend.data()).filePath(QStringLiteral("run/pg.port")));
    port.open(QIODevice::ReadOnly);
    QProcessEnvironment pgEnv = QProcessEnvironment::systemEnvironment();
    pgEnv.insert(QStringLiteral("PGPASSFILE"),
                 QDir(backend.data()).filePath(QStringLiteral("secrets/pgpass")));
    QProcess p;
    p.setProcessEnvironment(pgEnv);
    p.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
            {"-X", "-q", "-h", "127.0.0.1", "-p", QString::fromUtf8(port.readAll().trimmed()), "-U",
             "zered_admin", "-d", "zered", "-c", sql});
    p.waitForFinished(300000);
}

QByteArray seedLargeAccount()
{
    const auto [token, userId] = signUp(
        "bench-large-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) + "@example.test");
    psql(QStringLiteral(
             "insert into public.vault_documents (user_id, title, content_text, category) "
             "select '%1', 'Document ' || g, repeat(md5(g::text), 650), 'note' "
             "from generate_series(1, 10000) g")
             .arg(userId));
    return token;
}

bool startBackend()
{
    const QString script = QStringLiteral(ZERED_SOURCE_DIR "/scripts/localbackend");
    const QString env = backend.folder.filePath(QStringLiteral("env"));
    if (!run(script, {"start", "--data-dir", backend.data(), "--env-file", env, "--gateway",
                      backend.gateway}))
        return false;
    QFile file(env);
    file.open(QIODevice::ReadOnly);
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("ZERED_SUPABASE_URL=")) {
            const QUrl url(QString::fromUtf8(line.mid(19)));
            backend.host = url.host();
            backend.port = quint16(url.port());
        } else if (line.startsWith("ZERED_SUPABASE_ANON_KEY=")) {
            backend.anonKey = line.mid(24);
        }
    }
    // A user with 20 documents, and a function that takes its time.
    backend.email =
        "bench-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) + "@example.test";
    std::tie(backend.token, backend.userId) = signUp(backend.email);
    const QString& userId = backend.userId;
    QJsonArray rows;
    for (int i = 0; i < 20; ++i)
        rows.append(QJsonObject{{"user_id", userId},
                                {"title", QStringLiteral("Document %1").arg(i)},
                                {"content_text", QString(400, QLatin1Char('x'))},
                                {"category", "note"}});
    exchange(request("POST", "/rest/v1/vault_documents",
                     QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    exchange(request("POST", "/rest/v1/prompt_history",
                     QJsonDocument(promptRows(userId)).toJson(QJsonDocument::Compact)));
    psql(QStringLiteral("create function public.bench_sleep(seconds double precision) returns void "
                        "language sql as 'select pg_sleep(seconds)'"));
    wait(500); // the gateway reads the catalog again
    return !backend.token.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Pages of the prompt history, as the app reads them.

// A hundred prompts of the lengths people's prompts have: a sentence of what they wanted, and
// the prompt written from it in a few sections, ~1 to ~5 KB.
QJsonArray promptRows(const QString& userId)
{
    static const QStringList intents = {
        "write a polite follow-up to a client who has not paid the March invoice",
        "summarise the attached meeting notes into decisions and owners",
        "explain the difference between a mutex and a semaphore to a new hire",
        "draft a product announcement for the new offline mode",
        "turn these bullet points into a cover letter for a data analyst role",
        "review this SQL query for performance problems",
        "plan a three-day trip to Lisbon on a modest budget",
        "rewrite the onboarding email so it sounds warmer and shorter",
    };
    static const QStringList context = {
        "The reader is busy and skims: put what matters in the first two sentences.",
        "Keep the tone friendly but firm, and never sound like a template.",
        "The audience knows the product but not its internals, so avoid jargon unless it is "
        "explained.",
        "Mention the deadline explicitly and offer one concrete next step the reader can take "
        "today.",
        "Use the facts given below only; where something is missing, say what you would need to "
        "know.",
        "Prefer short paragraphs and plain verbs; cut every sentence that repeats an earlier one.",
        "If a number is uncertain, give a range and say where it comes from.",
        "Write in British English and keep the length under three hundred words.",
    };
    static const QStringList formats = {
        "Answer with a subject line, then the message, then a one-line summary for the sender.",
        "Give the result as a table with the columns Decision, Owner and Due date, then open "
        "questions.",
        "Start with a two-sentence answer, then a numbered list of the reasons, then an example.",
        "Return Markdown with a heading per day, a budget line for each, and one tip at the end.",
    };
    QJsonArray rows;
    for (int i = 0; i < 100; ++i) {
        const QString intent = intents[i % intents.size()];
        QString prompt =
            QStringLiteral("You are an experienced assistant who helps people %1.\n\n## Context\n")
                .arg(intent);
        // Between 1 and 5 KB: the sections grow with the rows' numbers, as prompts differ.
        const int sentences = 6 + (i * 37) % 40;
        for (int k = 0; k < sentences; ++k)
            prompt += context[(i + k) % context.size()] + QLatin1Char(' ');
        prompt += QStringLiteral("\n\n## Task\nHelp me %1. Ask no questions back: make sensible "
                                 "assumptions and state them.\n\n## Format\n%2\n")
                      .arg(intent, formats[i % formats.size()]);
        rows.append(QJsonObject{
            {"user_id", userId},
            {"original_intent", intent},
            {"generated_prompt", prompt},
            {"timestamp",
             QDateTime(QDate(2026, 5, 1), QTime(9, 0)).addSecs(60 * i).toString(Qt::ISODate) + "Z"},
            {"input_precision", 0.25 + 0.005 * i},
            {"output_precision", 0.5 + 0.004 * i},
            {"documents_used", QJsonArray()}});
    }
    return rows;
}

const char* const kPromptColumns = "id,user_id,original_intent,generated_prompt,timestamp,"
                                   "is_saved_as_template,used_template_title,input_precision,"
                                   "output_precision,documents_used";

QByteArray promptPage(int rows)
{
    return request("GET", "/rest/v1/prompt_history?select=" + QByteArray(kPromptColumns) +
                              "&user_id=eq." + backend.userId.toUtf8() +
                              "&order=timestamp.desc&limit=" + QByteArray::number(rows));
}

// The claims of an access token, as the gateway hands them to the database.
QByteArray claimsOf(const QByteArray& token)
{
    const QByteArray payload = QByteArray::fromBase64(
        token.split('.').value(1), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QJsonDocument(QJsonDocument::fromJson(payload).object()).toJson(QJsonDocument::Compact);
}

QString pgPort()
{
    QFile port(QDir(backend.data()).filePath(QStringLiteral("run/pg.port")));
    port.open(QIODevice::ReadOnly);
    return QString::fromUtf8(port.readAll().trimmed());
}

// Transactions per second of pgbench running, as the gateway's own login, the statements the
// gateway runs for one page of `rows` prompts; 0 when pgbench is missing or failed.
double pgbenchTps(int rows, int clients, int seconds)
{
    QTemporaryDir folder;
    QFile script(folder.filePath(QStringLiteral("page.sql")));
    script.open(QIODevice::WriteOnly);
    QByteArray columns;
    for (const QByteArray& c : QByteArray(kPromptColumns).split(','))
        columns += QByteArray(columns.isEmpty() ? "" : ", ") + "_z.\"" + c + '"';
    script.write("BEGIN;\n"
                 "SELECT set_config('role', 'authenticated', true), "
                 "set_config('request.jwt.claims', :claims, true);\n"
                 "SELECT row_to_json(_q)::text FROM (SELECT " +
                 columns +
                 " FROM public.\"prompt_history\" AS _z "
                 "WHERE _z.\"user_id\" = :uid ORDER BY _z.\"timestamp\" DESC LIMIT " +
                 QByteArray::number(rows) +
                 ") _q;\n"
                 "COMMIT;\n");
    script.close();
    QProcess p;
    QProcessEnvironment pgEnv = QProcessEnvironment::systemEnvironment();
    pgEnv.insert(QStringLiteral("PGPASSFILE"),
                 QDir(backend.data()).filePath(QStringLiteral("secrets/pgpass")));
    p.setProcessEnvironment(pgEnv);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/lib/postgresql/15/bin/pgbench"),
            {"-h",
             "127.0.0.1",
             "-p",
             pgPort(),
             "-U",
             "authenticator",
             "-n",
             "-M",
             "extended",
             "-c",
             QString::number(clients),
             "-j",
             QString::number(std::min(clients, 8)),
             "-T",
             QString::number(seconds),
             "-f",
             script.fileName(),
             "-D",
             "uid=" + backend.userId,
             "-D",
             "claims=" + QString::fromUtf8(claimsOf(backend.token)),
             "zered"});
    if (!p.waitForFinished(seconds * 1000 + 60000))
        return 0;
    const QByteArray out = p.readAll();
    const qsizetype at = out.lastIndexOf("tps = ");
    if (at < 0) {
        fprintf(stderr, "pgbench failed:\n%s\n", out.constData());
        return 0;
    }
    return out.mid(at + 6, out.indexOf(' ', at + 6) - at - 6).toDouble();
}

// pgbench's 32 clients need connections of their own beside the gateway's: PostgreSQL is
// restarted once with room for them (the gateway reconnects).
void makeRoomForPgbench()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    psql(QStringLiteral("alter system set max_connections = 100"));
    const QString pgdata = QFile::exists(QDir(backend.data()).filePath("pgdata.path"))
                               ? [] {
                                     QFile f(QDir(backend.data()).filePath("pgdata.path"));
                                     f.open(QIODevice::ReadOnly);
                                     return QString::fromUtf8(f.readAll().trimmed());
                                 }()
                               : QDir(backend.data()).filePath(QStringLiteral("pg"));
    QStringList command{QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl"),
                        "-D",
                        pgdata,
                        "-m",
                        "fast",
                        "-w",
                        "-t",
                        "60",
                        "restart",
                        "-l",
                        pgdata + "/postgres.log"};
    const QString owner = QFileInfo(pgdata).owner();
    command.prepend(QStringLiteral("--"));
    if (owner != qEnvironmentVariable("USER", QStringLiteral("root")))
        command = QStringList{QStringLiteral("-u"), owner} + command;
    run(QStringLiteral("runuser"), command);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000 && !exchange(promptPage(1)).startsWith('['))
        wait(200);
}

void BM_PromptPage(benchmark::State& state)
{
    makeRoomForPgbench();
    const int rows = int(state.range(0));
    const int clients = int(state.range(1));
    constexpr int kPageSeconds = 3;
    const QByteArray page = promptPage(rows);
    load(page, clients, 500); // warm the workers and their connections
    for (auto _ : state) {
        const std::vector<double> latencies = load(page, clients, kPageSeconds * 1000);
        state.counters["req_per_s"] = double(latencies.size()) / kPageSeconds;
        report(state, latencies);
        state.counters["answer_kb"] = double(exchange(page).size()) / 1024;
        state.counters["pgbench_tps"] = pgbenchTps(rows, clients, kPageSeconds);
    }
}
BENCHMARK(BM_PromptPage)
    ->ArgsProduct({{1, 10, 100}, {1, 8, 32}})
    ->ArgNames({"rows", "clients"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The app's HTTP stack (QNetworkAccessManager) reads a page of about `kb` KB twice on one
// connection: the first on a new connection, the second on the same one, timed apart.
void BM_SecondGet(benchmark::State& state)
{
    const qsizetype wanted = state.range(0) * 1024;
    int rows = 1;
    qsizetype size = 0;
    while (rows < 100 && (size = exchange(promptPage(rows)).size()) < wanted)
        ++rows;
    QNetworkRequest get(QUrl(QStringLiteral("http://%1:%2").arg(backend.host).arg(backend.port) +
                             QString::fromUtf8(promptPage(rows).split(' ').value(1))));
    get.setRawHeader("apikey", backend.anonKey);
    get.setRawHeader("Authorization", "Bearer " + backend.token);
    auto timed = [&](QNetworkAccessManager& nam) {
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = nam.get(get);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            state.SkipWithError("a page was not answered 200");
        reply->deleteLater();
        return ms;
    };
    std::vector<double> first;
    std::vector<double> second;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            QNetworkAccessManager nam;
            first.push_back(timed(nam));
            second.push_back(timed(nam));
        }
    }
    state.counters["rows"] = rows;
    state.counters["answer_kb"] = double(size) / 1024;
    report(state, first, "first_");
    report(state, second, "second_");
}
BENCHMARK(BM_SecondGet)
    ->Arg(8)
    ->Arg(30)
    ->Arg(64)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// What a few clients can keep from everyone else.

// One request on a new connection: its status (0: no answer within the time) and milliseconds.
std::pair<int, double> timedExchange(const QByteArray& bytes, int waitMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(backend.host, backend.port);
    if (!socket.waitForConnected(waitMs))
        return {0, double(clock.elapsed())};
    socket.write(bytes);
    QByteArray answer;
    while (clock.elapsed() < waitMs &&
           socket.waitForReadyRead(int(std::max<qint64>(1, waitMs - clock.elapsed())))) {
        answer += socket.readAll();
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        const qsizetype at = answer.toLower().indexOf("content-length:");
        const qint64 length =
            at < 0 || at > end
                ? 0
                : answer.mid(at + 15, answer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (answer.size() >= end + 4 + length)
            return {answer.mid(9, 3).toInt(), double(clock.nsecsElapsed()) / 1e6};
    }
    return {answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0,
            double(clock.nsecsElapsed()) / 1e6};
}

// Connections that each send a head and then hold their place, as a hostile client does.
class HeldConnections
{
public:
    // Opens `count` connections, each sending `head` and `first` bytes of its body, and waits
    // until each has sent them (or was closed).
    HeldConnections(int count, const QByteArray& head, const QByteArray& first)
    {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket* raw = socket.get();
            QObject::connect(raw, &QTcpSocket::connected, raw, [raw, head, first] {
                raw->write(head);
                raw->write(first);
            });
            socket->connectToHost(backend.host, backend.port);
            sockets_.push_back(std::move(socket));
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 &&
               !std::all_of(sockets_.begin(), sockets_.end(), [](const auto& s) {
                   return s->state() == QAbstractSocket::UnconnectedState ||
                          (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() == 0);
               }))
            wait(10);
        wait(300); // the gateway has read what was sent
    }
    // One more byte of each body.
    void trickle()
    {
        for (const auto& s : sockets_) {
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write("x");
        }
    }
    int open() const
    {
        return int(std::count_if(sockets_.begin(), sockets_.end(), [](const auto& s) {
            return s->state() == QAbstractSocket::ConnectedState;
        }));
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

QByteArray signInRequest()
{
    return request("POST", "/auth/v1/token?grant_type=password",
                   "{\"email\":\"" + backend.email + "\",\"password\":\"correct horse\"}", false);
}

// Arg 0: the slow bodies go to the REST API; 1: to the sign-in itself. A password sign-in at
// once, and again after 5 s of one byte per second on each held body.
void BM_SignInWhileBodiesHeld(benchmark::State& state)
{
    const QByteArray target =
        state.range(0) == 0 ? "/rest/v1/prompt_history" : "/auth/v1/token?grant_type=password";
    const QByteArray head = "POST " + target +
                            " HTTP/1.1\r\nHost: x\r\napikey: " + backend.anonKey +
                            "\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n";
    for (auto _ : state) {
        HeldConnections held(400, head, "{");
        const int heldAtStart = held.open();
        const auto [status, ms] = timedExchange(signInRequest());
        for (int s = 0; s < 5; ++s) {
            wait(1000);
            held.trickle();
        }
        const auto [laterStatus, laterMs] = timedExchange(signInRequest());
        state.counters["held"] = heldAtStart;
        state.counters["status"] = status;
        state.counters["ms"] = ms;
        state.counters["after_5s_status"] = laterStatus;
        state.counters["after_5s_ms"] = laterMs;
        state.counters["held_after_5s"] = held.open();
    }
}
BENCHMARK(BM_SignInWhileBodiesHeld)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

QByteArray upload(const QByteArray& token, const QString& path, qint64 declared)
{
    return "POST /storage/v1/object/vault-files/" + path.toUtf8() +
           " HTTP/1.1\r\nHost: x\r\napikey: " + backend.anonKey + "\r\n" +
           (token.isEmpty() ? QByteArray() : "Authorization: Bearer " + token + "\r\n") +
           "Content-Type: application/octet-stream\r\nContent-Length: " +
           QByteArray::number(declared) + "\r\n\r\n";
}

// Four anonymous uploads hold 48 MB each and a free account two of 32 MB, all stalled; another
// user then inserts a row of 100 bytes and uploads 2 MB.
void BM_WritesWhileBodiesHeld(benchmark::State& state)
{
    for (auto _ : state) {
        const auto [hogToken, hogId] = signUp(
            "bench-hog-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) + "@example.test");
        const auto [userToken, userId] =
            signUp("bench-writer-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) +
                   "@example.test");
        std::vector<std::unique_ptr<HeldConnections>> held;
        for (int i = 0; i < 4; ++i)
            held.push_back(std::make_unique<HeldConnections>(
                1, upload({}, QStringLiteral("anon/%1.bin").arg(i), 52000000),
                QByteArray(48 * 1024 * 1024, 'a')));
        for (int i = 0; i < 2; ++i)
            held.push_back(std::make_unique<HeldConnections>(
                1, upload(hogToken, QStringLiteral("%1/%2.bin").arg(hogId).arg(i), 50000000),
                QByteArray(32 * 1024 * 1024, 'h')));
        const QByteArray row =
            "{\"original_intent\":\"a short one\",\"generated_prompt\":\"write it shorter\"}";
        const auto [insertStatus, insertMs] =
            timedExchange(request("POST", "/rest/v1/prompt_history",
                                  QByteArray(row).leftJustified(100, ' '), true, userToken));
        const auto [uploadStatus, uploadMs] =
            timedExchange(upload(userToken, userId + "/two.bin", 2 * 1024 * 1024) +
                          QByteArray(2 * 1024 * 1024, 'u'));
        state.counters["insert_status"] = insertStatus;
        state.counters["insert_ms"] = insertMs;
        state.counters["upload_status"] = uploadStatus;
        state.counters["upload_ms"] = uploadMs;
        int open = 0;
        for (const auto& h : held)
            open += h->open();
        state.counters["held_open"] = open;
    }
}
BENCHMARK(BM_WritesWhileBodiesHeld)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// A realtime socket as a client library opens it, answering nothing but keeping its heartbeat.
class RealtimeSocket : public QObject
{
public:
    RealtimeSocket()
    {
        connect(&socket_, &QWebSocket::connected, this, [this] { connected = true; });
        connect(&socket_, &QWebSocket::disconnected, this, [this] { closed = true; });
        connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
            // Most frames are changes: only replies are read.
            if (!text.contains(QLatin1String("\"phx_reply\""))) {
                ++changes;
                return;
            }
            const QJsonObject payload =
                QJsonDocument::fromJson(text.toUtf8()).object().value("payload").toObject();
            (payload.value("status").toString() == QLatin1String("ok") ? ok : refused) += 1;
        });
        heartbeat_.setInterval(20000);
        connect(&heartbeat_, &QTimer::timeout, this, [this] {
            socket_.sendTextMessage(QStringLiteral(
                "{\"topic\":\"phoenix\",\"event\":\"heartbeat\",\"payload\":{},\"ref\":\"hb\"}"));
        });
        heartbeat_.start();
        socket_.open(QUrl(QStringLiteral("ws://%1:%2/realtime/v1/websocket?apikey=%3&vsn=1.0.0")
                              .arg(backend.host)
                              .arg(backend.port)
                              .arg(QString::fromUtf8(backend.anonKey))));
    }
    // New conversations of the user, with the given token.
    void join(const QString& topic, const QByteArray& token, const QString& userId)
    {
        socket_.sendTextMessage(zered::testsupport::realtimeJoin(topic, QString::fromUtf8(token),
                                                                 QStringLiteral("conversations"),
                                                                 {"user_id=eq." + userId}));
    }

    bool connected = false;
    bool closed = false;
    int ok = 0;
    int refused = 0;
    int changes = 0;

private:
    QWebSocket socket_;
    QTimer heartbeat_;
};

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        wait(10);
    }
    return true;
}

// Sockets of `users` new users, `perUser` each, every one joined as its user.
std::vector<std::unique_ptr<RealtimeSocket>> holdRealtime(int users, int perUser)
{
    std::vector<std::unique_ptr<RealtimeSocket>> sockets;
    for (int u = 0; u < users; ++u) {
        const auto [token, id] = signUp(
            "bench-rt-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) + "@example.test");
        const size_t from = sockets.size();
        for (int s = 0; s < perUser; ++s)
            sockets.push_back(std::make_unique<RealtimeSocket>());
        waitUntil(
            [&] {
                return std::all_of(sockets.begin() + qsizetype(from), sockets.end(),
                                   [](const auto& s) { return s->connected || s->closed; });
            },
            10000);
        for (size_t s = from; s < sockets.size(); ++s)
            sockets[s]->join(QStringLiteral("held"), token, id);
    }
    waitUntil(
        [&] {
            return std::all_of(sockets.begin(), sockets.end(),
                               [](const auto& s) { return s->ok + s->refused > 0 || s->closed; });
        },
        30000);
    return sockets;
}

// 64 users hold 16 sockets each (every socket the gateway keeps); one more user then joins.
void BM_RealtimeJoinAtCap(benchmark::State& state)
{
    for (auto _ : state) {
        auto held = holdRealtime(64, 16);
        const int joined = int(std::count_if(
            held.begin(), held.end(), [](const auto& s) { return s->ok > 0 && !s->closed; }));
        const auto [token, id] =
            signUp("bench-rt-late-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) +
                   "@example.test");
        QElapsedTimer clock;
        clock.start();
        RealtimeSocket late;
        waitUntil([&] { return late.connected || late.closed; }, 10000);
        late.join(QStringLiteral("late"), token, id);
        waitUntil([&] { return late.ok + late.refused > 0 || late.closed; }, 10000);
        wait(200); // a socket closed to make room says so
        state.counters["held_joined"] = joined;
        state.counters["newcomer_joined"] = late.ok > 0 && !late.closed;
        state.counters["newcomer_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["held_closed"] = double(
            std::count_if(held.begin(), held.end(), [](const auto& s) { return s->closed; }));
    }
}
BENCHMARK(BM_RealtimeJoinAtCap)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Session tokens of one account: as many password sign-ins, a few at a time.
QList<QByteArray> sessionsOf(const QByteArray& email, int count)
{
    QList<QByteArray> tokens;
    QNetworkAccessManager nam;
    QNetworkRequest signIn(QUrl(QStringLiteral("http://%1:%2/auth/v1/token?grant_type=password")
                                    .arg(backend.host)
                                    .arg(backend.port)));
    signIn.setRawHeader("apikey", backend.anonKey);
    signIn.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QByteArray body = "{\"email\":\"" + email + "\",\"password\":\"correct horse\"}";
    int pending = 0;
    int sent = 0;
    std::function<void()> next = [&] {
        while (pending < 8 && sent < count) {
            ++pending;
            ++sent;
            QNetworkReply* reply = nam.post(signIn, body);
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                tokens.append(QJsonDocument::fromJson(reply->readAll())
                                  .object()
                                  .value("access_token")
                                  .toString()
                                  .toUtf8());
                reply->deleteLater();
                --pending;
                next();
            });
        }
    };
    next();
    waitUntil([&] { return tokens.size() == count; }, 600000);
    return tokens;
}

// One account holds 1,600 sessions on 16 sockets of 100 channels each and writes its own rows
// from 8 connections; another user's new row meanwhile, five times: how long until it arrives.
void BM_RealtimeFanOut(benchmark::State& state)
{
    for (auto _ : state) {
        const QByteArray heavyEmail =
            "bench-fan-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) + "@example.test";
        const QString heavyId = signUp(heavyEmail).second;
        const QList<QByteArray> tokens = sessionsOf(heavyEmail, 1600);
        // The account's sockets read on a thread of their own, as another program's would: the
        // frames they take never hold up the other user's socket.
        QThread fleet;
        fleet.start();
        QObject onFleet;
        onFleet.moveToThread(&fleet);
        std::vector<std::unique_ptr<RealtimeSocket>> heavy;
        const auto there = [&onFleet](const std::function<int()>& what) {
            int result = 0;
            QMetaObject::invokeMethod(
                &onFleet, [&] { result = what(); }, Qt::BlockingQueuedConnection);
            return result;
        };
        there([&] {
            for (int s = 0; s < 16; ++s)
                heavy.push_back(std::make_unique<RealtimeSocket>());
            return 0;
        });
        waitUntil(
            [&] {
                return there([&] {
                           return int(std::all_of(heavy.begin(), heavy.end(), [](const auto& s) {
                               return s->connected || s->closed;
                           }));
                       }) != 0;
            },
            10000);
        there([&] {
            for (int s = 0; s < 16; ++s) {
                for (int c = 0; c < 100; ++c)
                    heavy[size_t(s)]->join(QStringLiteral("fan-%1").arg(c),
                                           tokens.value(s * 100 + c), heavyId);
            }
            return 0;
        });
        waitUntil(
            [&] {
                return there([&] {
                           return int(std::all_of(heavy.begin(), heavy.end(), [](const auto& s) {
                               return s->ok + s->refused >= 100 || s->closed;
                           }));
                       }) != 0;
            },
            60000);
        const int heavyJoined = there([&] {
            int joined = 0;
            for (const auto& s : heavy)
                joined += s->ok;
            return joined;
        });
        RealtimeSocket light;
        waitUntil([&] { return light.connected || light.closed; }, 10000);
        light.join(QStringLiteral("light"), backend.token, backend.userId);
        waitUntil([&] { return light.ok + light.refused > 0 || light.closed; }, 10000);

        std::vector<double> writes;
        std::vector<std::unique_ptr<Client>> writers;
        const QByteArray heavyToken = tokens.value(0);
        for (int w = 0; w < 8; ++w) {
            QByteArray insert =
                request("POST", "/rest/v1/conversations", "{\"title\":\"fan\"}", true, heavyToken);
            insert.replace("\r\n\r\n", "\r\nPrefer: return=minimal\r\n\r\n");
            writers.push_back(std::make_unique<Client>(insert, writes));
        }
        for (auto& w : writers)
            w->start();
        wait(2000);
        std::vector<double> delivered;
        std::vector<double> written;
        for (int probe = 0; probe < 5; ++probe) {
            const int before = light.changes;
            QElapsedTimer clock;
            clock.start();
            written.push_back(
                timedExchange(request("POST", "/rest/v1/conversations", "{\"title\":\"light\"}"))
                    .second);
            waitUntil([&] { return light.changes > before; }, 30000);
            delivered.push_back(double(clock.nsecsElapsed()) / 1e6);
            wait(500);
        }
        report(state, written, "other_user_insert_");
        std::vector<double> health;
        for (int i = 0; i < 5; ++i)
            health.push_back(timedExchange(request("GET", "/health", {}, false)).second);
        report(state, health, "health_");
        for (auto& w : writers)
            w->stop();
        waitUntil(
            [&] {
                return std::none_of(writers.begin(), writers.end(),
                                    [](const auto& w) { return w->busy(); });
            },
            30000);
        state.counters["heavy_joined"] = heavyJoined;
        state.counters["heavy_rows_written"] = double(writes.size());
        state.counters["heavy_frames"] = there([&] {
            int frames = 0;
            for (const auto& s : heavy)
                frames += s->changes;
            heavy.clear();
            return frames;
        });
        fleet.quit();
        fleet.wait();
        report(state, delivered, "other_user_");
    }
}
BENCHMARK(BM_RealtimeFanOut)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--gateway") == 0)
            backend.gateway = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!startBackend())
        return 1;
    printf("gateway %s, %d cores\n", qPrintable(backend.gateway), QThread::idealThreadCount());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    run(QStringLiteral(ZERED_SOURCE_DIR "/scripts/localbackend"),
        {"stop", "--remove", "--data-dir", backend.data()});
    return 0;
}
