// Reads behind a row cap: this local backend answers at most 1,000 rows a read, as hosted projects
// do unless told otherwise. A Vault and a history several times that size still come back whole,
// in order, each row once.

#include "../../support/SignedInClient.h"
#include "SignedInClient.h"

#include "backend/PromptHistoryStore.h"
#include "backend/VaultService.h"
#include "platform/Log.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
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
constexpr int folderCount = 2500;

// Newest first, then by id: the order both lists are read in. Three rows share each second, so
// pages end inside ties of the time.
struct Dated
{
    QDateTime when;
    QUuid id;
};

QList<QUuid> inOrder(QList<Dated> rows, bool newestFirst)
{
    std::sort(rows.begin(), rows.end(), [newestFirst](const Dated& a, const Dated& b) {
        if (a.when != b.when)
            return newestFirst ? a.when > b.when : a.when < b.when;
        return a.id.toString(QUuid::WithoutBraces) < b.id.toString(QUuid::WithoutBraces);
    });
    QList<QUuid> ids;
    for (const Dated& row : rows)
        ids.append(row.id);
    return ids;
}

QList<QUuid> newestFirst(QList<Dated> rows)
{
    return inOrder(std::move(rows), true);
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

// The ids of a list read, in order, and whether the read stopped short.
template <typename T>
std::pair<QList<QUuid>, std::optional<ShortRead>> idsAndShortRead(const ListRead<T>& read)
{
    QList<QUuid> ids;
    for (const T& item : read.items)
        ids.append(item.id);
    return {ids, read.shortRead};
}

// The way to the backend for a client: passes its requests on unchanged, and notes the limit of
// each read of one table. A write of the test's own can be made just before a given read of that
// table, and those reads can lose their paging filter ("or", "and"), as a server that does not
// read it answers them.
class Relay : public QObject
{
public:
    Relay(QString upstream, QString table)
        : upstream_(upstream.toUtf8())
        , path_(QStringLiteral("/rest/v1/") + table)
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
    // Counted from 1.
    void beforeRead(int read, std::function<void()> write) { writes_.insert(read, write); }
    void dropPagingFilter() { dropFilter_ = true; }
    // The limits the reads of the table asked for, in order.
    const QStringList& limits() const { return limits_; }

private:
    QTcpServer server_;
    QNetworkAccessManager network_;
    QByteArray upstream_;
    QString path_;
    QHash<int, std::function<void()>> writes_;
    bool dropFilter_ = false;
    QHash<QTcpSocket*, QByteArray> received_;
    QStringList limits_;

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
        QByteArray target = requestLine.value(1);
        QList<std::pair<QByteArray, QByteArray>> headers;
        qsizetype length = 0;
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name != "host" && name != "connection" && name != "accept-encoding")
                headers.append({name, value});
        }
        if (received.size() < headEnd + 4 + length)
            return;
        const QByteArray body = received.mid(headEnd + 4, length);
        received.remove(0, headEnd + 4 + length);
        if (method == "GET" && QUrl::fromEncoded(target).path() == path_) {
            limits_.append(QUrlQuery(QUrl::fromEncoded(target)).queryItemValue("limit"));
            if (const auto write = writes_.constFind(int(limits_.size())); write != writes_.cend())
                (*write)();
            if (dropFilter_) {
                const qsizetype question = target.indexOf('?');
                QList<QByteArray> kept;
                for (const QByteArray& item : target.mid(question + 1).split('&')) {
                    if (!item.startsWith("or=") && !item.startsWith("and="))
                        kept.append(item);
                }
                target = target.left(question + 1) + kept.join('&');
            }
        }
        QNetworkRequest request(QUrl::fromEncoded(upstream_ + target));
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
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
    QList<QUuid> folders;   // in the order the folder row lists them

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

    // A client of the user whose requests go through `way`.
    std::unique_ptr<SupabaseClient> clientThrough(const Relay& way, const TestUser& who) const
    {
        return zered::testsupport::signedInClient(way.url(), env->anonKey(),
                                                  QUuid::fromString(who.id), who.accessToken,
                                                  who.refreshToken, who.email);
    }

    // `count` history entries of the owner, stored by the owner, three to a second going back
    // from `newest`; newest first.
    QList<QUuid> storeHistory(const TestUser& owner, int count, const QDateTime& newest,
                              QList<Dated>& dated)
    {
        insert(*zered::testsupport::signedInClient(*env, owner), QStringLiteral("prompt_history"),
               historyRows(count, QUuid::fromString(owner.id), newest, dated));
        return newestFirst(dated);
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

        dated.clear();
        rows = QJsonArray();
        for (int i = 0; i < folderCount; ++i) {
            const Dated row{base.addSecs(i / 3), QUuid::createUuid()};
            dated.append(row);
            rows.append(QJsonObject{{"id", row.id.toString(QUuid::WithoutBraces)},
                                    {"user_id", user.id},
                                    {"name", QStringLiteral("Folder %1").arg(i)},
                                    {"created_at", row.when.toString(Qt::ISODateWithMs)}});
        }
        insert(QStringLiteral("vault_folders"), rows);
        folders = inOrder(dated, false);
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

    void aWholeFolderListIsRead()
    {
        VaultService vault(*client, QUrl(env->treeIndexWebhookUrl()));
        QList<QUuid> ids;
        for (const VaultFolder& folder : awaitTask(vault.fetchFolders(userId)))
            ids.append(folder.id);
        QCOMPARE(ids.size(), folderCount);
        QCOMPARE(ids, folders);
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
        storeHistory(owner, 2 * rowCap, base, dated);

        PromptHistoryItem owed;
        owed.id = QUuid::createUuid();
        owed.originalIntent = QStringLiteral("Owed");
        owed.generatedPrompt = QStringLiteral("Owed prompt");
        owed.timestamp = base.addSecs(-500); // the time of the 1,500th entry
        const QList<QUuid> old = newestFirst(dated);
        dated.append({owed.timestamp, owed.id});
        const QList<QUuid> expected = newestFirst(dated);

        int stored = 0;
        Relay way(env->supabaseUrl(), QStringLiteral("prompt_history"));
        way.beforeRead(2, [&] {
            stored =
                gateway
                    ->rest("POST", "prompt_history", &owner,
                           QJsonDocument(PromptHistoryStore::insertRow(owed, ownerId)).toJson())
                    .status;
        });
        QVERIFY(way.listen());
        const auto reader = clientThrough(way, owner);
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

    // Three pages' worth of history; after the first page 1,999 of the 2,000 unread entries are
    // deleted, after the second 300 older ones stored. The second page, one entry long, held all
    // there was: the third is as long as the first, and reads the 300.
    void entriesDeletedBetweenPagesLeaveThePagesLong()
    {
        const TestUser owner = gateway->signUp("rowcap-deleted");
        QVERIFY(!owner.accessToken.isEmpty());
        const QUuid ownerId = QUuid::fromString(owner.id);
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
        QList<Dated> dated;
        const QList<QUuid> stored = storeHistory(owner, 3 * rowCap, base, dated);
        QList<Dated> olderDated;
        const QJsonArray older = historyRows(300, ownerId, base.addDays(-1), olderDated);

        Relay way(env->supabaseUrl(), QStringLiteral("prompt_history"));
        int deleted = 0;
        way.beforeRead(2, [&] {
            for (qsizetype at = rowCap; at < stored.size() - 1; at += 100) {
                QStringList ids;
                for (qsizetype i = at; i < std::min(at + 100, stored.size() - 1); ++i)
                    ids.append(stored[i].toString(QUuid::WithoutBraces));
                deleted += int(gateway
                                   ->rest("DELETE",
                                          "prompt_history?select=id&id=in.(" + ids.join(',') + ")",
                                          &owner, {}, {{"Prefer", "return=representation"}})
                                   .array()
                                   .size());
            }
        });
        int olderStored = 0;
        way.beforeRead(3, [&] {
            olderStored =
                gateway->rest("POST", "prompt_history", &owner, QJsonDocument(older).toJson())
                    .status;
        });
        QVERIFY(way.listen());
        const auto reader = clientThrough(way, owner);
        // Rows as large as a Vault's: no page may hold the 2,000 left after the first.
        reader->setMaxResponseBytes(1000 * 1000);
        PromptHistoryStore store(*reader);
        awaitTask(store.load(ownerId));
        QVERIFY(!store.loadError());
        QCOMPARE(deleted, 1999);
        QCOMPARE(olderStored, 201);
        QList<QUuid> expected = stored.mid(0, rowCap);
        expected.append(stored.last());
        expected.append(newestFirst(olderDated));
        QList<QUuid> ids;
        for (const PromptHistoryItem& item : store.history())
            ids.append(item.id);
        QCOMPARE(ids, expected);
        QCOMPARE(way.limits().size(), 3);
        QCOMPARE(way.limits()[2], way.limits()[1]);
    }

    // A server that does not read the paging filter answers the first thousand entries to every
    // page: the history ends with them, each once, and the load ends.
    void aServerThatIgnoresThePagingFilterEndsTheLoad()
    {
        Relay way(env->supabaseUrl(), QStringLiteral("prompt_history"));
        way.dropPagingFilter();
        QVERIFY(way.listen());
        const auto reader = clientThrough(way, user);
        PromptHistoryStore store(*reader);
        LogCapture log;
        awaitTask(store.load(userId));
        QVERIFY(!store.loadError());
        QList<QUuid> ids;
        for (const PromptHistoryItem& item : store.history())
            ids.append(item.id);
        QCOMPARE(ids, history.mid(0, rowCap));
        QCOMPARE(way.limits().size(), 2);
        QCOMPARE(
            log.countStartingWith("[SupabaseRest] The server answered only rows already read of "
                                  "\"prompt_history\""),
            1);
        // The screens tell it: a thousand of the server's count.
        QCOMPARE(store.shortRead(), std::optional(ShortRead{rowCap, historyCount}));
    }

    // The same for the Vault's documents and folders: each list holds the first thousand, once
    // each, and says its read stopped short of the server's count.
    void aVaultReadOfAServerThatIgnoresThePagingFilterSaysItStoppedShort_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("documents") << "vault_documents";
        QTest::newRow("folders") << "vault_folders";
    }
    void aVaultReadOfAServerThatIgnoresThePagingFilterSaysItStoppedShort()
    {
        QFETCH(QString, table);
        Relay way(env->supabaseUrl(), table);
        way.dropPagingFilter();
        QVERIFY(way.listen());
        const auto reader = clientThrough(way, user);
        VaultService vault(*reader, QUrl(env->treeIndexWebhookUrl()));
        const bool ofDocuments = table == "vault_documents";
        const auto [ids, shortRead] =
            ofDocuments ? idsAndShortRead(awaitTask(vault.fetchDocumentList(userId)))
                        : idsAndShortRead(awaitTask(vault.fetchFolderList(userId)));
        QCOMPARE(ids, (ofDocuments ? documents : folders).mid(0, rowCap));
        QCOMPARE(shortRead,
                 std::optional(ShortRead{rowCap, ofDocuments ? documentCount : folderCount}));
        QCOMPARE(way.limits().size(), 2);
    }

    // Thirty documents of 25 kB each under a 640 KiB answer cap (as thirty of 2.5 MB under the
    // 64 MiB one): the first page, asked for a thousand, is refused; the next ones hold half of
    // the thirty it held.
    void aRefusedPageIsFollowedByPagesOfHalfItsRows()
    {
        const TestUser owner = gateway->signUp("rowcap-large");
        QVERIFY(!owner.accessToken.isEmpty());
        const QUuid ownerId = QUuid::fromString(owner.id);
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-30);
        QList<Dated> dated;
        QJsonArray rows;
        for (int i = 0; i < 30; ++i) {
            const Dated row{base.addSecs(-i), QUuid::createUuid()};
            dated.append(row);
            rows.append(QJsonObject{{"id", row.id.toString(QUuid::WithoutBraces)},
                                    {"user_id", owner.id},
                                    {"title", QStringLiteral("Document %1").arg(i)},
                                    {"content_text", QString(25000, QLatin1Char('x'))},
                                    {"category", "document"},
                                    {"created_at", row.when.toString(Qt::ISODateWithMs)}});
        }
        insert(*zered::testsupport::signedInClient(*env, owner), QStringLiteral("vault_documents"),
               rows);

        Relay way(env->supabaseUrl(), QStringLiteral("vault_documents"));
        QVERIFY(way.listen());
        const auto reader = clientThrough(way, owner);
        reader->setMaxResponseBytes(640 * 1024);
        VaultService vault(*reader, QUrl(env->treeIndexWebhookUrl()));
        QList<QUuid> ids;
        for (const VaultDocument& document : awaitTask(vault.fetchDocuments(ownerId)))
            ids.append(document.id);
        QCOMPARE(ids, newestFirst(dated));
        // The refused page, the count of the rows it held, and two pages of fifteen.
        QCOMPARE(way.limits(), (QStringList{"1000", "0", "15", "15"}));
    }
};

QTEST_GUILESS_MAIN(RowCapIntegrationTest)
#include "RowCapIntegrationTest.moc"
