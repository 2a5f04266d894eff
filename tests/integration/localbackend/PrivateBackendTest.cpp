// What needs a backend of its own, started here with the user's defaults (durable writes) and a
// short idle time: PostgreSQL killed during writes, the gateway's files and log lines, idle
// connections, sign-in limits and connection caps on the one address every local client shares,
// schema changes and a slow statement.

#include "../../support/RealtimeJoin.h"
#include "GatewayClient.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QWebSocket>
#include <csignal>
#include <memory>

using namespace zered::testsupport;

namespace {

constexpr int kIdleSeconds = 2;

// A local backend in a temporary folder, driven through scripts/localbackend as a user would.
class PrivateBackend
{
public:
    bool start(QString* error)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral(ZERED_SOURCE_DIR "/scripts/localbackend"),
                     {"start", "--data-dir", dataDir(), "--env-file", envFile(), "--gateway",
                      QStringLiteral(ZERED_GATEWAY_BINARY), "--idle-timeout",
                      QString::number(kIdleSeconds)});
        if (!script.waitForFinished(180000) || script.exitCode() != 0) {
            *error = QString::fromUtf8(script.readAll());
            return false;
        }
        env = LocalBackendEnv::loadFrom(envFile());
        return env.has_value();
    }

    void stop()
    {
        QProcess::execute(QStringLiteral(ZERED_SOURCE_DIR "/scripts/localbackend"),
                          {"stop", "--remove", "--data-dir", dataDir()});
    }

    // What `scripts/localbackend stop` prints for this folder (or another one), and its code.
    QByteArray stopOutput(const QString& folder, int* code) const
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral(ZERED_SOURCE_DIR "/scripts/localbackend"),
                     {"stop", "--data-dir", folder});
        script.waitForFinished(60000);
        *code = script.exitCode();
        return script.readAll();
    }

    QString dataDir() const { return folder_.filePath(QStringLiteral("data")); }
    QString envFile() const { return folder_.filePath(QStringLiteral("env")); }

    QString read(const QString& relative) const
    {
        QFile file(QDir(dataDir()).filePath(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

    // Runs SQL as the database's owner.
    bool psql(const QString& sql)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("PGPASSFILE"),
                 QDir(dataDir()).filePath(QStringLiteral("secrets/pgpass")));
        p.setProcessEnvironment(e);
        p.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
                {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p", read("run/pg.port"),
                 "-U", "zered_admin", "-d", "zered", "-c", sql});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }

    // kill -9 of the postmaster and every process it started: what a crash of the machine's
    // database looks like to the gateway.
    void killDatabase()
    {
        const QString pgdata = QFile::exists(QDir(dataDir()).filePath("pgdata.path"))
                                   ? read("pgdata.path")
                                   : QDir(dataDir()).filePath(QStringLiteral("pg"));
        QFile pidFile(pgdata + QStringLiteral("/postmaster.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        QVERIFY(postmaster > 0);
        QList<pid_t> victims{postmaster};
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == postmaster)
                victims.append(pid_t(entry.toInt()));
        }
        for (pid_t pid : victims)
            ::kill(pid, SIGKILL);
    }

    // A clean restart of PostgreSQL on its port, the gateway left running.
    bool restartDatabase()
    {
        const QString pgdata = QFile::exists(QDir(dataDir()).filePath("pgdata.path"))
                                   ? read("pgdata.path")
                                   : QDir(dataDir()).filePath(QStringLiteral("pg"));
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
        if (owner != qEnvironmentVariable("USER", QStringLiteral("root")))
            command = QStringList{QStringLiteral("-u"), owner, QStringLiteral("--")} + command;
        else
            command.prepend(QStringLiteral("--"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("runuser"), command);
        const bool done = p.waitForFinished(90000) && p.exitCode() == 0;
        if (!done)
            qWarning("%s", p.readAll().constData());
        return done;
    }

    std::optional<LocalBackendEnv> env;

private:
    QTemporaryDir folder_;
};

