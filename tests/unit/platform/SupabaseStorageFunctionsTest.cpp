#include "../../support/RecordingBackend.h"

#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QJsonArray>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
}

class SupabaseStorageFunctionsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey,
                                                  std::make_unique<MemorySessionStore>());
    }
    void cleanup()
    {
        client.reset();
        backend.reset();
    }

    void uploadSendsBytesWithOptions()
    {
        const QString path =
            "0f8fad5b-d9cb-469f-a165-70867728950e/6ba7b810-9dad-11d1-80b4-00c04fd430c8.pdf";
        backend->script("POST", "/storage/v1/object/vault-files/" + path, 200,
                        QJsonObject{{"Key", "vault-files/" + path}, {"Id", "obj-1"}});
        // Split: "\x01b" would read as one escape and leave the literal short of 18 bytes.
        const QByteArray bytes("%PDF-1.7\x00\x01"
                               "binary",
                               16);
        const QString key =
            awaitTask(client->storage()
                          .from("vault-files")
                          .upload(path, bytes, FileOptions{"application/pdf", "3600", true}));
        QCOMPARE(key, "vault-files/" + path);
        const auto r = backend->requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.body, bytes);
        QCOMPARE(r.header("content-type"), QByteArray("application/pdf"));
        QCOMPARE(r.header("cache-control"), QByteArray("max-age=3600"));
        QCOMPARE(r.header("x-upsert"), QByteArray("true"));
        QCOMPARE(r.header("apikey"), anonKey.toUtf8());
        QCOMPARE(r.header("authorization"), "Bearer " + anonKey.toUtf8());
    }

    void storageRefusalIsThrown()
    {
        backend->script("POST", "/storage/v1/object/vault-files/u/d.pdf", 400,
                        QJsonObject{{"statusCode", "409"},
                                    {"error", "Duplicate"},
                                    {"message", "The resource already exists"}});
        try {
            awaitTask(client->storage()
                          .from("vault-files")
                          .upload("u/d.pdf", "x", FileOptions{"application/pdf", "3600", false}));
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.description(), QString("The resource already exists"));
            QCOMPARE(e.code(), QString("Duplicate"));
        }
        QCOMPARE(backend->requests().last().header("x-upsert"), QByteArray("false"));
    }

    void publicUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedPath");
        QTest::newRow("plain") << "u/d.pdf"
                               << "/storage/v1/object/public/vault-files/u/d.pdf";
        QTest::newRow("stray slashes") << "/u//d.pdf"
                                       << "/storage/v1/object/public/vault-files/u/d.pdf";
        QTest::newRow("spaces and hash")
            << "u/my file#1.pdf"
            << "/storage/v1/object/public/vault-files/u/my%20file%231.pdf";
    }
    void publicUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, expectedPath);
        const QUrl url = client->storage().from("vault-files").publicUrl(path);
        QCOMPARE(url.path(QUrl::FullyEncoded), expectedPath);
        QCOMPARE(url.host(), QString("127.0.0.1"));
        QVERIFY(url.query().isEmpty());
    }

    void pathsCannotLeaveTheBucket()
    {
        QVERIFY_THROWS_EXCEPTION(
            Error, client->storage().from("vault-files").publicUrl("u/../../other/x"));
        QVERIFY_THROWS_EXCEPTION(Error, client->storage().from("vault-files").publicUrl(""));
        QVERIFY_THROWS_EXCEPTION(
            Error, awaitTask(client->storage().from("vault-files").upload("../x", "y")));
        QVERIFY(backend->requests().isEmpty());
    }

    void removeSendsThePrefixes()
    {
        backend->script("DELETE", "/storage/v1/object/vault-files", 200, QJsonArray{});
        awaitTask(client->storage().from("vault-files").remove({"u/a.pdf", "u/b.docx"}));
        const auto r = backend->requests().last();
        QCOMPARE(r.method, QByteArray("DELETE"));
        QCOMPARE(r.json().toObject(),
                 (QJsonObject{{"prefixes", QJsonArray{"u/a.pdf", "u/b.docx"}}}));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    }

    void functionInvoke()
    {
        backend->script("POST", "/functions/v1/analyze-document", 200,
                        QJsonObject{{"summary", "ok"}});
        const QByteArray body = awaitTask(client->functions().invoke(
            "analyze-document", QJsonObject{{"text", "hello"}},
            HttpHeaders{{"x-trace", "1"}, {"Authorization", "Bearer custom"}}));
        QCOMPARE(QJsonDocument::fromJson(body).object().value("summary").toString(), QString("ok"));
        const auto r = backend->requests().last();
        QCOMPARE(r.json().toObject(), (QJsonObject{{"text", "hello"}}));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(r.header("apikey"), anonKey.toUtf8());
        QCOMPARE(r.header("x-trace"), QByteArray("1"));
        // The caller's header wins over the client's.
        QCOMPARE(r.header("authorization"), QByteArray("Bearer custom"));

        backend->script("POST", "/functions/v1/broken", 500, QJsonObject{{"error", "boom"}});
        try {
            awaitTask(client->functions().invoke("broken"));
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.httpStatus(), 500);
            QCOMPARE(e.description(), QString("boom"));
        }
    }
};

QTEST_MAIN(SupabaseStorageFunctionsTest)
#include "SupabaseStorageFunctionsTest.moc"
