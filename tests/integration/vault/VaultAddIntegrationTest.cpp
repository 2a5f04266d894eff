// Adding to the Vault against the local backend: a PDF and a note saved the way the sheet saves
// them, read back, and the PDF fetched again for the preview; and saved while the gateway drops
// the answer once the row is stored.
#include "../../support/RecordingBackend.h"
#include "../../support/SignedInClient.h"
#include "../localbackend/GatewayClient.h"

#include "backend/DocumentPreviewLoader.h"
#include "backend/VaultService.h"
#include "backend/VaultUploadProgressService.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"
#include "vault/VaultItemSaver.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::GatewayClient;
using zered::testsupport::LocalBackendEnv;

class VaultAddIntegrationTest : public QObject
{
    Q_OBJECT

    std::optional<GatewayClient> gateway;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<VaultUploadProgressService> progress;
    std::unique_ptr<VaultItemSaver> saver;
    std::optional<zered::testsupport::TestUser> user;
    QUuid userId;

    // Saves like the sheet and waits for the stored document.
    VaultDocument save(const VaultItemDraft& draft)
    {
        QObject receiver;
        std::optional<VaultDocument> stored;
        QSignalSpy finished(saver.get(), &VaultItemSaver::finished);
        saver->save(draft, &receiver, [&stored](const VaultDocument& d) { stored = d; });
        if (!finished.wait(30000) || !finished.first().at(1).toBool() || !stored)
            qFatal("the save did not store the document");
        return *stored;
    }

    VaultDocument readBack(const QUuid& id)
    {
        const auto found = awaitTask(vault->fetchDocuments(QList<QUuid>{id}));
        if (found.size() != 1)
            qFatal("document %s not found", qPrintable(id.toString()));
        return found.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        const auto env = LocalBackendEnv::load();
        if (!env)
            QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
        gateway.emplace(*env);
        user = gateway->signUp("vaultadd");
        QVERIFY(!user->accessToken.isEmpty());
        userId = QUuid::fromString(user->id);
        client =
            zered::testsupport::signedInClient(QUrl(env->supabaseUrl()), env->anonKey(), userId,
                                               user->accessToken, user->refreshToken, user->email);
        vault = std::make_unique<VaultService>(*client, QUrl(env->treeIndexWebhookUrl()));
        progress = std::make_unique<VaultUploadProgressService>();
        saver = std::make_unique<VaultItemSaver>(*vault, *progress);
    }

    void pdfWithFolderAndTags()
    {
        const VaultFolder folder =
            awaitTask(vault->createFolder(userId, QStringLiteral("Clients"), std::nullopt));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Report.PDF")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A bare one-page PDF (PDFium rebuilds the missing cross-reference table), padded.
        const QByteArray bytes =
            QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                       "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                       "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                       "trailer<</Root 1 0 R>>\n%") +
            QByteArray(5000, 'x') + "\n%%EOF\n";
        file.write(bytes);
        file.close();

        VaultItemDraft draft;
        draft.userId = userId;
        draft.title = QStringLiteral("Report");
        draft.localFile = file.fileName();
        draft.mimeType = QStringLiteral("application/pdf");
        draft.category = VaultCategory::Document;
        draft.tags = {QStringLiteral("q3-report")};
        draft.folderId = folder.id;
        const VaultDocument saved = save(draft);

        const VaultDocument back = readBack(saved.id);
        QCOMPARE(back.title, QStringLiteral("Report"));
        QCOMPARE(back.mimeType, std::optional<QString>("application/pdf"));
        QCOMPARE(back.source, std::optional<QString>("file_upload"));
        QCOMPARE(back.tags, QStringList{"q3-report"});
        QCOMPARE(back.folderId, std::optional<QUuid>(folder.id));
        QCOMPARE(back.fileSizeKb, std::optional<qint64>(bytes.size() / 1024));
        QCOMPARE(back.fileUrl, saved.fileUrl);
        QCOMPARE(progress->step().kind(), VaultUploadStep::Kind::Ready);

        // The preview fetches the stored file from the backend it came from.
        DocumentPreviewLoader loader(*client);
        QVERIFY(loader.isFetchable(QUrl(*back.fileUrl)));
        const DocumentPreview preview = awaitTask(loader.load(QUrl(*back.fileUrl), *back.mimeType));
        QCOMPARE(preview.kind, DocumentPreview::Kind::Pdf);
        QCOMPARE(preview.pdf, bytes);
    }

    void noteWithoutUpload()
    {
        VaultItemDraft draft;
        draft.userId = userId;
        draft.title = QStringLiteral("   ");
        draft.mimeType = QStringLiteral("text/plain");
        draft.category = VaultCategory::Note;
        const VaultDocument saved = save(draft);
        const VaultDocument back = readBack(saved.id);
        QCOMPARE(back.title, QStringLiteral("   "));
        QCOMPARE(back.source, std::optional<QString>("manual"));
        QCOMPARE(back.mimeType, std::optional<QString>("text/plain"));
        QVERIFY(!back.fileUrl && !back.contentText && !back.folderId);
    }

    // Add to Vault, Save: the server stores the row, and the connection closes without an
    // answer. The document is added all the same: once, listed, indexed, its file kept.
    void storedBeforeTheConnectionDropped_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("note") << false;
        QTest::newRow("file") << true;
    }
    void storedBeforeTheConnectionDropped()
    {
        QFETCH(bool, withFile);
        const QString title = QStringLiteral("Answer lost %1").arg(withFile ? "file" : "note");
        QTemporaryDir dir;
        VaultItemDraft draft;
        draft.userId = userId;
        draft.title = title;
        draft.category = withFile ? VaultCategory::Document : VaultCategory::Note;
        draft.mimeType =
            withFile ? QStringLiteral("application/pdf") : QStringLiteral("text/plain");
        const QByteArray bytes = QByteArray("%PDF-1.4 ") + QByteArray(3000, 'x');
        if (withFile) {
            QFile file(dir.filePath(QStringLiteral("Report.pdf")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            draft.localFile = file.fileName();
        }
        QCOMPARE(gateway
                     ->fault(user->id, "POST", QStringLiteral("/rest/v1/vault_documents"),
                             {{"fault", "drop"}})
                     .status,
                 200);

        const VaultDocument saved = save(draft);
        QCOMPARE(progress->step().kind(), VaultUploadStep::Kind::Ready);
        const QJsonArray rows =
            gateway->rest("GET", "vault_documents?select=id&title=eq." + title, &*user).array();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(QUuid::fromString(rows[0].toObject().value("id").toString()), saved.id);
        const auto indexed = [&] {
            int calls = 0;
            for (const QJsonValue& call :
                 gateway->admin("GET", "webhook-calls?kind=tree_index").array())
                if (call.toObject().value("body").toObject().value("document_id").toString() ==
                    saved.id.toString(QUuid::WithoutBraces))
                    ++calls;
            return calls;
        };
        QTRY_COMPARE_WITH_TIMEOUT(indexed(), 1, 10000);
        if (withFile) {
            const auto stored = gateway->send("GET", *saved.fileUrl);
            QCOMPARE(stored.status, 200);
            QCOMPARE(stored.body, bytes);
        }
    }
};

QTEST_GUILESS_MAIN(VaultAddIntegrationTest)
#include "VaultAddIntegrationTest.moc"