// A realtime socket as a client library opens it (the public key in the address), with every
// frame it receives.
class RealtimeSocket
{
public:
    explicit RealtimeSocket(const LocalBackendEnv& env)
    {
        QString url =
            env.supabaseUrl() + "/realtime/v1/websocket?apikey=" + env.anonKey() + "&vsn=1.0.0";
        url.replace(QLatin1String("http://"), QLatin1String("ws://"));
        QObject::connect(&socket, &QWebSocket::connected, [this] { connected = true; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        socket.open(QUrl(url));
    }

    // Joins topic with the user's token (none: the public key's) for new conversations that pass
    // each filter.
    void join(const QString& topic, const QString& token, const QStringList& filters)
    {
        socket.sendTextMessage(
            realtimeJoin(topic, token, QStringLiteral("conversations"), filters));
    }

    int count(const QString& event, const QString& status = {}) const
    {
        return int(std::count_if(frames.begin(), frames.end(), [&](const QJsonObject& f) {
            return f.value("event").toString() == event &&
                   (status.isEmpty() ||
                    f.value("payload").toObject().value("status").toString() == status);
        }));
    }

    QWebSocket socket;
    QList<QJsonObject> frames;
    bool connected = false;
    bool closed = false;
};

} // namespace

class PrivateBackendTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void filesAreTheOwnersAlone_data();
    void filesAreTheOwnersAlone();
    void logLinesHoldNoSecretsAndNoForgedLines_data();
    void logLinesHoldNoSecretsAndNoForgedLines();
    void idleConnectionsAreClosed_data();
    void idleConnectionsAreClosed();
    void heldConnectionsKeepNobodyOut_data();
    void heldConnectionsKeepNobodyOut();
    void slowBodiesKeepNobodyFromSigningIn_data();
    void slowBodiesKeepNobodyFromSigningIn();
    void anonymousRealtimeSocketsKeepNoUserOut();
    void aHeavySubscriberDelaysNobodyElse();
    void schemaChangesReachTheCatalog();
    void aSlowStatementHoldsNobodyElse();
    void signUpsWaitForConfirmationWhenAskedTo();
    void aRestartedDatabaseCostsNoRequest();
    void aRefusedCommitIsNoSuccess();
    void aKilledDatabaseLosesNoAnsweredWrite();
    void guessesLockOnlyTheGuessedAccount();
    // Last: it stops the backend.
    void stopSaysWhatItStopped();

private:
    GatewayClient& client() { return *client_; }
    QString url(const QString& path) const { return backend_.env->supabaseUrl() + path; }

    PrivateBackend backend_;
    std::optional<GatewayClient> client_;
    TestUser user_;
    QString objectPath_;
};

void PrivateBackendTest::initTestCase()
{
    if (!LocalBackendEnv::load())
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
    QString error;
    QVERIFY2(backend_.start(&error), qPrintable(error));
    client_.emplace(*backend_.env);
    user_ = client().signUp("private");
    QVERIFY(!user_.id.isEmpty());
    objectPath_ = user_.id + QStringLiteral("/note.txt");
    QCOMPARE(client()
                 .send("POST", url("/storage/v1/object/vault-files/") + objectPath_,
                       "a private note",
                       {{"Authorization", "Bearer " + user_.accessToken.toUtf8()},
                        {"Content-Type", "text/plain"}})
                 .status,
             200);
    QCOMPARE(
        client()
            .send("POST", url("/auth/v1/recover"), GatewayClient::json({{"email", user_.email}}))
            .status,
        200);
}

void PrivateBackendTest::cleanupTestCase()
{
    if (backend_.env)
        backend_.stop();
}

void PrivateBackendTest::filesAreTheOwnersAlone_data()
{
    QTest::addColumn<QString>("path"); // in the data folder; __USER__ is the user's id
    QTest::newRow("data folder") << ".";
    QTest::newRow("secrets") << "secrets/jwt.secret";
    QTest::newRow("gateway log") << "log/gateway.log";
    QTest::newRow("log folder") << "log";
    QTest::newRow("run file") << "run/env";
    QTest::newRow("storage folder") << "storage/vault-files/__USER__";
    QTest::newRow("stored object") << "storage/vault-files/__USER__/note.txt";
    QTest::newRow("mail folder") << "mail";
}

void PrivateBackendTest::filesAreTheOwnersAlone()
{
    QFETCH(QString, path);
    path.replace(QLatin1String("__USER__"), user_.id);
    const QFileInfo info(QDir(backend_.dataDir()).filePath(path));
    QVERIFY2(info.exists(), qPrintable(info.filePath()));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(int(info.permissions() & others), 0);
    // Mail files too, whatever their names.
    if (path == QLatin1String("mail")) {
        QDirIterator files(info.filePath(), QDir::Files);
        QVERIFY(files.hasNext());
        while (files.hasNext())
            QCOMPARE(int(QFileInfo(files.next()).permissions() & others), 0);
    }
}

