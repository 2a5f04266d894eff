// Two users on one backend: the second must never see, change, delete, receive or overwrite
// what belongs to the first.

#include "GatewayClient.h"

#include <QSignalSpy>
#include <QWebSocket>

using namespace zered::testsupport;

namespace {

QJsonObject document(const TestUser& owner, const QString& id, const QString& title)
{
    return QJsonObject{{"id", id.toUpper()}, // the client writes upper-case UUIDs
                       {"user_id", owner.id.toUpper()},
                       {"title", title},
                       {"category", "note"},
                       {"tags", QJsonArray{"mine"}},
                       {"source", "manual_upload"}};
}

// A realtime subscriber, driven synchronously.
class Subscriber
{
public:
    Subscriber(const LocalBackendEnv& env, const QString& token, const QString& table,
               const QString& event, const QString& filter)
    {
        QString ws = env.supabaseUrl();
        ws.replace(QLatin1String("http://"), QLatin1String("ws://"));
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            messages_.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QSignalSpy connected(&socket_, &QWebSocket::connected);
        socket_.open(QUrl(ws + QStringLiteral("/realtime/v1/websocket?apikey=") + env.anonKey() +
                          QStringLiteral("&vsn=1.0.0")));
        connected.wait(5000); // a failed connection shows as the missing join reply below
        QJsonObject change{{"event", event}, {"schema", "public"}, {"table", table}};
        if (!filter.isEmpty())
            change.insert("filter", filter);
        topic_ = QStringLiteral("realtime:public:") + table;
        socket_.sendTextMessage(QString::fromUtf8(GatewayClient::json(QJsonObject{
            {"topic", topic_},
            {"event", "phx_join"},
            {"payload",
             QJsonObject{{"config", QJsonObject{{"postgres_changes", QJsonArray{change}}}},
                         {"access_token", token}}},
            {"ref", "1"},
            {"join_ref", "1"}})));
        QTRY_VERIFY_WITH_TIMEOUT(!find("phx_reply").isEmpty(), 5000);
    }

    QJsonObject find(const QString& event) const
    {
        for (const QJsonObject& m : messages_) {
            if (m.value("event").toString() == event)
                return m;
        }
        return {};
    }
    QList<QJsonObject> changes() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& m : messages_) {
            if (m.value("event").toString() == QLatin1String("postgres_changes"))
                out.append(m);
        }
        return out;
    }
    void heartbeat()
    {
        socket_.sendTextMessage(
            QStringLiteral(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"hb"})"));
    }
    int count() const { return int(messages_.size()); }

private:
    QWebSocket socket_;
    QString topic_;
    QList<QJsonObject> messages_;
};

} // namespace

class RowSecurityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tablesAnswerOnlyTheirOwner();
    void anonymousCallersReachNoRows();
    void filesCanBeWrittenOnlyByTheirOwner();
    void realtimeDeliversOnlyToTheOwner();
    void deletingAnAccountTakesItsRowsAndFiles();
};

