// Reads behind a row cap: this local backend answers at most 1,000 rows a read, as hosted projects
// do unless told otherwise. A Vault and a history several times that size still come back whole,
// in order, each row once.

#include "../../support/SignedInClient.h"
#include "SignedInClient.h"

#include "backend/PromptHistoryStore.h"
#include "backend/VaultService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <algorithm>
#include <functional>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::GatewayClient;
using zered::testsupport::HttpResult;
using zered::testsupport::LocalBackendEnv;
using zered::testsupport::TestUser;

namespace {
constexpr int rowCap = 1000;
constexpr int documentCount = 3500;
constexpr int historyCount = 2500;

// Newest first, then by id: the order both lists are read in. Three rows share each second, so
// pages end inside ties of the time.
struct Dated
{
    QDateTime when;
    QUuid id;
};

QList<QUuid> newestFirst(QList<Dated> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Dated& a, const Dated& b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.id.toString(QUuid::WithoutBraces) < b.id.toString(QUuid::WithoutBraces);
    });
    QList<QUuid> ids;
    for (const Dated& row : rows)
        ids.append(row.id);
    return ids;
}

// `count` history entries of a user, three to a second going back from `newest`; their times and
// ids go to `dated`.
QJsonArray historyRows(int count, const QUuid& userId, const QDateTime& newest, QList<Dated>& dated)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        PromptHistoryItem item;
        item.id = QUuid::createUuid();
        item.originalIntent = QStringLiteral("Intent %1").arg(i);
        item.generatedPrompt = QStringLiteral("Prompt %1").arg(i);
        item.timestamp = newest.addSecs(-(i / 3));
        dated.append({item.timestamp, item.id});
        rows.append(PromptHistoryStore::insertRow(item, userId));
    }
    return rows;
}

// The way to the backend for a client, that passes its requests on unchanged, and makes a write
// of the test's own just before the second read of a table: between the first two pages of a
// read.
class WriteBetweenPages : public QObject
{
public:
    WriteBetweenPages(QString upstream, QString table, std::function<void()> write)
        : upstream_(upstream.toUtf8())
        , path_(QStringLiteral("/rest/v1/") + table)
        , write_(std::move(write))
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
    }

private:
    QTcpServer server_;
    QNetworkAccessManager network_;
    QByteArray upstream_;
    QString path_;
    std::function<void()> write_;
    QHash<QTcpSocket*, QByteArray> received_;
    int reads_ = 0;

    void serve(QTcpSocket* socket)
    {
        QByteArray& received = received_[socket];
        received += socket->readAll();
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = received.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        QNetworkRequest request(QUrl::fromEncoded(upstream_ + target));
        qsizetype length = 0;
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name != "host" && name != "connection" && name != "accept-encoding")
                request.setRawHeader(name, value);
        }
        if (received.size() < headEnd + 4 + length)
            return;
        const QByteArray body = received.mid(headEnd + 4, length);
        received.remove(0, headEnd + 4 + length);
        if (method == "GET" && QUrl::fromEncoded(target).path() == path_ && ++reads_ == 2)
            write_();
        QNetworkReply* reply = network_.sendCustomRequest(request, method, body);
        connect(reply, &QNetworkReply::finished, socket, [socket, reply] {
            reply->deleteLater();
            const QByteArray answer = reply->readAll();
            QByteArray head =
                "HTTP/1.1 " +
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toByteArray() + " " +
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray() + "\r\n";
            for (const QByteArray& name :
                 {QByteArray("Content-Type"), QByteArray("Content-Range")}) {
                if (reply->hasRawHeader(name))
                    head += name + ": " + reply->rawHeader(name) + "\r\n";
            }
            head += "Content-Length: " + QByteArray::number(answer.size()) + "\r\n\r\n";
            socket->write(head + answer);
        });
    }
};
} // namespace

class RowCapIntegrationTest : public QObject
{
    Q_OBJECT

private:
    std::optional<LocalBackendEnv> env;
    std::optional<GatewayClient> gateway;
    TestUser user;
    std::unique_ptr<SupabaseClient> client;
    QUuid userId;
    QList<QUuid> documents; // in the order the Vault lists them
    QList<QUuid> history;   // in the order the history lists them