void PrivateBackendTest::logLinesHoldNoSecretsAndNoForgedLines_data()
{
    QTest::addColumn<QByteArray>("target"); // __PROMPT__: the prompt webhook's path token
    QTest::addColumn<QString>("logged");    // must appear
    QTest::addColumn<QString>("forbidden"); // must appear nowhere
    QTest::newRow("a line feed in the path")
        << QByteArray("/rest/v1/x%0aGET%20/forged%20200") << "/rest/v1/x\\x0aGET /forged 200"
        << "\nGET /forged";
    QTest::newRow("the prompt webhook")
        << QByteArray("/webhook/__PROMPT__") << "POST /webhook/<prompt>"
        << "__PROMPT__";
    QTest::newRow("a key in the query")
        << QByteArray("/rest/v1/vault_documents?apikey=query-held-secret")
        << "/rest/v1/vault_documents 401"
        << "query-held-secret";
}

void PrivateBackendTest::logLinesHoldNoSecretsAndNoForgedLines()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, logged);
    QFETCH(QString, forbidden);
    const QString token = QUrl(backend_.env->promptWebhookUrl()).path().section('/', -1);
    target.replace("__PROMPT__", token.toUtf8());
    forbidden.replace(QLatin1String("__PROMPT__"), token);
    rawExchange(QUrl(backend_.env->supabaseUrl()),
                "POST " + target +
                    " HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    QTRY_VERIFY_WITH_TIMEOUT(backend_.read("log/gateway.log").contains(logged), 5000);
    QVERIFY(!backend_.read("log/gateway.log").contains(forbidden));
}

void PrivateBackendTest::idleConnectionsAreClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("status"); // 0: closed without an answer
    QTest::newRow("a connection that says nothing") << QByteArray() << 0;
    QTest::newRow("a head left half-written") << QByteArray("GET /health HTTP/1.1\r\nHost:") << 408;
    QTest::newRow("kept alive after its answer")
        << QByteArray("GET /health HTTP/1.1\r\n\r\n") << 200;
}

void PrivateBackendTest::idleConnectionsAreClosed()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, status);
    const RawReply reply =
        rawExchange(QUrl(backend_.env->supabaseUrl()), sent, 4 * kIdleSeconds * 1000, true);
    QVERIFY(reply.closed);
    QCOMPARE(reply.status, status);
}

void PrivateBackendTest::guessesLockOnlyTheGuessedAccount()
{
    // Every local client signs in from 127.0.0.1: a guesser there holds back the accounts it
    // guesses at, never everyone's.
    auto signIn = [&](const QString& email, const char* password) {
        return client().send("POST", url("/auth/v1/token?grant_type=password"),
                             GatewayClient::json({{"email", email}, {"password", password}}));
    };
    const TestUser guessed = client().signUp("guessed");
    for (int i = 0; i < 10; ++i)
        QCOMPARE(signIn(guessed.email, "wrong").status, 400);
    const HttpResult limited = signIn(guessed.email, "correct horse");
    QCOMPARE(limited.status, 429);
    QVERIFY(limited.header("retry-after").toInt() > 0);
    // Past what one address was once allowed, spread over addresses without accounts.
    for (int i = 0; i < 30; ++i)
        QCOMPARE(signIn(GatewayClient::uniqueEmail("guess"), "guessed").status, 400);
    QCOMPARE(signIn(user_.email, "correct horse").status, 200);
}

void PrivateBackendTest::heldConnectionsKeepNobodyOut_data()
{
    QTest::addColumn<QByteArray>("held"); // what each of the held connections sends
    QTest::addColumn<bool>("signedIn");   // whether the newcomer is a signed-in user
    QTest::newRow("idle connections, an anonymous newcomer") << QByteArray() << false;
    // Each body is announced and never sent: the connection holds its place as long as it may.
    QTest::newRow("stalled bodies, a user")
        << QByteArray("POST /rest/v1/prompt_history HTTP/1.1\r\napikey: __KEY__\r\nContent-Type: "
                      "application/json\r\n"
                      "Content-Length: 100\r\nExpect: 100-continue\r\n\r\n")
        << true;
}