void RowSecurityTest::tablesAnswerOnlyTheirOwner()
{
    REQUIRE_LOCAL_BACKEND(client);
    TestUser a = client.signUp("owner");
    TestUser b = client.signUp("other");
    QVERIFY(!a.accessToken.isEmpty() && !b.accessToken.isEmpty());

    const QString docId = GatewayClient::newId();
    QCOMPARE(client
                 .rest("POST", "vault_documents", &a,
                       GatewayClient::json(document(a, docId, "Private plan")))
                 .status,
             201);
    const QString folderId = GatewayClient::newId();
    QCOMPARE(client
                 .rest("POST", "vault_folders", &a,
                       GatewayClient::json(
                           QJsonObject{{"id", folderId}, {"user_id", a.id}, {"name", "A"}}))
                 .status,
             201);

    // B reads nothing of A's, neither by owner nor by id.
    QCOMPARE(client.rest("GET", "vault_documents?select=id&user_id=eq." + a.id, &b).array().size(),
             0);
    QCOMPARE(client.rest("GET", "vault_documents?select=id&id=eq." + docId, &b).array().size(), 0);
    QCOMPARE(client.rest("GET", "vault_folders?select=id", &b).array().size(), 0);

    // B's update and delete match no row and change nothing.
    const HttpResult patched =
        client.rest("PATCH", "vault_documents?id=eq." + docId, &b, R"({"title":"Taken over"})",
                    {{"Prefer", "return=representation"}});
    QCOMPARE(patched.status, 200);
    QCOMPARE(patched.array().size(), 0);
    QCOMPARE(client.rest("DELETE", "vault_documents?id=eq." + docId, &b).status, 204);
    const QJsonArray still =
        client.rest("GET", "vault_documents?select=title&id=eq." + docId, &a).array();
    QCOMPARE(still.size(), 1);
    QCOMPARE(still[0].toObject().value("title").toString(), QStringLiteral("Private plan"));

    // B cannot write rows in A's name, nor file a document into A's folder.
    QCOMPARE(client
                 .rest("POST", "vault_documents", &b,
                       GatewayClient::json(document(a, GatewayClient::newId(), "Forged")))
                 .status,
             403);
    QJsonObject intoAFolder = document(b, GatewayClient::newId(), "Mine");
    intoAFolder.insert("folder_id", folderId);
    QCOMPARE(client.rest("POST", "vault_documents", &b, GatewayClient::json(intoAFolder)).status,
             403);

    // An upsert on A's id is an update B may not make.
    const HttpResult upsert = client.rest("POST", "vault_documents", &b,
                                          GatewayClient::json(document(b, docId, "Overwrite")),
                                          {{"Prefer", "resolution=merge-duplicates"}});
    QVERIFY2(upsert.status == 403 || upsert.status == 409, upsert.body.constData());
    QCOMPARE(client.rest("GET", "vault_documents?select=title&id=eq." + docId, &a)
                 .array()[0]
                 .toObject()
                 .value("title")
                 .toString(),
             QStringLiteral("Private plan"));

    // B may not answer A's permission requests either.
    const HttpResult filed =
        client.admin("POST", "permission-requests",
                     GatewayClient::json(QJsonObject{{"user_id", a.id}, {"key_name", "API"}}));
    QCOMPARE(filed.status, 201);
    const QString requestId = filed.object().value("id").toString();
    const HttpResult answer =
        client.rest("PATCH", "permission_requests?id=eq." + requestId, &b,
                    R"({"status":"granted"})", {{"Prefer", "return=representation"}});
    QCOMPARE(answer.array().size(), 0);
    QCOMPARE(client.rest("GET", "permission_requests?select=status&id=eq." + requestId, &a)
                 .array()[0]
                 .toObject()
                 .value("status")
                 .toString(),
             QStringLiteral("pending"));
}

void RowSecurityTest::anonymousCallersReachNoRows()
{
    REQUIRE_LOCAL_BACKEND(client);
    const HttpResult read = client.rest("GET", "prompt_history?select=id", nullptr);
    QCOMPARE(read.status, 401);
    QCOMPARE(read.object().value("code").toString(), QStringLiteral("42501"));
    QCOMPARE(
        client.send("GET", client.env().supabaseUrl() + "/rest/v1/prompt_history", {}, {}, false)
            .status,
        401);
    QCOMPARE(client
                 .send("GET", client.env().supabaseUrl() + "/rest/v1/prompt_history", {},
                       {{"apikey", "not-a-key"}}, false)
                 .status,
             401);
}

