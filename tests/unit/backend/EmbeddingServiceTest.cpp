#include "../../support/RecordingBackend.h"

#include "backend/EmbeddingService.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QString path = QStringLiteral("/functions/v1/generate-embedding");
using Embedding = std::optional<QList<float>>;
} // namespace

class EmbeddingServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;

    std::unique_ptr<SupabaseClient> makeClient(bool signedIn)
    {
        auto store = std::make_unique<MemorySessionStore>();
        if (signedIn) {
            const QJsonObject session = sessionJson(QUuid::createUuid(), "user-token", "refresh");
            awaitTask(store->save("sb-127-auth-token", QJsonDocument(session).toJson()));
        }
        return std::make_unique<SupabaseClient>(backend->url(), anonKey, std::move(store));
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
    }
    void cleanup() { backend.reset(); }

    void blankTextSendsNothing()
    {
        auto client = makeClient(false);
        QCOMPARE(awaitTask(EmbeddingService::generateEmbedding(" \n\t ", *client)), Embedding());
        QVERIFY(backend->requests().isEmpty());
    }

    void sendsTrimmedTextWithTheUsersToken()
    {
        auto client = makeClient(true);
        backend->script("POST", path, 200,
                        QJsonObject{{"embedding", QJsonArray{0.12, -0.5, 3}}, {"model", "x"}});
        const Embedding result =
            awaitTask(EmbeddingService::generateEmbedding("  hello world \n", *client));
        QCOMPARE(result, Embedding(QList<float>{0.12f, -0.5f, 3.0f}));
        const auto sent = backend->requestsTo("POST", path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].json().toObject(), (QJsonObject{{"text", "hello world"}}));
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer user-token"));
        QVERIFY(!sent[0].hasHeader("apikey"));
    }

    void signedOutGoesWithoutAuthorization()
    {
        auto client = makeClient(false);
        backend->script("POST", path, 200, QJsonObject{{"embedding", QJsonArray{}}});
        QCOMPARE(awaitTask(EmbeddingService::generateEmbedding("hi", *client)),
                 Embedding(QList<float>{}));
        const auto sent = backend->requestsTo("POST", path);
        QVERIFY(!sent[0].hasHeader("authorization") && !sent[0].hasHeader("apikey"));
    }

    void otherRepliesGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("201") << 201 << QByteArray(R"({"embedding":[1]})");
        QTest::newRow("500") << 500 << QByteArray(R"({"embedding":[1]})");
        QTest::newRow("no embedding key") << 200 << QByteArray(R"({"vector":[1]})");
        QTest::newRow("string element") << 200 << QByteArray(R"({"embedding":[1,"2"]})");
        QTest::newRow("beyond float") << 200 << QByteArray(R"({"embedding":[1e300]})");
        QTest::newRow("not json") << 200 << QByteArray("nope");
    }

    void otherRepliesGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto client = makeClient(false);
        backend->script("POST", path,
                        RecordingBackend::Reply{status, body, "application/json", false});
        QCOMPARE(awaitTask(EmbeddingService::generateEmbedding("x", *client)), Embedding());
    }

    void unreachableGivesNothing()
    {
        QUrl closed = backend->url();
        closed.setPort(1);
        SupabaseClient client(closed, anonKey, std::make_unique<MemorySessionStore>());
        QCOMPARE(awaitTask(EmbeddingService::generateEmbedding("x", client)), Embedding());
    }
};

QTEST_GUILESS_MAIN(EmbeddingServiceTest)
#include "EmbeddingServiceTest.moc"
