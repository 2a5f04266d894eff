// The copies of Vault files that the preview hands to other applications belong to the user who
// opened them: another user, or nobody, signed in on this computer finds none of them.
#include "../../support/RecordingBackend.h"

#include "backend/DocumentPreviewLoader.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QFileInfo>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;

namespace {
const QUuid ada = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid bob = QUuid::fromString(QStringLiteral("6fa459ea-ee8a-3ca4-894e-db77e160355e"));
const QString wordType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
const QString filePath =
    QStringLiteral("/storage/v1/object/vault-files/6fa459ea-ee8a-3ca4-894e-db77e160355e/l.docx");
const QByteArray word = QByteArrayLiteral("PK\x03\x04 the lease");
} // namespace

class DocumentPreviewLoaderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<DocumentPreviewLoader> loader;

    void signIn(const QUuid& user)
    {
        backend->script("POST", "/auth/v1/token", 200, sessionJson(user, "a", "r"));
        awaitTask(client->auth().signIn(QStringLiteral("someone@example.com"), "pw"));
        QCOMPARE(client->auth().currentSession()->user.id, user);
    }

    // What happens to the signed-in user: "refresh", "sign-out" or "sign-in" (of Ada).
    void follow(const QString& change)
    {
        if (change == QLatin1String("refresh")) {
            backend->script("POST", "/auth/v1/token", 200, sessionJson(bob, "a2", "r2"));
            awaitTask(client->auth().refreshSession());
        } else if (change == QLatin1String("sign-out")) {
            awaitTask(client->auth().signOut(SignOutScope::Local));
        } else {
            signIn(ada);
        }
    }

    QUrl stored() const
    {
        QUrl url = backend->url();
        url.setPath(filePath);
        return url;
    }

private Q_SLOTS:
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        backend->script("POST", "/auth/v1/logout", 204, QJsonObject{});
        client = std::make_unique<SupabaseClient>(backend->url(), QStringLiteral("anon"),
                                                  std::make_unique<MemorySessionStore>());
        loader = std::make_unique<DocumentPreviewLoader>(*client);
        // Without a converter a Word file is offered as a copy to open elsewhere.
        loader->setOfficeProgram(QString());
        signIn(bob);
    }
    void cleanup()
    {
        loader.reset();
        client.reset();
        backend.reset();
    }

    void copiesGoWhenTheUserChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("session refreshed") << "refresh" << true;
        QTest::newRow("signed out") << "sign-out" << false;
        QTest::newRow("another user signed in") << "sign-in" << false;
    }
    void copiesGoWhenTheUserChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        backend->script("GET", filePath, RecordingBackend::Reply{200, word, "application/zip"});
        const DocumentPreview preview =
            awaitTask(loader->load(stored(), wordType, QStringLiteral("Lease.docx")));
        QCOMPARE(preview.kind, DocumentPreview::Kind::File);
        QVERIFY(QFileInfo::exists(preview.localCopy));

        follow(change);
        QCOMPARE(QFileInfo::exists(preview.localCopy), kept);
        // A later copy, of whoever is signed in then, is made all the same.
        const DocumentPreview later =
            awaitTask(loader->load(stored(), wordType, QStringLiteral("Lease.docx")));
        QCOMPARE(later.kind, DocumentPreview::Kind::File);
        QVERIFY(QFileInfo::exists(later.localCopy));
        QCOMPARE(QFileInfo::exists(preview.localCopy), kept);
    }

    // The file arrives after its user has gone: no copy of it is made for the next one.
    void aFileThatArrivesForAnEarlierUserIsNotKept_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("signed out") << "sign-out";
        QTest::newRow("another user signed in") << "sign-in";
    }
    void aFileThatArrivesForAnEarlierUserIsNotKept()
    {
        QFETCH(QString, change);
        backend->script("GET", filePath,
                        RecordingBackend::Reply{200, word, "application/zip", true});
        QCoro::Task<DocumentPreview> loading =
            loader->load(stored(), wordType, QStringLiteral("Lease.docx"));
        QTRY_COMPARE(backend->requestsTo("GET", filePath).size(), 1);
        follow(change);
        backend->releaseHeld();
        const DocumentPreview preview = awaitTask(std::move(loading));
        QCOMPARE(preview.kind, DocumentPreview::Kind::Nothing);
        QVERIFY(preview.localCopy.isEmpty());
    }
};

QTEST_MAIN(DocumentPreviewLoaderTest)
#include "DocumentPreviewLoaderTest.moc"