void RowSecurityTest::filesCanBeWrittenOnlyByTheirOwner()
{
    REQUIRE_LOCAL_BACKEND(client);
    TestUser a = client.signUp("files-a");
    TestUser b = client.signUp("files-b");
    const QString base = client.env().supabaseUrl() + QStringLiteral("/storage/v1/object/");
    const QString path = a.id + QLatin1Char('/') + GatewayClient::newId() + QStringLiteral(".pdf");
    auto upload = [&](const TestUser& who, const QString& objectPath, const QByteArray& bytes,
                      bool upsert) {
        return client.send("POST", base + QStringLiteral("vault-files/") + objectPath, bytes,
                           {{"Authorization", "Bearer " + who.accessToken.toUtf8()},
                            {"Content-Type", "application/pdf"},
                            {"x-upsert", upsert ? "true" : "false"}});
    };
    QCOMPARE(upload(a, path, "%PDF-original", false).status, 200);
    QCOMPARE(upload(a, path, "%PDF-again", false).status, 409); // no upsert: existing stays

    QCOMPARE(upload(b, path, "%PDF-forged", true).status, 403);
    QCOMPARE(upload(b, path, "%PDF-forged", false).status, 403);
    QCOMPARE(upload(b, a.id + QStringLiteral("/new.pdf"), "%PDF-forged", true).status, 403);
    const HttpResult removal =
        client.send("DELETE", base + QStringLiteral("vault-files"),
                    GatewayClient::json(QJsonObject{{"prefixes", QJsonArray{path}}}),
                    {{"Authorization", "Bearer " + b.accessToken.toUtf8()}});
    QCOMPARE(removal.status, 200);
    QCOMPARE(removal.array().size(), 0);

    const HttpResult pub =
        client.send("GET", base + QStringLiteral("public/vault-files/") + path, {}, {}, false);
    QCOMPARE(pub.status, 200);
    QCOMPARE(pub.body, QByteArray("%PDF-original"));
    QCOMPARE(pub.header("content-type"), QByteArray("application/pdf"));

    // The owner may replace and remove; names that leave the bucket are refused.
    QCOMPARE(upload(a, path, "%PDF-v2", true).status, 200);
    QCOMPARE(
        client.send("GET", base + QStringLiteral("public/vault-files/") + path, {}, {}, false).body,
        QByteArray("%PDF-v2"));
    QCOMPARE(upload(a, a.id + QStringLiteral("/../../escape.pdf"), "x", true).status, 400);
    const HttpResult mine =
        client.send("DELETE", base + QStringLiteral("vault-files"),
                    GatewayClient::json(QJsonObject{{"prefixes", QJsonArray{path}}}),
                    {{"Authorization", "Bearer " + a.accessToken.toUtf8()}});
    QCOMPARE(mine.array().size(), 1);
    QCOMPARE(client.send("GET", base + QStringLiteral("public/vault-files/") + path, {}, {}, false)
                 .status,
             404);
}

