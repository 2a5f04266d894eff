// zered-localbackend: the hosted project's protocols over loopback, on a local PostgreSQL.
//
//   zered-localbackend --data-dir DIR --pg-port PORT [--port PORT] [--workers N]
//                      [--idle-timeout SECONDS] [--max-connections N] [--max-rows N]
//
// The secrets are made at first start and kept in DIR/secrets. Everything the gateway writes is
// its owner's alone (folders 0700, files 0600). Once listening, the values the app needs are
// written to DIR/run/env.

#include "Gateway.h"
#include "Jwt.h"
#include "Listener.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTcpServer>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <malloc.h>
#include <sys/stat.h>

using namespace zered::localbackend;

namespace {

bool writePrivate(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(content);
    return file.commit();
}

// Reads a secret, making it on first use.
QByteArray secret(const QString& path, const std::function<QByteArray()>& make)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray value = file.readAll().trimmed();
        if (!value.isEmpty())
            return value;
    }
    const QByteArray value = make();
    if (!writePrivate(path, value + '\n'))
        qFatal("cannot write %s", qPrintable(path));
    return value;
}

QByteArray projectKey(const QString& role, const QByteArray& jwtSecret)
{
    // Fixed times keep the keys stable across restarts: an app configured once keeps working.
    return Jwt::sign(QJsonObject{{"iss", "supabase"},
                                 {"ref", "localbackend"},
                                 {"role", role},
                                 {"iat", 1700000000.0},
                                 {"exp", 2000000000.0}},
                     jwtSecret);
}

} // namespace

