// The add-to-Vault save road against the recording backend: what is uploaded and stored, the
// banner's steps, and what each failure leaves behind.
#include "VaultFixture.h"

#include "platform/Log.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::RecordingBackend;

namespace {
const QUuid user = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid docId = QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
const QUuid folder = QUuid::fromString(QStringLiteral("f0f0f0f0-1111-4222-8333-444444444444"));
const QString docs = QStringLiteral("/rest/v1/vault_documents");
const QString objectPath =
    QStringLiteral("/storage/v1/object/vault-files/0f8fad5b-d9cb-469f-a165-70867728950e/"
                   "a1b2c3d4-0000-4000-8000-00000000abcd.pdf");
const QString bucketPath = QStringLiteral("/storage/v1/object/vault-files");

QString stepName(const VaultUploadStep& step)
{
    switch (step.kind()) {
    case VaultUploadStep::Kind::Uploading:
        return QStringLiteral("uploading");
    case VaultUploadStep::Kind::Processing:
        return QStringLiteral("processing");
    case VaultUploadStep::Kind::Ready:
        return QStringLiteral("ready");
    case VaultUploadStep::Kind::Failed:
        return QStringLiteral("failed:") + step.message() +
               (step.reason().isEmpty() ? QString() : QStringLiteral(" / ") + step.reason());
    case VaultUploadStep::Kind::Unconfirmed:
        return QStringLiteral("unconfirmed:") + step.reason();
    }
    return {};
}
} // namespace

class VaultItemSaverTest : public QObject
{
    Q_OBJECT

    std::optional<testsupport::VaultFixture> fixture;
    RecordingBackend* backend = nullptr;
    VaultUploadProgressService* progress = nullptr;
    VaultItemSaver* saver = nullptr;
    QStringList steps;
    QTemporaryDir dir;