void RowSecurityTest::realtimeDeliversOnlyToTheOwner()
{
    REQUIRE_LOCAL_BACKEND(client);
    TestUser a = client.signUp("rt-a");
    TestUser b = client.signUp("rt-b");
    Subscriber owner(client.env(), a.accessToken, "permission_requests", "INSERT",
                     "user_id=eq." + a.id.toUpper());
    // B asks for A's rows by filter, and for every row without one.
    Subscriber spyFiltered(client.env(), b.accessToken, "permission_requests", "INSERT",
                           "user_id=eq." + a.id.toUpper());
    Subscriber spyAll(client.env(), b.accessToken, "permission_requests", "*", {});
    const QJsonObject joined = owner.find("phx_reply").value("payload").toObject();
    QCOMPARE(joined.value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(joined.value("response").toObject().value("postgres_changes").toArray().size(), 1);

    const HttpResult filed = client.admin(
        "POST", "permission-requests",
        GatewayClient::json(QJsonObject{
            {"user_id", a.id}, {"key_name", "OPENAI_KEY"}, {"reason", "to call the API"}}));
    QCOMPARE(filed.status, 201);
    QTRY_COMPARE_WITH_TIMEOUT(owner.changes().size(), 1, 5000);
    const QJsonObject data =
        owner.changes()[0].value("payload").toObject().value("data").toObject();
    QCOMPARE(data.value("type").toString(), QStringLiteral("INSERT"));
    QCOMPARE(data.value("table").toString(), QStringLiteral("permission_requests"));
    QCOMPARE(data.value("record").toObject().value("key_name").toString(),
             QStringLiteral("OPENAI_KEY"));
    QCOMPARE(data.value("record").toObject().value("status").toString(), QStringLiteral("pending"));
    QVERIFY(data.value("errors").isNull());

    // A heartbeat round trip after the change proves B's sockets were served in order.
    spyFiltered.heartbeat();
    spyAll.heartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(spyFiltered.count() >= 3 && spyAll.count() >= 3, 5000);
    QCOMPARE(spyFiltered.changes().size(), 0);
    QCOMPARE(spyAll.changes().size(), 0);

    // Updates of A's conversation reach A's status feed only.
    const QString conversation = GatewayClient::newId();
    QCOMPARE(client
                 .rest("POST", "conversations", &a,
                       GatewayClient::json(QJsonObject{{"id", conversation},
                                                       {"user_id", a.id},
                                                       {"title", "New Conversation"},
                                                       {"last_updated", "2025-01-01T10:00:00Z"}}))
                 .status,
             201);
    Subscriber status(client.env(), a.accessToken, "conversations", "UPDATE",
                      "id=eq." + conversation.toUpper());
    Subscriber statusSpy(client.env(), b.accessToken, "conversations", "UPDATE",
                         "id=eq." + conversation.toUpper());
    QCOMPARE(
        client
            .rest("PATCH", "conversations?id=eq." + conversation, &a, R"({"thinking_phase":"llm"})")
            .status,
        204);
    QTRY_COMPARE_WITH_TIMEOUT(status.changes().size(), 1, 5000);
    QCOMPARE(status.changes()[0]
                 .value("payload")
                 .toObject()
                 .value("data")
                 .toObject()
                 .value("record")
                 .toObject()
                 .value("thinking_phase")
                 .toString(),
             QStringLiteral("llm"));
    statusSpy.heartbeat();
    QTRY_VERIFY_WITH_TIMEOUT(statusSpy.count() >= 3, 5000);
    QCOMPARE(statusSpy.changes().size(), 0);
}

void RowSecurityTest::deletingAnAccountTakesItsRowsAndFiles()
{
    REQUIRE_LOCAL_BACKEND(client);
    TestUser a = client.signUp("leaving");
    TestUser b = client.signUp("staying");
    const QString docId = GatewayClient::newId();
    QCOMPARE(
        client.rest("POST", "vault_documents", &a, GatewayClient::json(document(a, docId, "Bye")))
            .status,
        201);
    QCOMPARE(client
                 .rest("POST", "vault_documents", &b,
                       GatewayClient::json(document(b, GatewayClient::newId(), "Stay")))
                 .status,
             201);
    const QString file = client.env().supabaseUrl() +
                         QStringLiteral("/storage/v1/object/public/vault-files/") + a.id +
                         QStringLiteral("/f.txt");
    QCOMPARE(
        client
            .send("POST",
                  client.env().supabaseUrl() + "/storage/v1/object/vault-files/" + a.id + "/f.txt",
                  "hello",
                  {{"Authorization", "Bearer " + a.accessToken.toUtf8()},
                   {"Content-Type", "text/plain"}})
            .status,
        200);

    QCOMPARE(client.rest("POST", "rpc/delete_own_account", nullptr).status, 401);
    QCOMPARE(client.rest("POST", "rpc/delete_own_account", &a).status, 204);

    QCOMPARE(client.rest("GET", "vault_documents?select=id", &b).array().size(), 1);
    QCOMPARE(client.send("GET", file, {}, {}, false).status, 404);
    const HttpResult signIn = client.send(
        "POST", client.env().supabaseUrl() + "/auth/v1/token?grant_type=password",
        GatewayClient::json(QJsonObject{{"email", a.email}, {"password", "correct horse"}}));
    QCOMPARE(signIn.status, 400);
}

QTEST_GUILESS_MAIN(RowSecurityTest)
#include "RowSecurityTest.moc"