int main(int argc, char** argv)
{
    // Stored objects, mail and run files hold the users' data and keys.
    umask(0077);
    // Answers of hundreds of megabytes come and go. Left to itself, glibc raises its mapping
    // threshold to the largest block freed so far (up to 32 MB) and its trim threshold to twice
    // that, after which every worker's arena keeps tens of megabytes for good. Fixed, a block of
    // a megabyte or more is mapped and unmapped on its own, and a freed arena top of more than a
    // few megabytes goes back to the system.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zered-localbackend"));
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"data-dir", "Data folder (secrets, storage, run files).", "dir"});
    parser.addOption({"pg-port", "Port of the local PostgreSQL on 127.0.0.1.", "port"});
    parser.addOption({"port", "Port to listen on (0: any free one).", "port", "0"});
    parser.addOption({"workers", "Request workers, each with its own database connections.", "n",
                      QString::number(std::clamp(QThread::idealThreadCount(), 2, 16))});
    parser.addOption(
        {"idle-timeout", "Seconds before an idle connection is closed.", "seconds", "60"});
    parser.addOption({"max-connections", "Open HTTP connections at most.", "n", "512"});
    parser.addOption({"max-rows",
                      "Rows a table read answers at most, as a hosted project's max-rows "
                      "(1,000 there by default); none unless given.",
                      "n"});
    parser.process(app);
    const QString dataDir = QDir(parser.value("data-dir")).absolutePath();
    if (parser.value("data-dir").isEmpty() || parser.value("pg-port").isEmpty()) {
        fprintf(stderr, "zered-localbackend: --data-dir and --pg-port are required\n");
        return 2;
    }
    QDir().mkpath(dataDir + QStringLiteral("/secrets"));
    QDir().mkpath(dataDir + QStringLiteral("/run"));
    QFile::setPermissions(dataDir + QStringLiteral("/secrets"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    Context context;
    context.dataDir = dataDir;
    if (parser.isSet("max-rows")) {
        bool ok = false;
        const qint64 maxRows = parser.value("max-rows").toLongLong(&ok);
        if (!ok || maxRows < 1) {
            fprintf(stderr, "zered-localbackend: --max-rows takes a number of rows (1 or more)\n");
            return 2;
        }
        context.maxRows = maxRows;
    }
    const QString secrets = dataDir + QStringLiteral("/secrets/");
    context.jwtSecret =
        secret(secrets + QStringLiteral("jwt.secret"), [] { return randomToken(48); });
    context.identitySecret =
        secret(secrets + QStringLiteral("identity.secret"), [] { return randomToken(48); });
    auto token = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1(); };
    context.promptToken =
        QString::fromLatin1(secret(secrets + QStringLiteral("prompt-webhook.token"), token));
    context.treeToken =
        QString::fromLatin1(secret(secrets + QStringLiteral("tree-webhook.token"), token));
    context.anonKey = projectKey(QStringLiteral("anon"), context.jwtSecret);
    context.serviceKey = projectKey(QStringLiteral("service_role"), context.jwtSecret);

    const QByteArray base = "host=127.0.0.1 port=" + parser.value("pg-port").toLatin1() +
                            " dbname=zered connect_timeout=10 application_name=zered-localbackend" +
                            " passfile='" + (secrets + QStringLiteral("pgpass")).toUtf8() + "'";
    DbPool pool(base + " user=zered_admin", base + " user=authenticator",
                qMax(1, parser.value("workers").toInt()));
    {
        // Both logins must work before anything listens, and the catalog is read once.
        DbPool::Scope scope(pool);
        for (Db* db : {&Context::admin(), &Context::api()}) {
            const DbResult probe = db->exec("SELECT 1");
            if (!probe.ok()) {
                fprintf(stderr, "zered-localbackend: cannot reach PostgreSQL: %s\n",
                        logSafe(probe.error->message).constData());
                return 1;
            }
        }
        if (auto e = context.catalog.reload()) {
            fprintf(stderr, "zered-localbackend: cannot read the schema: %s\n",
                    logSafe(e->message).constData());
            return 1;
        }
    }

    HttpServer::Limits limits;
    limits.idle = std::chrono::seconds(qMax(1, parser.value("idle-timeout").toInt()));
    limits.maxConnections = qMax(1, parser.value("max-connections").toInt());
    Gateway gateway(context, pool, limits);
    Listener listener(base + " user=zered_admin");
    QObject::connect(&listener, &Listener::rowChanged, &gateway.realtime(), &Realtime::deliver);
    QObject::connect(&listener, &Listener::schemaChanged, &gateway, &Gateway::schemaChanged);
    QString error;
    if (!listener.start(&error)) {
        fprintf(stderr, "zered-localbackend: cannot listen for changes: %s\n", qPrintable(error));
        return 1;
    }
    quint16 port = gateway.listen(QHostAddress::LocalHost, parser.value("port").toUShort());
    if (port == 0)
        port = gateway.listen(QHostAddress::LocalHost, 0);
    if (port == 0) {
        fprintf(stderr, "zered-localbackend: cannot listen on 127.0.0.1\n");
        return 1;
    }
    context.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);

    const QString env =
        QStringLiteral("ZERED_SUPABASE_URL=%1\n").arg(context.baseUrl) +
        QStringLiteral("ZERED_SUPABASE_ANON_KEY=%1\n").arg(QString::fromLatin1(context.anonKey)) +
        QStringLiteral("ZERED_PROMPT_WEBHOOK_URL=%1/webhook/%2\n")
            .arg(context.baseUrl, context.promptToken) +
        QStringLiteral("ZERED_TREE_INDEX_WEBHOOK_URL=%1/webhook/%2\n")
            .arg(context.baseUrl, context.treeToken) +
        QStringLiteral("ZERED_LOCALBACKEND_ADMIN_URL=%1/admin\n").arg(context.baseUrl) +
        QStringLiteral("ZERED_LOCALBACKEND_IDENTITY_URL=%1/identity/authorize\n")
            .arg(context.baseUrl)
        // Sign in with Apple through the local identity issuer (its tokens' audience).
        + QStringLiteral("ZERED_APPLE_CLIENT_ID=local.zered\n") +
        QStringLiteral("ZERED_APPLE_AUTHORIZE_URL=%1/identity/authorize\n").arg(context.baseUrl) +
        QStringLiteral("ZERED_LOCALBACKEND_SERVICE_KEY=%1\n")
            .arg(QString::fromLatin1(context.serviceKey));
    writePrivate(dataDir + QStringLiteral("/run/gateway.port"), QByteArray::number(port) + '\n');
    if (!writePrivate(dataDir + QStringLiteral("/run/env"), env.toUtf8())) {
        fprintf(stderr, "zered-localbackend: cannot write %s/run/env\n", qPrintable(dataDir));
        return 1;
    }
    printf("zered-localbackend listening on %s\n", qPrintable(context.baseUrl));
    fflush(stdout);
    return app.exec();
}
