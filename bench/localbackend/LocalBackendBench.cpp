// The local backend's gateway under load, on a backend of its own (a temporary folder, the
// user's durable defaults):
//   - an authenticated select of 20 documents by 1, 8 and 32 clients on keep-alive connections:
//     requests per second and latency percentiles;
//   - /health and the same select while another client runs a 3-second statement;
//   - a failed password sign-in of a known and of an unknown address: the time must not tell
//     them apart (the same bcrypt work either way);
//   - one and four reads of ~210 MB (10,000 documents of 21 KB) while another client asks
//     /health over and over: the time of a read, the longest /health answer meanwhile (the event
//     loop's stall) and the gateway's resident memory before, at its peak and a second after.
//
//   build/bench/localbackend/LocalBackendBench [--gateway PATH] [benchmark flags]
//
// --gateway runs another build of the gateway (to compare with an older one).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cstdio>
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
    QByteArray token;      // the signed-in user's access token
    QByteArray email;
    QByteArray largeToken; // a user with ~210 MB of documents, made by the first large read
    QString data() const { return folder.filePath(QStringLiteral("data")); }
} backend;

QByteArray request(const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
                   bool asUser = true, const QByteArray& token = backend.token)
{
    QByteArray r = method + ' ' + target + " HTTP/1.1\r\nHost: " + backend.host.toUtf8() + "\r\napikey: "
                   + backend.anonKey + "\r\n";
    if (asUser)
        r += "Authorization: Bearer " + token + "\r\n";
    if (!body.isEmpty())
        r += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

// One keep-alive connection sending the same request again as soon as its answer is whole.
class Client : public QObject
{
public:
    Client(QByteArray request, std::vector<double>& latencies, bool repeat = true)
        : request_(std::move(request)), latencies_(latencies), repeat_(repeat)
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
    state.counters[p + "max_ms"] = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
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
    while (std::any_of(pool.begin(), pool.end(), [](const auto& c) { return c->busy(); })
           && drain.elapsed() < 30000)
        wait(10);
    return latencies;
}

QByteArray selectRequest()
{
    return request("GET", "/rest/v1/vault_documents?select=id,title,category,created_at&order=created_at.desc&limit=20");
}

void BM_AuthenticatedSelect(benchmark::State& state)
{
    const int clients = int(state.range(0));
    load(selectRequest(), clients, 1000);   // warm the workers and their connections
    for (auto _ : state) {
        const std::vector<double> latencies = load(selectRequest(), clients, kSeconds * 1000);
        state.counters["req_per_s"] = double(latencies.size()) / kSeconds;
        report(state, latencies);
    }
}
BENCHMARK(BM_AuthenticatedSelect)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_DuringSlowStatement(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> slowLatency;
        Client slow(request("POST", "/rest/v1/rpc/bench_sleep", "{\"seconds\":3}"), slowLatency, false);
        slow.start();
        wait(100);   // the statement is under way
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
        Client c(request("POST", "/auth/v1/token?grant_type=password", body, false), latencies, false);
        c.start();
        while (c.busy())
            wait(1);
    }
    report(state, latencies);
}
// Ten of each: failed sign-ins are limited per address and per e-mail.
BENCHMARK(BM_PasswordSignIn)->Arg(0)->Arg(1)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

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
            const qsizetype length = answer.mid(at + 15, answer.indexOf('\r', at) - at - 15).trimmed().toLongLong();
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
    if (!run(script, {"start", "--data-dir", backend.data(), "--env-file", env, "--gateway", backend.gateway}))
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
    backend.email = "bench-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8) + "@example.test";
    QString userId;
    std::tie(backend.token, userId) = signUp(backend.email);
    QJsonArray rows;
    for (int i = 0; i < 20; ++i)
        rows.append(QJsonObject{{"user_id", userId}, {"title", QStringLiteral("Document %1").arg(i)},
                                {"content_text", QString(400, QLatin1Char('x'))}, {"category", "note"}});
    exchange(request("POST", "/rest/v1/vault_documents", QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    psql(QStringLiteral("create function public.bench_sleep(seconds double precision) returns void "
                        "language sql as 'select pg_sleep(seconds)'"));
    wait(500);   // the gateway reads the catalog again
    return !backend.token.isEmpty();
}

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
