// The Vault and history services against the local backend: real tables with row security, the
// storage bucket and the tree-index webhook stand-in.

#include "SignedInClient.h"

#include "backend/PromptHistoryStore.h"
#include "backend/VaultService.h"
#include "model/Error.h"
#include "support/RecordPrinters.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::GatewayClient;
using zered::testsupport::LocalBackendEnv;

class VaultServiceIntegrationTest : public QObject
{
    Q_OBJECT

private:
    std::optional<GatewayClient> gateway;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<VaultService> vault;
    QUuid userId;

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
        // A user of our own, signed in the way a restart finds the session: from the store.
        const auto user = gateway->signUp("vault");
        QVERIFY(!user.accessToken.isEmpty());
        userId = QUuid::fromString(user.id);
        client = zered::testsupport::signedInClient(*env, user);
        vault = std::make_unique<VaultService>(*client, QUrl(env->treeIndexWebhookUrl()));
    }

    void addWithFileThenReadBack()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Report.PDF")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = QByteArray("%PDF-1.4 ") + QByteArray(3000, 'x');
        file.write(bytes);
        file.close();

        const QUuid id = QUuid::createUuid();
        const VaultUploadResult uploaded =
            awaitTask(vault->uploadFile(file.fileName(), userId, id));
        QCOMPARE(uploaded.filePath, userId.toString(QUuid::WithoutBraces) + "/" +
                                        id.toString(QUuid::WithoutBraces) + ".pdf");
        QCOMPARE(uploaded.fileSizeKb, std::optional<qint64>(bytes.size() / 1024));
        const auto stored = gateway->send("GET", uploaded.fileUrl, {}, {}, false);
        QCOMPARE(stored.status, 200);
        QCOMPARE(stored.body, bytes);

        VaultDocument doc;
        doc.id = id;
        doc.userId = userId;
        doc.title = QStringLiteral("Quarterly report");
        doc.fileUrl = uploaded.fileUrl;
        doc.filePath = uploaded.filePath;
        doc.fileSizeKb = uploaded.fileSizeKb;
        doc.mimeType = QStringLiteral("application/pdf");
        doc.category = VaultCategory::Finance;
        doc.tags = {"q3"};
        doc.createdAt = doc.updatedAt = QDateTime::currentDateTimeUtc();
        awaitTask(vault->addDocument(doc));

        const VaultDocument back = readBack(id);
        QCOMPARE(back.title, doc.title);
        QCOMPARE(back.fileUrl, doc.fileUrl);
        QCOMPARE(back.category, VaultCategory(VaultCategory::Finance));
        QCOMPARE(back.source, std::optional<QString>("manual_upload"));
        QCOMPARE(back.tags, QStringList{"q3"});

        // Other tests share the backend: look only at the calls about this document.
        QJsonArray calls;
        for (const QJsonValue& call :
             gateway->admin("GET", "webhook-calls?kind=tree_index").array()) {
            if (call.toObject().value("body").toObject().value("document_id").toString() ==
                id.toString(QUuid::WithoutBraces))
                calls.append(call);
        }
        QCOMPARE(calls.size(), 1);
        const QJsonObject body = calls[0].toObject().value("body").toObject();
        QCOMPARE(body.value("document_id").toString(), id.toString(QUuid::WithoutBraces));
        QCOMPARE(body.value("file_url").toString(), uploaded.fileUrl);

        // Delete removes the row and the stored file.
        awaitTask(vault->deleteDocument(id, uploaded.filePath));
        QVERIFY(awaitTask(vault->fetchDocuments(QList<QUuid>{id})).isEmpty());
        QVERIFY(gateway->send("GET", uploaded.fileUrl, {}, {}, false).status >= 400);
    }

    void editsAndFolders()
    {
        const VaultFolder first =
            awaitTask(vault->createFolder(userId, QStringLiteral("Work"), std::nullopt));
        const VaultFolder second =
            awaitTask(vault->createFolder(userId, QStringLiteral("Archive"), first.id));
        QCOMPARE(second.parentId, std::optional(first.id));
        const auto folders = awaitTask(vault->fetchFolders(userId));
        QCOMPARE(folders.size(), 2);
        QCOMPARE(folders[0].id, first.id); // oldest first

        VaultDocument note;
        note.id = QUuid::createUuid();
        note.userId = userId;
        note.title = QStringLiteral("Idea");
        note.contentText = QStringLiteral("text");
        note.category = VaultCategory::Note;
        note.folderId = first.id;
        awaitTask(vault->addDocument(note));
        QCOMPARE(readBack(note.id).folderId, std::optional(first.id));

        awaitTask(vault->moveDocument(note.id, std::nullopt));
        QCOMPARE(readBack(note.id).folderId, std::nullopt);
        awaitTask(vault->moveDocument(note.id, second.id));
        awaitTask(vault->updateTags(note.id, {"a", "b"}));
        awaitTask(vault->renameDocument(note.id, QStringLiteral("Better idea")));
        awaitTask(vault->updateDocument(note.id, QStringLiteral("Best idea"), std::nullopt,
                                        std::nullopt));

        const auto list = awaitTask(vault->fetchDocuments(userId));
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.id == note.id; });
        QVERIFY(it != list.end());
        QCOMPARE(it->title, QStringLiteral("Best idea"));
        QCOMPARE(it->contentText, std::optional<QString>("text")); // left as it was
        QCOMPARE(it->tags, (QStringList{"a", "b"}));
        QCOMPARE(it->folderId, std::optional(second.id));

        awaitTask(vault->deleteFolder(second.id));
        QCOMPARE(awaitTask(vault->fetchFolders(userId)).size(), 1);
        QCOMPARE(readBack(note.id).folderId, std::nullopt); // the table's own rule
    }

    // New folder, Create: stored, then the connection closes without an answer. The folder is
    // made once, with the id it was sent with.
    void aFolderStoredBeforeTheConnectionDroppedIsMade()
    {
        QCOMPARE(gateway
                     ->fault(userId.toString(QUuid::WithoutBraces), "POST",
                             QStringLiteral("/rest/v1/vault_folders"), {{"fault", "drop"}})
                     .status,
                 200);
        const VaultFolder made =
            awaitTask(vault->createFolder(userId, QStringLiteral("Answer lost"), std::nullopt));
        QCOMPARE(made.name, QStringLiteral("Answer lost"));
        const auto folders = awaitTask(vault->fetchFolders(userId));
        QCOMPARE(std::count_if(folders.cbegin(), folders.cend(),
                               [](const VaultFolder& f) { return f.name == "Answer lost"; }),
                 1);
        QVERIFY(std::any_of(folders.cbegin(), folders.cend(),
                            [&made](const VaultFolder& f) { return f.id == made.id; }));
    }

    // Saved while another session deleted the document: no row changes, and that is told; the
    // edit is not stored anywhere.
    void anUpdateOfADeletedDocumentIsTold()
    {
        VaultDocument note;
        note.id = QUuid::createUuid();
        note.userId = userId;
        note.title = QStringLiteral("Soon gone");
        note.category = VaultCategory::Note;
        awaitTask(vault->addDocument(note));
        VaultService elsewhere(*client, QUrl());
        awaitTask(elsewhere.deleteDocument(note.id, std::nullopt));
        QSignalSpy gone(vault.get(), &VaultService::documentGone);
        std::optional<Error> failure;
        try {
            awaitTask(vault->updateDocument(note.id, QStringLiteral("Edited"),
                                            QStringLiteral("text"), std::nullopt));
        } catch (const Error& error) {
            failure = error;
        }
        QVERIFY(failure);
        QCOMPARE(failure->code(), VaultService::documentGoneCode);
        QCOMPARE(gone.size(), 1);
        QVERIFY(awaitTask(vault->fetchDocuments(QList<QUuid>{note.id})).isEmpty());
    }

    void historyRoundTrip()
    {
        PromptHistoryStore store(*client);
        awaitTask(store.load(userId));
        QVERIFY(store.history().isEmpty());
        store.add(QStringLiteral("Write: 3 tiers"), QStringLiteral("Context: pricing\n- tiers"),
                  std::nullopt, {DocumentReference{"d", "Doc", std::nullopt, std::nullopt}});
        QTRY_COMPARE(store.unsavedCount(), 0);
        const PromptHistoryItem added = store.history().first();
        store.markAsTemplate(added.id);

        // The mark goes out on its own: a fresh read shows it once it has landed.
        PromptHistoryStore fresh(*client);
        QVERIFY(QTest::qWaitFor([&] {
            awaitTask(fresh.load(userId));
            return fresh.history().size() == 1 && fresh.history().first().isSavedAsTemplate;
        }));
        QCOMPARE(fresh.history().size(), 1);
        const PromptHistoryItem loaded = fresh.history().first();
        QCOMPARE(loaded.id, added.id);
        QCOMPARE(loaded.inputPrecision, added.inputPrecision);
        QCOMPARE(loaded.outputPrecision, added.outputPrecision);
        QCOMPARE(loaded.documentsUsed, added.documentsUsed);
        QVERIFY(loaded.isSavedAsTemplate);
        QCOMPARE(loaded.timestamp, added.timestamp);
    }

    void aHistoryOverTheSizeCapComesInPagesInOrder()
    {
        // Sixty entries, four to a minute: ties of the sort key that pages must not split
        // unevenly (an entry twice, another never).
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-2);
        QJsonArray rows;
        for (int i = 0; i < 60; ++i) {
            PromptHistoryItem item;
            item.id = QUuid::createUuid();
            item.originalIntent = QStringLiteral("Paged entry %1").arg(i);
            item.generatedPrompt = QString(400, QLatin1Char('p'));
            item.timestamp = base.addSecs(-60 * (i / 4));
            rows.append(PromptHistoryStore::insertRow(item, userId));
        }
        awaitTask(client->from("prompt_history").insert(rows).execute());

        PromptHistoryStore whole(*client);
        awaitTask(whole.load(userId));
        QVERIFY(!whole.loadError());
        QVERIFY(whole.history().size() >= 60);

        // An answer cap a few entries wide: the read comes in pages, shrunk where one overflows.
        client->setMaxResponseBytes(8 * 1024);
        PromptHistoryStore paged(*client);
        awaitTask(paged.load(userId));
        client->setMaxResponseBytes(HttpRequest().maxBodyBytes);
        QVERIFY(!paged.loadError());
        QCOMPARE(paged.history(), whole.history());
    }
};

QTEST_GUILESS_MAIN(VaultServiceIntegrationTest)
#include "VaultServiceIntegrationTest.moc"