void PrivateBackendTest::heldConnectionsKeepNobodyOut()
{
    QFETCH(QByteArray, held);
    QFETCH(bool, signedIn);
    held.replace("__KEY__", backend_.env->anonKey().toUtf8());
    // As many connections as the gateway takes, all of them one anonymous client's.
    const QUrl base(backend_.env->supabaseUrl());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    int settled = 0; // connected, and when a body is announced, answered or closed
    const auto settle = [&settled](QTcpSocket* socket) {
        if (!socket->property("settled").toBool()) {
            socket->setProperty("settled", true);
            ++settled;
        }
    };
    for (int i = 0; i < 512; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = socket.get();
        connect(raw, &QTcpSocket::connected, this, [&, raw] {
            raw->write(held);
            if (held.isEmpty())
                settle(raw);
        });
        connect(raw, &QTcpSocket::readyRead, this, [&, raw] { settle(raw); });
        connect(raw, &QTcpSocket::disconnected, this, [&, raw] { settle(raw); });
        raw->connectToHost(base.host(), quint16(base.port()));
        sockets.push_back(std::move(socket));
    }
    QTRY_COMPARE_WITH_TIMEOUT(settled, 512, 30000);

    const QByteArray request =
        signedIn ? "GET /rest/v1/prompt_history?select=id HTTP/1.1\r\nHost: x\r\napikey: " +
                       backend_.env->anonKey().toUtf8() + "\r\nAuthorization: Bearer " +
                       user_.accessToken.toUtf8() + "\r\n\r\n"
                 : QByteArray("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    const RawReply reply = rawExchange(base, request);
    QVERIFY2(reply.status == 200, reply.head.constData());
}

void PrivateBackendTest::slowBodiesKeepNobodyFromSigningIn_data()
{
    QTest::addColumn<QByteArray>("heldPath"); // where the slow bodies go
    QTest::addColumn<QString>("newcomer");    // "password", "refresh" or "signup"
    const QByteArray rest = "/rest/v1/prompt_history";
    const QByteArray token = "/auth/v1/token?grant_type=password";
    QTest::newRow("slow anonymous bodies, a password sign-in") << rest << "password";
    QTest::newRow("slow anonymous bodies, a token refresh") << rest << "refresh";
    QTest::newRow("slow anonymous bodies, a sign-up") << rest << "signup";
    QTest::newRow("slow sign-in bodies, a password sign-in") << token << "password";
}

// One client with the public key holds 400 bodies, a byte at a time: sign-ins, refreshes and
// sign-ups still go through, or sessions would expire with nobody able to sign back in.
void PrivateBackendTest::slowBodiesKeepNobodyFromSigningIn()
{
    QFETCH(QByteArray, heldPath);
    QFETCH(QString, newcomer);
    // A session to refresh, taken before anything is held.
    const HttpResult session =
        client().send("POST", url("/auth/v1/token?grant_type=password"),
                      GatewayClient::json({{"email", user_.email}, {"password", "correct horse"}}));
    QCOMPARE(session.status, 200);

    const QUrl base(backend_.env->supabaseUrl());
    const QByteArray head =
        "POST " + heldPath + " HTTP/1.1\r\nHost: x\r\napikey: " + backend_.env->anonKey().toUtf8() +
        "\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n{";
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    int sent = 0;
    for (int i = 0; i < 400; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = socket.get();
        connect(raw, &QTcpSocket::connected, this, [&, raw] {
            raw->write(head);
            ++sent;
        });
        raw->connectToHost(base.host(), quint16(base.port()));
        sockets.push_back(std::move(socket));
    }
    QTRY_COMPARE_WITH_TIMEOUT(sent, 400, 30000);
    // Each held body goes on a byte at a time, within the idle time.
    QTimer trickle;
    connect(&trickle, &QTimer::timeout, this, [&] {
        for (const auto& s : sockets) {
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write(" ");
        }
    });
    trickle.start(kIdleSeconds * 1000 / 4);
    QTest::qWait(300);

    QJsonObject body{{"email", user_.email}, {"password", "correct horse"}};
    QByteArray target = "/auth/v1/token?grant_type=password";
    if (newcomer == QLatin1String("refresh")) {
        body = QJsonObject{{"refresh_token", session.object().value("refresh_token")}};
        target = "/auth/v1/token?grant_type=refresh_token";
    } else if (newcomer == QLatin1String("signup")) {
        body.insert("email", GatewayClient::uniqueEmail("newcomer"));
        target = "/auth/v1/signup";
    }
    const QByteArray json = GatewayClient::json(body);
    const RawReply reply =
        rawExchange(base, "POST " + target + " HTTP/1.1\r\nHost: x\r\napikey: " +
                              backend_.env->anonKey().toUtf8() +
                              "\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(json.size()) + "\r\n\r\n" + json);
    QVERIFY2(reply.status == 200, reply.head.constData());
    QVERIFY(reply.body.contains("access_token"));
}

void PrivateBackendTest::anonymousRealtimeSocketsKeepNoUserOut()
{
    std::vector<std::unique_ptr<RealtimeSocket>> anonymous;
    for (int i = 0; i < 256; ++i)
        anonymous.push_back(std::make_unique<RealtimeSocket>(*backend_.env));
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(anonymous.begin(), anonymous.end(), [](const auto& s) { return s->connected; }),
        30000);
    for (auto& s : anonymous)
        s->join("public", {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(anonymous.begin(), anonymous.end(),
                    [](const auto& s) { return s->count("phx_reply", "ok") == 1; }),
        30000);

    RealtimeSocket mine(*backend_.env);
    QTRY_VERIFY_WITH_TIMEOUT(mine.connected, 10000);
    mine.join("mine", user_.accessToken, {"user_id=eq." + user_.id});
    QTRY_VERIFY_WITH_TIMEOUT(mine.count("phx_reply") == 1 || mine.closed, 10000);
    QCOMPARE(mine.count("phx_reply", "ok"), 1);
    QCOMPARE(client()
                 .rest("POST", "conversations", &user_, GatewayClient::json({{"title", "mine"}}))
                 .status,
             201);
    QTRY_COMPARE_WITH_TIMEOUT(mine.count("postgres_changes"), 1, 10000);
}

void PrivateBackendTest::aHeavySubscriberDelaysNobodyElse()
{
    // The heavy subscriber listens with thousands of distinct filters: every change of its own
    // rows costs it several readings.
    const TestUser heavy = client().signUp("heavy");
    std::vector<std::unique_ptr<RealtimeSocket>> heavySockets;
    for (int s = 0; s < 4; ++s) {
        auto socket = std::make_unique<RealtimeSocket>(*backend_.env);
        QTRY_VERIFY_WITH_TIMEOUT(socket->connected, 10000);
        for (int c = 0; c < 100; ++c) {
            QStringList filters;
            for (int b = 0; b < 20; ++b)
                filters.append(QStringLiteral("title=eq.h%1-%2-%3").arg(s).arg(c).arg(b));
            socket->join(QStringLiteral("h%1-%2").arg(s).arg(c), heavy.accessToken, filters);
        }
        heavySockets.push_back(std::move(socket));
    }
    for (const auto& socket : heavySockets)
        QTRY_COMPARE_WITH_TIMEOUT(socket->count("phx_reply", "ok"), 100, 30000);
    RealtimeSocket light(*backend_.env);
    QTRY_VERIFY_WITH_TIMEOUT(light.connected, 10000);
    light.join("light", user_.accessToken, {"user_id=eq." + user_.id});
    QTRY_COMPARE_WITH_TIMEOUT(light.count("phx_reply", "ok"), 1, 10000);

    // A burst of the heavy subscriber's changes, then one of the other user's while the burst
    // is being delivered: the other's comes before the burst is through.
    constexpr int kBurst = 20;
    QJsonArray rows;
    for (int i = 0; i < kBurst; ++i)
        rows.append(QJsonObject{{"title", "h0-0-0"}});
    QCOMPARE(client().rest("POST", "conversations", &heavy, QJsonDocument(rows).toJson()).status,
             201);
    RealtimeSocket& first = *heavySockets.front();
    QTRY_VERIFY_WITH_TIMEOUT(first.count("postgres_changes") >= 1, 30000);
    QCOMPARE(client()
                 .rest("POST", "conversations", &user_, GatewayClient::json({{"title", "light"}}))
                 .status,
             201);
    QTRY_COMPARE_WITH_TIMEOUT(light.count("postgres_changes"), 1, 60000);
    QVERIFY2(
        first.count("postgres_changes") < kBurst,
        qPrintable(
            QStringLiteral("%1 of the burst came first").arg(first.count("postgres_changes"))));
    QTRY_COMPARE_WITH_TIMEOUT(first.count("postgres_changes"), kBurst, 60000);
}

void PrivateBackendTest::schemaChangesReachTheCatalog()
{
    auto status = [&] { return client().send("GET", url("/rest/v1/private_notes")).status; };
    QCOMPARE(status(), 404);
    QVERIFY(backend_.psql("create table public.private_notes (id uuid primary key)"));
    // Granted to nobody: found, then refused.
    QTRY_COMPARE_WITH_TIMEOUT(status(), 401, 5000);
    QVERIFY(backend_.psql("drop table public.private_notes"));
    QTRY_COMPARE_WITH_TIMEOUT(status(), 404, 5000);
}

void PrivateBackendTest::aSlowStatementHoldsNobodyElse()
{
    QVERIFY(
        backend_.psql("create function public.private_sleep(seconds double precision) returns void "
                      "language sql as 'select pg_sleep(seconds)'; "
                      "grant execute on function public.private_sleep(double precision) to anon"));
    QNetworkAccessManager nam;
    auto request = [&](const QString& path) {
        QNetworkRequest r{QUrl(url(path))};
        r.setRawHeader("apikey", backend_.env->anonKey().toUtf8());
        r.setRawHeader("Authorization", "Bearer " + user_.accessToken.toUtf8());
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        return r;
    };
    QList<QString> finished;
    QTRY_VERIFY_WITH_TIMEOUT(
        client().send("POST", url("/rest/v1/rpc/private_sleep"), "{\"seconds\":0}").status == 204,
        5000);
    QNetworkReply* slow =
        nam.post(request("/rest/v1/rpc/private_sleep"), QByteArray("{\"seconds\":4}"));
    connect(slow, &QNetworkReply::finished, this, [&] { finished.append("slow"); });
    QTest::qWait(300); // the slow statement is under way
    QNetworkReply* read = nam.get(request("/rest/v1/vault_documents?select=id"));
    connect(read, &QNetworkReply::finished, this, [&] { finished.append("read"); });
    QNetworkReply* health = nam.get(request("/health"));
    connect(health, &QNetworkReply::finished, this, [&] { finished.append("health"); });
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 15000);
    QCOMPARE(finished.last(), QStringLiteral("slow"));
    QCOMPARE(read->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
    for (QNetworkReply* r : {slow, read, health})
        r->deleteLater();
}

// The switch is the whole backend's, so it is tried here, on a backend no other test uses.
void PrivateBackendTest::signUpsWaitForConfirmationWhenAskedTo()
{
    auto setSwitch = [&](bool on) {
        const HttpResult r =
            client().admin("PUT", "auth-settings", GatewayClient::json({{"confirm_signups", on}}));
        return r.status == 200 && r.object().value("confirm_signups").toBool() == on;
    };
    QVERIFY(setSwitch(true));
    const QString email = GatewayClient::uniqueEmail("confirm");
    const QByteArray credentials =
        GatewayClient::json({{"email", email}, {"password", "correct horse"}});

    // The user alone, no session; the link goes to the mail folder.
    const HttpResult signUp = client().send("POST", url("/auth/v1/signup"), credentials);
    QCOMPARE(signUp.status, 200);
    QVERIFY(!signUp.object().contains("access_token"));
    QCOMPARE(signUp.object().value("email").toString(), email);
    QVERIFY(signUp.object().value("email_confirmed_at").isNull());
    QString link;
    for (const QJsonValue& mail : client().admin("GET", "mail").array()) {
        const QJsonObject m = mail.toObject();
        if (m.value("name").toString().endsWith("-confirmation.eml") &&
            m.value("content").toString().contains("To: " + email))
            link = QRegularExpression("http://\\S+type=signup\\S+")
                       .match(m.value("content").toString())
                       .captured(0);
    }
    QVERIFY(!link.isEmpty());

    const HttpResult early =
        client().send("POST", url("/auth/v1/token?grant_type=password"), credentials);
    QCOMPARE(early.status, 400);
    QCOMPARE(early.object().value("error_code").toString(), QString("email_not_confirmed"));
    // A wrong password learns nothing about the address.
    const HttpResult wrong =
        client().send("POST", url("/auth/v1/token?grant_type=password"),
                      GatewayClient::json({{"email", email}, {"password", "wrong horse"}}));
    QCOMPARE(wrong.object().value("error_code").toString(), QString("invalid_credentials"));

    // The link confirms, once.
    QCOMPARE(client().send("GET", link, {}, {}, false).status, 200);
    QCOMPARE(client().send("GET", link, {}, {}, false).status, 403);
    QCOMPARE(client().send("POST", url("/auth/v1/token?grant_type=password"), credentials).status,
             200);

    // Off again: a sign-up signs in at once.
    QVERIFY(setSwitch(false));
    QVERIFY(!client().signUp("unconfirmed").accessToken.isEmpty());
}

void PrivateBackendTest::aKilledDatabaseLosesNoAnsweredWrite()
{
    // Writers keep four inserts in flight; PostgreSQL is killed once a few hundred are answered.
    QNetworkAccessManager nam;
    QSet<QString> answered;
    QList<QPair<int, QByteArray>> failures;
    bool stopping = false;
    int inFlight = 0;
    std::function<void()> write = [&] {
        if (stopping)
            return;
        const QString id = GatewayClient::newId();
        QNetworkRequest r{QUrl(url("/rest/v1/prompt_history"))};
        r.setRawHeader("apikey", backend_.env->anonKey().toUtf8());
        r.setRawHeader("Authorization", "Bearer " + user_.accessToken.toUtf8());
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.post(r, GatewayClient::json({{"id", id},
                                                                {"user_id", user_.id},
                                                                {"original_intent", "intent"},
                                                                {"generated_prompt", "prompt"}}));
        ++inFlight;
        connect(reply, &QNetworkReply::finished, this, [&, reply, id] {
            --inFlight;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status == 201)
                answered.insert(id);
            else
                failures.append({status, reply->readAll()});
            reply->deleteLater();
            write();
        });
    };
    for (int i = 0; i < 4; ++i)
        write();
    QTRY_VERIFY_WITH_TIMEOUT(answered.size() >= 300, 60000);
    backend_.killDatabase();
    QTRY_VERIFY_WITH_TIMEOUT(failures.size() >= 8, 15000);
    stopping = true;
    QTRY_COMPARE_WITH_TIMEOUT(inFlight, 0, 15000);

    // While the database is down every protocol says so, without a word of SQL.
    for (const auto& [status, body] : std::as_const(failures)) {
        QCOMPARE(status, 503);
        for (const char* sql : {"SELECT", "INSERT", "json_", "FROM", "WHERE"})
            QVERIFY2(!body.contains(sql), body.constData());
    }
    const QList<QPair<QByteArray, QString>> others = {
        {"GET", "/rest/v1/vault_documents?select=id"},
        {"POST", "/rest/v1/rpc/delete_own_account"},
        {"GET", "/storage/v1/object/public/vault-files/" + objectPath_},
        {"GET", "/storage/v1/object/vault-files/" + objectPath_}};
    for (const auto& [method, path] : others) {
        const HttpResult r = client().send(
            method, url(path), {}, {{"Authorization", "Bearer " + user_.accessToken.toUtf8()}});
        QVERIFY2(r.status == 503,
                 qPrintable(path + ": " + QString::number(r.status) + " " + r.body));
    }
    const HttpResult signIn =
        client().send("POST", url("/auth/v1/token?grant_type=password"),
                      GatewayClient::json({{"email", user_.email}, {"password", "correct horse"}}));
    QCOMPARE(signIn.status, 503);

    // Back up: every write that was answered 201 is there.
    QString error;
    QVERIFY2(backend_.start(&error), qPrintable(error));
    client_.emplace(*backend_.env);
    // The gateway finds the database again on its own, a moment after it is back (longer on a
    // busy machine): until then it answers 503.
    QTRY_VERIFY_WITH_TIMEOUT(client().rest("GET", "prompt_history?select=id", &user_).status != 503,
                             60000);
    const HttpResult rows = client().rest("GET", "prompt_history?select=id", &user_);
    QCOMPARE(rows.status, 200);
    QSet<QString> kept;
    for (const QJsonValue& row : rows.array())
        kept.insert(row.toObject().value("id").toString());
    const QSet<QString> lost = answered - kept;
    QVERIFY2(
        lost.isEmpty(),
        qPrintable(
            QStringLiteral("%1 of %2 answered writes lost").arg(lost.size()).arg(answered.size())));
}

void PrivateBackendTest::aRestartedDatabaseCostsNoRequest()
{
    auto signIn = [&] {
        return client().send(
            "POST", url("/auth/v1/token?grant_type=password"),
            GatewayClient::json({{"email", user_.email}, {"password", "correct horse"}}));
    };
    // Every worker has a connection open before the restart: requests in parallel take them all.
    QNetworkAccessManager nam;
    int open = 0;
    for (int i = 0; i < 16; ++i) {
        QNetworkRequest r{QUrl(url("/rest/v1/prompt_history?select=id"))};
        r.setRawHeader("apikey", backend_.env->anonKey().toUtf8());
        r.setRawHeader("Authorization", "Bearer " + user_.accessToken.toUtf8());
        QNetworkReply* reply = nam.get(r);
        connect(reply, &QNetworkReply::finished, this, [&open, reply] {
            open += reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            reply->deleteLater();
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(open, 16, 30000);

    QVERIFY(backend_.restartDatabase());
    for (int i = 0; i < 16; ++i) {
        const HttpResult in = signIn();
        QVERIFY2(in.status == 200, qPrintable(QString::number(in.status) + " " + in.body));
        const HttpResult rows = client().rest("GET", "prompt_history?select=id", &user_);
        QVERIFY2(rows.status == 200, qPrintable(QString::number(rows.status) + " " + rows.body));
    }
}

// A check PostgreSQL makes only at COMMIT: the write is refused after its statement succeeded.
void PrivateBackendTest::aRefusedCommitIsNoSuccess()
{
    QVERIFY(backend_.psql(
        "create table public.private_ledger (id uuid primary key, parent uuid references "
        "public.private_ledger (id) deferrable initially deferred); "
        "grant select, insert on public.private_ledger to authenticated"));
    QTRY_COMPARE_WITH_TIMEOUT(client().rest("GET", "private_ledger?select=id", &user_).status, 200,
                              5000);

    const QString id = GatewayClient::newId();
    const QByteArray orphan = GatewayClient::json({{"id", id}, {"parent", GatewayClient::newId()}});
    const HttpResult refused = client().rest("POST", "private_ledger", &user_, orphan);
    QVERIFY2(refused.status == 409, refused.body.constData());
    QCOMPARE(refused.object().value("code").toString(), QStringLiteral("23503"));
    QVERIFY(refused.object().value("message").toString().contains("private_ledger"));
    QCOMPARE(client().rest("GET", "private_ledger?select=id", &user_).array().size(), 0);

    // The same row with a parent that exists is kept.
    const QByteArray root = GatewayClient::json({{"id", id}, {"parent", id}});
    QCOMPARE(client().rest("POST", "private_ledger", &user_, root).status, 201);
    QCOMPARE(client().rest("GET", "private_ledger?select=id", &user_).array().size(), 1);
    QVERIFY(backend_.psql("drop table public.private_ledger"));
}

// A stop that printed nothing left the user guessing whether anything had run at all.
void PrivateBackendTest::stopSaysWhatItStopped()
{
    int code = -1;
    const QByteArray first = backend_.stopOutput(backend_.dataDir(), &code);
    QCOMPARE(code, 0);
    QVERIFY2(first.startsWith("localbackend: stopped the gateway (pid "), first.constData());
    QVERIFY2(first.contains(" and PostgreSQL ("), first.constData());
    const QByteArray again = backend_.stopOutput(backend_.dataDir(), &code);
    QCOMPARE(code, 0);
    QCOMPARE(again, "localbackend: nothing was running (" + backend_.dataDir().toUtf8() + ")\n");
    const QString never = backend_.dataDir() + QStringLiteral("-never-started");
    QCOMPARE(backend_.stopOutput(never, &code),
             "localbackend: nothing was running (no " + never.toUtf8() + ")\n");
    QCOMPARE(code, 0);
}

QTEST_GUILESS_MAIN(PrivateBackendTest)
#include "PrivateBackendTest.moc"
