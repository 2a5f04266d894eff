// Reads behind a row cap: this local backend answers at most 1,000 rows a read, as hosted projects
// do unless told otherwise. A Vault and a history several times that size still come back whole,
// in order, each row once.

#include "SignedInClient.h"

#include "backend/PromptHistoryStore.h"
#include "backend/VaultService.h"

#include <QJsonArray>
#include <QtTest>
#include <algorithm>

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

    void insert(const QString& table, const QJsonArray& rows)
    {
        // In parts: one body of thousands of rows is no request a client sends.
        for (qsizetype at = 0; at < rows.size(); at += 500) {
            QJsonArray part;
            for (qsizetype i = at; i < std::min(rows.size(), at + 500); ++i)
                part.append(rows[i]);
            awaitTask(client->from(table).insert(part).execute());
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
        rows = {};
        for (int i = 0; i < historyCount; ++i) {
            PromptHistoryItem item;
            item.id = QUuid::createUuid();
            item.originalIntent = QStringLiteral("Intent %1").arg(i);
            item.generatedPrompt = QStringLiteral("Prompt %1").arg(i);
            item.timestamp = base.addSecs(-(i / 3));
            dated.append({item.timestamp, item.id});
            rows.append(PromptHistoryStore::insertRow(item, userId));
        }
        insert(QStringLiteral("prompt_history"), rows);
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
};

QTEST_GUILESS_MAIN(RowCapIntegrationTest)
#include "RowCapIntegrationTest.moc"
