// The Vault tab's model on the recording backend: loads, each action's request, its local change
// and its failure text.
#include "VaultTabFixture.h"

#include "platform/Log.h"
#include "support/RecordPrinters.h"
#include "vault/VaultViewModel.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace zered;
using namespace zered::testsupport;

namespace {

// An action's answer: its own failure text, none once stored.
using Action =
    std::function<QCoro::Task<VaultViewModel::Outcome>(VaultViewModel&, const VaultDocument&)>;
using Check = std::function<bool(const VaultDocument&)>;

const QUuid folderId = QUuid::fromString(QStringLiteral("33333333-3333-4333-8333-333333333333"));

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Check)

class VaultViewModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<VaultTabFixture> f;
    std::unique_ptr<VaultViewModel> model;

    // Loads the given documents into the model.
    void loadWith(const QList<VaultDocument>& documents)
    {
        f->backend->script("GET", documentsPath, 200, documentRows(documents));
        awaitTask(model->load(vaultUser));
        QCOMPARE(model->items().size(), documents.size());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<VaultTabFixture>();
        QVERIFY(f->start());
        model = std::make_unique<VaultViewModel>(*f->vault);
    }
    void cleanup()
    {
        model.reset();
        f.reset();
    }

    void loadKeepsOrderAndLogs()
    {
        const QList<VaultDocument> docs{
            vaultDocument("B"), vaultDocument("T", VaultCategory::Template), vaultDocument("A")};
        LogCapture log;
        QSignalSpy loading(model.get(), &VaultViewModel::isLoadingChanged);
        f->backend->script("GET", documentsPath, 200, documentRows(docs));
        QCoro::Task<void> task = model->load(vaultUser);
        QVERIFY(model->isLoading());
        awaitTask(std::move(task));
        QVERIFY(!model->isLoading());
        QCOMPARE(loading.count(), 2);
        QCOMPARE(model->items()[0].title, QStringLiteral("B"));
        QCOMPARE(model->items()[1].title, QStringLiteral("T"));
        QVERIFY(log.contains(QString::fromUtf8("[VaultViewModel] ✅ Items loaded: 3")));
        QCOMPARE(f->backend->requestsTo("GET", documentsPath)
                     .constFirst()
                     .queryValue("user_id")
                     .toLower(),
                 "eq." + lowerId(vaultUser));
    }

    void failedLoadKeepsItemsAndSaysWhy()
    {
        loadWith({vaultDocument("Kept")});
        // A write makes the next load ask the backend again.
        f->backend->script("PATCH", documentsPath, jsonReply(204));
        awaitTask(model->renameDocument(model->items().first(), "Kept"));
        f->backend->script("GET", documentsPath, 503,
                           QJsonObject{{"message", "upstream down"}, {"code", "PGRST000"}});
        LogCapture log;
        awaitTask(model->load(vaultUser));
        QCOMPARE(model->items().size(), 1);
        QVERIFY(!model->isLoading());
        QVERIFY(model->errorMessage().has_value());
        QVERIFY(model->errorMessage()->startsWith("Failed to load: "));
        QVERIFY(model->errorMessage()->contains("upstream down"));
        QCOMPARE(log.lines().size(), 1);
        const QString line = log.lines().constFirst();
        QVERIFY2(line.startsWith(QString::fromUtf8("[VaultViewModel] ❌ Load error: ")),
                 qPrintable(line));
        // The full description names the kind, the status, the code and the message.
        QVERIFY2(line.contains(" | Full: kind: http, status: 503, code: PGRST000, message: "),
                 qPrintable(line));
        // The next load clears the message.
        f->backend->script("GET", documentsPath, 200, documentRows({vaultDocument("New")}));
        awaitTask(model->load(vaultUser));
        QVERIFY(!model->errorMessage());
    }

    void actions_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<Check>("changed");
        QTest::addColumn<QString>("failure");
        QTest::newRow("rename") << QByteArray("PATCH")
                                << Action([](VaultViewModel& m, const VaultDocument& d) {
                                       return m.renameDocument(d, "Renamed");
                                   })
                                << QJsonObject{{"title", "Renamed"}}
                                << Check(
                                       [](const VaultDocument& d) { return d.title == "Renamed"; })
                                << "Failed to rename: ";
        QTest::newRow("move to a folder")
            << QByteArray("PATCH") << Action([](VaultViewModel& m, const VaultDocument& d) {
                   return m.moveDocument(d, folderId);
               })
            << QJsonObject{{"folder_id", lowerId(folderId)}}
            << Check([](const VaultDocument& d) { return d.folderId == folderId; })
            << "Failed to move: ";
        QTest::newRow("move out of folders")
            << QByteArray("PATCH") << Action([](VaultViewModel& m, const VaultDocument& d) {
                   return m.moveDocument(d, std::nullopt);
               })
            << QJsonObject{{"folder_id", QJsonValue::Null}}
            << Check([](const VaultDocument& d) { return !d.folderId; }) << "Failed to move: ";
        QTest::newRow("tags") << QByteArray("PATCH")
                              << Action([](VaultViewModel& m, const VaultDocument& d) {
                                     return m.updateTags(d, {"x", "y"});
                                 })
                              << QJsonObject{{"tags", QJsonArray{"x", "y"}}}
                              << Check([](const VaultDocument& d) {
                                     return d.tags == QStringList{"x", "y"};
                                 })
                              << "Failed to update tags: ";
        QTest::newRow("save") << QByteArray("PATCH")
                              << Action([](VaultViewModel& m, const VaultDocument& d) {
                                     return m.saveDocument(d, "Saved", "body");
                                 })
                              << QJsonObject{{"title", "Saved"}, {"content_text", "body"}}
                              << Check([](const VaultDocument& d) {
                                     return d.title == "Saved" && d.contentText == QString("body");
                                 })
                              << "Failed to save: ";
        QTest::newRow("delete") << QByteArray("DELETE")
                                << Action([](VaultViewModel& m, const VaultDocument& d) {
                                       return m.deleteDocument(d);
                                   })
                                << QJsonObject{} << Check() << "Failed to delete: ";
    }
    void actions()
    {
        QFETCH(QByteArray, method);
        QFETCH(Action, action);
        QFETCH(QJsonObject, body);
        QFETCH(Check, changed);
        QFETCH(QString, failure);
        VaultDocument target = vaultDocument("Target", VaultCategory::Note, QString("text"), {"a"},
                                             QUuid::createUuid());
        const VaultDocument other = vaultDocument("Other");
        loadWith({target, other, target}); // the same id twice: only the first changes

        // Success: the first item with that id changes (a deletion removes every one).
        f->backend->script(method, documentsPath, jsonReply(204));
        f->backend->script(method, documentsPath,
                           jsonReply(500, QJsonObject{{"message", "refused"}}));
        QCOMPARE(awaitTask(action(*model, target)), std::nullopt);
        QVERIFY(!model->errorMessage());
        const auto sent = f->backend->requestsTo(method, documentsPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].queryValue("id").toLower(), "eq." + lowerId(target.id));
        for (auto it = body.constBegin(); it != body.constEnd(); ++it)
            QCOMPARE(sent[0].json().toObject().value(it.key()), it.value());
        if (changed) {
            QVERIFY(changed(model->items()[0]));
            QVERIFY(!changed(model->items()[2]));
            QCOMPARE(model->items()[1].title, QStringLiteral("Other"));
        } else {
            QCOMPARE(model->items().size(), 1);
            QCOMPARE(model->items()[0].id, other.id);
        }

        // Failure: the items stay as they are and the text says what failed.
        const QList<VaultDocument> before = model->items();
        const VaultViewModel::Outcome refused =
            awaitTask(action(*model, changed ? before[2] : before[0]));
        QCOMPARE(refused, std::optional(failure + QStringLiteral("refused")));
        // A delete's failure is the tab's to tell, above its grid.
        QCOMPARE(model->errorMessage(), method == "DELETE" ? std::nullopt : refused);
        QCOMPARE(model->items().size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            QCOMPARE(model->items()[i].title, before[i].title);
            QCOMPARE(model->items()[i].tags, before[i].tags);
            QCOMPARE(model->items()[i].folderId, before[i].folderId);
        }
    }

    void actionOnADocumentNoLongerListedChangesNothing()
    {
        const VaultDocument gone = vaultDocument("Gone");
        loadWith({vaultDocument("Stays")});
        QSignalSpy items(model.get(), &VaultViewModel::itemsChanged);
        f->backend->script("PATCH", documentsPath, jsonReply(204));
        awaitTask(model->renameDocument(gone, "X"));
        QVERIFY(!model->errorMessage());
        QCOMPARE(model->items().constFirst().title, QStringLiteral("Stays"));
        QCOMPARE(items.count(), 0);
    }

    void responsesChangeOnlyTheList()
    {
        const VaultDocument doc = vaultDocument("Form");
        loadWith({doc});
        f->backend->clear();
        InteractiveResponse answers;
        model->applyResponses(answers, doc);
        QVERIFY(model->items().constFirst().interactiveResponses.has_value());
        QTest::qWait(20);
        QVERIFY(f->backend->requests().isEmpty());
    }

    // An action still running when the tab goes away completes its request.
    void actionOutlivesTheModel()
    {
        const VaultDocument doc = vaultDocument("Doc");
        loadWith({doc});
        f->backend->script("PATCH", documentsPath, jsonReply(204, {}, true));
        QCoro::Task<VaultViewModel::Outcome> task = model->renameDocument(doc, "Later");
        QVERIFY(f->backend->waitForRequests(2));
        model.reset();
        f->backend->releaseHeld();
        awaitTask(std::move(task));
        QCOMPARE(f->backend->requestsTo("PATCH", documentsPath).size(), 1);
    }
};

QTEST_MAIN(VaultViewModelTest)
#include "VaultViewModelTest.moc"