    QString pdfFile()
    {
        const QString path = dir.filePath(QStringLiteral("Report.PDF"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(3000, 'x'));
        return path;
    }

    VaultItemDraft draft(std::optional<QString> file)
    {
        VaultItemDraft d;
        d.userId = user;
        d.title = QStringLiteral("  Q3 report ");
        d.localFile = file;
        d.mimeType = file ? QStringLiteral("application/pdf") : QStringLiteral("text/plain");
        d.category = VaultCategory::Finance;
        d.tags = {QStringLiteral("q3"), QStringLiteral("budget")};
        d.folderId = folder;
        return d;
    }

    // Saves and waits for the end; the documents handed to onSave.
    QList<VaultDocument> save(const VaultItemDraft& d, QObject* receiver, bool* stored = nullptr)
    {
        QList<VaultDocument> saved;
        QSignalSpy finished(saver, &VaultItemSaver::finished);
        saver->setNextDocumentId(docId);
        saver->save(d, receiver, [&saved](const VaultDocument& doc) { saved.append(doc); });
        // A save refused before anything is sent may end inside the call itself.
        if (finished.isEmpty() && !finished.wait(10000))
            qFatal("the save did not end");
        if (stored)
            *stored = finished.first().at(1).toBool();
        return saved;
    }

private Q_SLOTS:
    void init()
    {
        fixture.emplace();
        QVERIFY(fixture->start());
        backend = fixture->backend.get();
        progress = fixture->progress.get();
        saver = fixture->saver.get();
        steps.clear();
        connect(progress, &VaultUploadProgressService::stepChanged, this,
                [this](const VaultUploadStep& s) { steps << stepName(s); });
        backend->script("PATCH", docs, RecordingBackend::Reply{204, {}, {}, false});
    }

    void aNoteIsStoredWithoutUpload()
    {
        backend->script("POST", docs, RecordingBackend::Reply{201, {}, {}, false});
        QObject receiver;
        bool stored = false;
        const QList<VaultDocument> saved = save(draft(std::nullopt), &receiver, &stored);
        QVERIFY(stored);
        QVERIFY(backend->requestsTo("POST", objectPath).isEmpty());
        const QJsonObject row = backend->requestsTo("POST", docs).first().json().toObject();
        QCOMPARE(row.value("mime_type").toString(), QStringLiteral("text/plain"));
        QCOMPARE(row.value("source").toString(), QStringLiteral("manual"));
        QCOMPARE(row.value("title").toString(), QStringLiteral("  Q3 report "));
        QVERIFY(!row.contains("file_url") && !row.contains("content_text"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(progress->documentTitle(), QStringLiteral("  Q3 report "));
        QCOMPARE(steps, (QStringList{"processing", "ready"}));
        QVERIFY(progress->isVisible() && progress->hasPendingDismissal());
    }

    void aFileIsUploadedThenStored()
    {
        backend->script("POST", objectPath, 200, QJsonObject{{"Key", "vault-files/x"}});
        backend->script("POST", docs, RecordingBackend::Reply{201, {}, {}, false});
        QObject receiver;
        const QList<VaultDocument> saved = save(draft(pdfFile()), &receiver);
        QCOMPARE(saved.size(), 1);
        const VaultDocument& d = saved.first();
        const QJsonObject row = backend->requestsTo("POST", docs).first().json().toObject();
        // The stored fields, as the row carries them.
        QCOMPARE(row.value("id").toString().toLower(), docId.toString(QUuid::WithoutBraces));
        QCOMPARE(row.value("user_id").toString().toLower(), user.toString(QUuid::WithoutBraces));
        QVERIFY(row.value("file_url")
                    .toString()
                    .endsWith(QStringLiteral("/storage/v1/object/public/vault-files/") +
                              objectPath.section('/', 5)));
        QCOMPARE(row.value("file_path").toString(), objectPath.section('/', 5));
        QCOMPARE(row.value("file_size_kb").toInt(), 2);
        QCOMPARE(row.value("mime_type").toString(), QStringLiteral("application/pdf"));
        QCOMPARE(row.value("category").toString(), QStringLiteral("finance"));
        QCOMPARE(row.value("tags").toArray(), (QJsonArray{"q3", "budget"}));
        QCOMPARE(row.value("source").toString(), QStringLiteral("file_upload"));
        QCOMPARE(row.value("folder_id").toString().toLower(),
                 folder.toString(QUuid::WithoutBraces));
        QVERIFY(!row.contains("content_text") && !row.contains("word_count"));
        QCOMPARE(d.fileSizeKb, std::optional<qint64>(2));
        QCOMPARE(steps, (QStringList{"processing", "ready"}));
    }

    void uploadFailureStoresNothing()
    {
        backend->script("POST", objectPath, 500, QJsonObject{{"message", "disk full"}});
        LogCapture log;
        QObject receiver;
        bool stored = true;
        const QList<VaultDocument> saved = save(draft(pdfFile()), &receiver, &stored);
        QVERIFY(!stored);
        QVERIFY(saved.isEmpty());
        QVERIFY(backend->requestsTo("POST", docs).isEmpty());
        QVERIFY(log.contains(QStringLiteral("[AddVaultItemView] File upload failed: disk full")));
        QCOMPARE(steps, (QStringList{"failed:Upload failed"}));
        QVERIFY(progress->hasPendingDismissal());
        QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 7000);
    }

    void oversizedFileIsRefusedWithItsReason()
    {
        const QString path = dir.filePath(QStringLiteral("Scan.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1536) * 1024 * 1024)); // sparse: nothing is written
        file.close();
        LogCapture log;
        QObject receiver;
        bool stored = true;
        const QList<VaultDocument> saved = save(draft(path), &receiver, &stored);
        QVERIFY(!stored);
        QVERIFY(saved.isEmpty());
        QVERIFY(backend->requests().isEmpty());
        QVERIFY(log.contains(
            QStringLiteral("[AddVaultItemView] File upload failed: The file “Scan.pdf” "
                           "is larger than 50 MB, the most the Vault takes.")));
        QCOMPARE(steps, (QStringList{"failed:Upload failed / File too large (max 50 MB)"}));
    }

    void insertFailureRemovesTheUploadedFile_data()
    {
        QTest::addColumn<int>("removalStatus");
        QTest::addColumn<QStringList>("expectedLog");
        QTest::newRow("removed") << 200 << QStringList{"[AddVaultItemView] Save failed: duplicate"};
        QTest::newRow("removal refused")
            << 500
            << QStringList{"[AddVaultItemView] Save failed: duplicate",
                           "[AddVaultItemView] Could not remove the uploaded file: gone fishing"};
    }
    void insertFailureRemovesTheUploadedFile()
    {
        QFETCH(int, removalStatus);
        QFETCH(QStringList, expectedLog);
        backend->script("POST", objectPath, 200, QJsonObject{{"Key", "vault-files/x"}});
        // Refused (a conflict on the document's own id would be read back first).
        backend->script("POST", docs, 400,
                        QJsonObject{{"message", "duplicate"}, {"code", "23505"}});
        backend->script("DELETE", bucketPath, removalStatus,
                        removalStatus == 200
                            ? QJsonValue(QJsonArray{})
                            : QJsonValue(QJsonObject{{"message", "gone fishing"}}));
        LogCapture log;
        QObject receiver;
        const QList<VaultDocument> saved = save(draft(pdfFile()), &receiver);
        QVERIFY(saved.isEmpty());
        QCOMPARE(log.lines(), expectedLog);
        QCOMPARE(steps, (QStringList{"processing", "failed:Processing failed"}));
        const auto removal = backend->requestsTo("DELETE", bucketPath);
        QCOMPARE(removal.size(), 1);
        QCOMPARE(removal.first().json().toObject().value("prefixes").toArray(),
                 (QJsonArray{objectPath.section('/', 5)}));
    }

    // The user signs out while the save is on its way (the banner forgets them): what is left
    // of it would go out under the next user's session, and the banner is that user's now.
    void aSaveWhoseUserSignedOutDoesNothingMore_data()
    {
        QTest::addColumn<bool>("duringUpload"); // else during the insert
        QTest::addColumn<int>("status");        // of the request answered after the sign-out
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("inserts");
        QTest::newRow("upload answered") << true << 200 << false << 0;
        QTest::newRow("upload refused") << true << 500 << false << 0;
        QTest::newRow("insert answered") << false << 201 << true << 1;
        QTest::newRow("insert refused") << false << 409 << false << 1;
    }
    void aSaveWhoseUserSignedOutDoesNothingMore()
    {
        QFETCH(bool, duringUpload);
        QFETCH(int, status);
        QFETCH(bool, stored);
        QFETCH(int, inserts);
        const QByteArray failure = R"({"message":"nope"})";
        backend->script("POST", objectPath,
                        RecordingBackend::Reply{duringUpload ? status : 200,
                                                duringUpload && status >= 400
                                                    ? failure
                                                    : QByteArray(R"({"Key":"vault-files/x"})"),
                                                "application/json", duringUpload});
        backend->script("POST", docs,
                        RecordingBackend::Reply{duringUpload ? 201 : status,
                                                status >= 400 ? failure : QByteArray(),
                                                "application/json", !duringUpload});
        backend->script("DELETE", bucketPath, 200, QJsonArray{});
        QObject receiver;
        QList<VaultDocument> saved;
        QSignalSpy finished(saver, &VaultItemSaver::finished);
        saver->setNextDocumentId(docId);
        saver->save(draft(pdfFile()), &receiver,
                    [&saved](const VaultDocument& d) { saved.append(d); });
        QTRY_COMPARE(backend->requestsTo("POST", duringUpload ? objectPath : docs).size(), 1);

        progress->forgetUser();
        steps.clear();
        backend->releaseHeld();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(1).toBool(), stored);
        QCOMPARE(backend->requestsTo("POST", docs).size(), inserts);
        QVERIFY(backend->requestsTo("DELETE", bucketPath).isEmpty());
        QVERIFY(saved.isEmpty());
        QCOMPARE(steps, QStringList());
        QVERIFY(!progress->isVisible() && !progress->hasPendingDismissal());
        QCOMPARE(progress->documentTitle(), QString());
    }

    // The connection closes once the insert was sent, without an answer. The document is read
    // back by its id before the banner says anything: there, it is added (listed by onSave, its
    // file kept); not there, the failure is told; not readable either, the banner says it is not
    // known. The uploaded file stays whenever the row may exist: a row stored after all (or still
    // on its way) would point to nothing.
    void aLostAnswerIsSettledBeforeAnythingIsTold_data()
    {
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("expectedSteps");
        QTest::newRow("stored") << QStringLiteral("row") << true
                                << QStringList{"processing", "ready"};
        QTest::newRow("not stored") << QStringLiteral("none") << false
                                    << QStringList{"processing", "failed:Processing failed"};
        QTest::newRow("read-back refused")
            << QStringLiteral("refused") << false
            << QStringList{"processing", "unconfirmed:Connection lost: it may have been added"};
    }
    void aLostAnswerIsSettledBeforeAnythingIsTold()
    {
        QFETCH(QString, readBack);
        QFETCH(bool, stored);
        QFETCH(QStringList, expectedSteps);
        backend->script("POST", objectPath, 200, QJsonObject{{"Key", "vault-files/x"}});
        RecordingBackend::Reply dropped;
        dropped.drop = true;
        backend->script("POST", docs, dropped);
        if (readBack == "row")
            backend->script("GET", docs, 200,
                            QJsonArray{QJsonObject{{"id", docId.toString(QUuid::WithoutBraces)}}});
        else if (readBack == "none")
            backend->script("GET", docs, 200, QJsonArray{});
        else
            backend->script("GET", docs, 503, QJsonObject{{"message", "down"}});
        backend->script("DELETE", bucketPath, 200, QJsonArray{});
        QObject receiver;
        bool told = !stored;
        const QList<VaultDocument> saved = save(draft(pdfFile()), &receiver, &told);
        QCOMPARE(told, stored);
        QCOMPARE(saved.size(), stored ? 1 : 0);
        QCOMPARE(steps, expectedSteps);
        QCOMPARE(backend->requestsTo("POST", docs).size(), 1);
        QVERIFY(backend->requestsTo("DELETE", bucketPath).isEmpty());
    }

    // A save that stored nothing is kept as it was typed, to try again; one that may be stored
    // keeps its id, so that trying again reads it back instead of storing it twice.
    void aFailedSaveIsKeptToTryAgain_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("sameId");
        QTest::newRow("upload refused") << QStringLiteral("upload") << false;
        QTest::newRow("insert refused") << QStringLiteral("insert") << false;
        QTest::newRow("not confirmed") << QStringLiteral("unconfirmed") << true;
    }
    void aFailedSaveIsKeptToTryAgain()
    {
        QFETCH(QString, failure);
        QFETCH(bool, sameId);
        backend->script("POST", objectPath, failure == "upload" ? 503 : 200,
                        QJsonObject{{"Key", "vault-files/x"}});
        fixture->scriptFailedInsert(failure == "unconfirmed");
        backend->script("DELETE", bucketPath, 200, QJsonArray{});
        const VaultItemDraft typed = draft(pdfFile());
        bool stored = true;
        save(typed, nullptr, &stored);
        QVERIFY(!stored);
        const std::optional<VaultItemDraft> kept = saver->failedDraft();
        QVERIFY(kept);
        QCOMPARE(kept->title, typed.title);
        QCOMPARE(kept->tags, typed.tags);
        QCOMPARE(kept->folderId, typed.folderId);
        QCOMPARE(kept->category, typed.category);
        QCOMPARE(kept->localFile, typed.localFile);
        QCOMPARE(kept->documentId, sameId ? std::optional<QUuid>(docId) : std::nullopt);

        // Tried again: the same document is read back and found stored, not inserted again.
        if (!sameId)
            return;
        backend->clear();
        backend->unscript("GET", docs);
        backend->script("GET", docs, 200,
                        QJsonArray{QJsonObject{{"id", docId.toString(QUuid::WithoutBraces)}}});
        QSignalSpy finished(saver, &VaultItemSaver::finished);
        saver->save(*kept, nullptr, {});
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().at(0).toUuid(), docId);
        QVERIFY(finished.first().at(1).toBool());
        QVERIFY(backend->requestsTo("POST", docs).isEmpty());
        QVERIFY(!saver->failedDraft());
    }

    void onSaveOnlyWhileItsReceiverExists()
    {
        backend->script("POST", docs,
                        RecordingBackend::Reply{
                            201,
                            {},
                            {},
                            false,
                        });
        auto* receiver = new QObject;
        QList<VaultDocument> saved;
        QSignalSpy finished(saver, &VaultItemSaver::finished);
        saver->save(draft(std::nullopt), receiver,
                    [&saved](const VaultDocument& d) { saved.append(d); });
        delete receiver;
        QVERIFY(finished.wait(10000));
        QVERIFY(finished.first().at(1).toBool());
        QVERIFY(saved.isEmpty());
    }
};

QTEST_MAIN(VaultItemSaverTest)
#include "VaultItemSaverTest.moc"