    void insert(const QString& table, const QJsonArray& rows) { insert(*client, table, rows); }
    static void insert(SupabaseClient& as, const QString& table, const QJsonArray& rows)
    {
        // In parts: one body of thousands of rows is no request a client sends.
        for (qsizetype at = 0; at < rows.size(); at += 500) {
            QJsonArray part;
            for (qsizetype i = at; i < std::min(rows.size(), at + 500); ++i)
                part.append(rows[i]);
            awaitTask(as.from(table).insert(part).execute());
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        env = LocalBackendEnv::loadFrom(QStringLiteral(ZERED_ROWCAP_ENV_FILE));
        if (!env)
            QSKIP(
                "no row-capped local backend: run through ctest (fixture \"localbackend_rowcap\")");
        gateway.emplace(*env);
        user = gateway->signUp("rowcap");
        QVERIFY(!user.accessToken.isEmpty());
        userId = QUuid::fromString(user.id);
        client = zered::testsupport::signedInClient(*env, user);

        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
        QList<Dated> dated;
        QJsonArray rows;
        for (int i = 0; i < documentCount; ++i) {
            const Dated row{base.addSecs(-(i / 3)), QUuid::createUuid()};
            dated.append(row);
            rows.append(QJsonObject{{"id", row.id.toString(QUuid::WithoutBraces)},
                                    {"user_id", user.id},
                                    {"title", QStringLiteral("Document %1").arg(i)},
                                    {"category", "document"},
                                    {"created_at", row.when.toString(Qt::ISODateWithMs)}});
        }
        insert(QStringLiteral("vault_documents"), rows);
        documents = newestFirst(dated);

        dated.clear();
        insert(QStringLiteral("prompt_history"), historyRows(historyCount, userId, base, dated));
        history = newestFirst(dated);
    }

    // What the gateway answers: never more than its cap, and a Content-Range that says so.
    void theGatewayAnswersAtMostItsCap_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QByteArray>("range");
        QTest::newRow("no limit") << "" << false << 200 << rowCap << QByteArray("0-999/*");
        QTest::newRow("a limit over the cap, counted")
            << "&limit=5000" << true << 206 << rowCap << QByteArray("0-999/3500");
        QTest::newRow("a limit under the cap")
            << "&limit=10" << true << 206 << 10 << QByteArray("0-9/3500");
        QTest::newRow("the last rows")
            << "&limit=5000&offset=3000" << true << 206 << 500 << QByteArray("3000-3499/3500");
    }
    void theGatewayAnswersAtMostItsCap()
    {
        QFETCH(QString, query);
        QFETCH(bool, counted);
        QFETCH(int, status);
        QFETCH(int, rows);
        QFETCH(QByteArray, range);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (counted)
            headers.append(qMakePair(QByteArray("Prefer"), QByteArray("count=exact")));
        const HttpResult r =
            gateway->rest("GET", "vault_documents?select=id&order=created_at.desc,id.asc" + query,
                          &user, {}, headers);
        QCOMPARE(r.status, status);
        QCOMPARE(r.array().size(), rows);
        QCOMPARE(r.header("Content-Range"), range);
    }

    void aWholeVaultIsRead()
    {
        VaultService vault(*client, QUrl(env->treeIndexWebhookUrl()));
        const QList<VaultDocument> read = awaitTask(vault.fetchDocuments(userId));
        QList<QUuid> ids;
        for (const VaultDocument& document : read)
            ids.append(document.id);
        QCOMPARE(ids.size(), documentCount);
        QCOMPARE(ids, documents);
    }

    void aWholeHistoryIsRead()
    {
        PromptHistoryStore store(*client);
        awaitTask(store.load(userId));
        QVERIFY(!store.loadError());
        QList<QUuid> ids;
        for (const PromptHistoryItem& item : store.history())
            ids.append(item.id);
        QCOMPARE(ids.size(), historyCount);
        QCOMPARE(ids, history);
    }

    // Two pages' worth of history, and an entry stored (as an owed one is sent again while the
    // history loads, with its own time) between the first page and the second, among the rows
    // of the second: every older entry is still read, and so is the new one.
    void anEntryStoredBetweenPagesHidesNoOther()
    {
        const TestUser owner = gateway->signUp("rowcap-written");
        QVERIFY(!owner.accessToken.isEmpty());
        const QUuid ownerId = QUuid::fromString(owner.id);
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
        QList<Dated> dated;
        insert(*zered::testsupport::signedInClient(*env, owner), QStringLiteral("prompt_history"),
               historyRows(2 * rowCap, ownerId, base, dated));

        PromptHistoryItem owed;
        owed.id = QUuid::createUuid();
        owed.originalIntent = QStringLiteral("Owed");
        owed.generatedPrompt = QStringLiteral("Owed prompt");
        owed.timestamp = base.addSecs(-500); // the time of the 1,500th entry
        const QList<QUuid> old = newestFirst(dated);
        dated.append({owed.timestamp, owed.id});
        const QList<QUuid> expected = newestFirst(dated);

        int stored = 0;
        WriteBetweenPages way(env->supabaseUrl(), QStringLiteral("prompt_history"), [&] {
            stored =
                gateway
                    ->rest("POST", "prompt_history", &owner,
                           QJsonDocument(PromptHistoryStore::insertRow(owed, ownerId)).toJson())
                    .status;
        });
        QVERIFY(way.listen());
        const auto reader = zered::testsupport::signedInClient(
            way.url(), env->anonKey(), ownerId, owner.accessToken, owner.refreshToken, owner.email);
        PromptHistoryStore store(*reader);
        awaitTask(store.load(ownerId));
        QVERIFY(!store.loadError());
        QCOMPARE(stored, 201); // made between the first two pages
        QList<QUuid> ids;
        for (const PromptHistoryItem& item : store.history())
            ids.append(item.id);
        QCOMPARE(ids.size(), old.size() + 1);
        QCOMPARE(ids, expected);
    }
};

QTEST_GUILESS_MAIN(RowCapIntegrationTest)
#include "RowCapIntegrationTest.moc"
